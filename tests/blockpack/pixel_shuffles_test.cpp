// The in-place pixel shuffles on whole pixels, trailing bytes left alone.
#include <gtest/gtest.h>

#include <vector>

#include "blockpack.h"

namespace {

using bytes = std::vector<unsigned char>;

// The shuffle's second argument is a length in bytes, not pixels, which is how the table can ask
// for partial pixels at the end.
struct shuffle_case {
  const char* name;
  void (*shuffle)(unsigned char*, long);
  bytes in, out;
};

TEST(BlockpackPixelShuffles, ShufflesRearrangeWholePixelsOnly) {
  const shuffle_case cases[] = {
      {"flip_it swaps bytes 0 and 2 of RGB", mt_flip_it, {1, 2, 3, 4, 5, 6, 7, 8}, {3, 2, 1, 6, 5, 4, 7, 8}},
      {"flip_it_bgra on 10 bytes changes two pixels", mt_flip_it_bgra,
       {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, {3, 2, 1, 4, 7, 6, 5, 8, 9, 10}},
      {"flip_it_argb rotates towards the start", mt_flip_it_argb,
       {1, 2, 3, 4, 5, 6, 7, 8, 9}, {2, 3, 4, 1, 6, 7, 8, 5, 9}},
      {"kill_alpha_bgra makes byte 3 opaque", mt_kill_alpha_bgra,
       {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, {1, 2, 3, 255, 5, 6, 7, 255, 9, 10, 11}},
      {"a partial pixel alone is untouched", mt_flip_it_bgra, {1, 2, 3}, {1, 2, 3}},
  };
  for (const shuffle_case& c : cases) {
    // The shuffle works in place, so each case runs on a copy and its input stays intact.
    bytes buffer = c.in;
    c.shuffle(buffer.data(), static_cast<long>(buffer.size()));
    EXPECT_EQ(buffer, c.out) << c.name;
    c.shuffle(buffer.data(), 0);  // nothing to do
    // A null buffer has to be refused even with a length of two whole pixels. The second
    // comparison then shows that neither extra call changed the earlier result.
    c.shuffle(nullptr, 8);
    EXPECT_EQ(buffer, c.out) << c.name;
  }
}

TEST(BlockpackPixelShuffles, ExpandReadsThreeBytesPerDestinationPixel) {
  const bytes bgr = {10, 20, 30, 40, 50, 60, 70, 80, 90};
  bytes rgba(10, 0xEE);
  // The length counts destination bytes: 10 / 4 gives two pixels, which consume six source bytes.
  // The third source pixel stays unread and the last two filler bytes survive.
  mt_flip_it_and_expand_to_rgba(bgr.data(), rgba.data(), 10);  // two whole pixels
  EXPECT_EQ(rgba, (bytes{30, 20, 10, 255, 60, 50, 40, 255, 0xEE, 0xEE}));
}

TEST(BlockpackPixelShuffles, VerticalFlipReversesRows) {
  // Odd heights have a middle row that must stay in place, and height 1 is nothing but that row.
  // At most 48 bytes are numbered, so no two rows are alike.
  for (const int height : {1, 2, 3, 4}) {
    const int width = 3;
    bytes image(static_cast<std::size_t>(width * height * 4));
    for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<unsigned char>(i);
    bytes flipped = image;
    mt_flip_rgba_image_vertical(flipped.data(), width, height);
    for (int y = 0; y < height; ++y)
      EXPECT_TRUE(std::equal(flipped.begin() + y * width * 4, flipped.begin() + (y + 1) * width * 4,
                             image.begin() + (height - 1 - y) * width * 4))
          << "height " << height << " row " << y;
    // Flipping twice must restore the image, which would expose a row lost or copied instead of
    // swapped.
    mt_flip_rgba_image_vertical(flipped.data(), width, height);
    EXPECT_EQ(flipped, image);
  }
  // A zero width or a negative height must return before any row is touched.
  bytes untouched(16, 5);
  mt_flip_rgba_image_vertical(untouched.data(), 0, 4);
  mt_flip_rgba_image_vertical(untouched.data(), 2, -2);
  EXPECT_EQ(untouched, bytes(16, 5));
}

}  // namespace
