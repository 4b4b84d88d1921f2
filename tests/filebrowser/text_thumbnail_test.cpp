#include <gtest/gtest.h>

#include <cstring>
#include "filebrowser/file_info.h"

namespace {

// Grey level of picture pixel (x, y), y counted from the top, in the
// bottom-first BGR layout.
int grey(const zvr_fileinfo& r, int x, int y) {
  const unsigned char* p = r.pixels.get() + (static_cast<size_t>(255 - y) * 256 + x) * 3;
  return (p[0] + p[1] + p[2]) / 3;
}

// Rows (from the top) holding a clearly dark pixel inside the frame.
std::vector<int> inked_rows(const zvr_fileinfo& r) {
  std::vector<int> rows;
  for (int y = 3; y < 253; ++y)
    for (int x = 3; x < 253; ++x)
      if (grey(r, x, y) < 128) {
        rows.push_back(y);
        break;
      }
  return rows;
}

}  // namespace

TEST(TextThumbnail, DrawsTheFrameAndCentresTheText) {
  zvr_fileinfo r;
  make_text_thumbnail(r, "");  // "X"
  ASSERT_TRUE(r.pixels);
  EXPECT_EQ(r.owns_pixels, 1u);
  EXPECT_EQ(r.pixel_bytes, 196608u);
  EXPECT_EQ(r.width, 256u);
  EXPECT_EQ(r.thumb_height, 256u);
  // Black outer line, the black 1-pixel outline, white inside.
  EXPECT_EQ(grey(r, 0, 100), 0);
  EXPECT_EQ(grey(r, 1, 100), 0);
  EXPECT_EQ(grey(r, 100, 1), 0);
  EXPECT_EQ(grey(r, 2, 100), 255);
  EXPECT_EQ(grey(r, 10, 10), 255);
  EXPECT_EQ(grey(r, 255, 100), 0);
  // The ink of "X" sits around the centre in both directions.
  int min_x = 256, max_x = -1, min_y = 256, max_y = -1;
  for (int y = 3; y < 253; ++y)
    for (int x = 3; x < 253; ++x)
      if (grey(r, x, y) < 128) {
        min_x = std::min(min_x, x), max_x = std::max(max_x, x);
        min_y = std::min(min_y, y), max_y = std::max(max_y, y);
      }
  ASSERT_GE(max_x, 0) << "the text was drawn";
  EXPECT_NEAR((min_x + max_x) / 2.0, 128, 4);
  EXPECT_NEAR((min_y + max_y) / 2.0, 128, 6);
  EXPECT_LT(max_x - min_x, 40) << "one letter at about 18 points";
}

TEST(TextThumbnail, DrawsTwoCentredLinesIntoTheBufferItHas) {
  zvr_fileinfo r;
  r.pixels.reset(new unsigned char[zvr_fileinfo::k_pixel_bytes]);
  r.owns_pixels = 1;
  unsigned char* const given = r.pixels.get();
  make_text_thumbnail(r, "No\nMedia");
  EXPECT_EQ(r.pixels.get(), given) << "nothing allocated";
  const std::vector<int> rows = inked_rows(r);
  ASSERT_FALSE(rows.empty());
  // Two bands of ink with a gap between them, the pair centred.
  int gaps = 0;
  for (size_t i = 1; i < rows.size(); ++i) gaps += rows[i] != rows[i - 1] + 1;
  EXPECT_EQ(gaps, 1);
  EXPECT_NEAR((rows.front() + rows.back()) / 2.0, 128, 8);
}

TEST(TextThumbnail, NeverDrawsIntoTheRecordCachesBuffer) {
  zvr_fileinfo borrowed;
  borrowed.pixels.reset(new unsigned char[zvr_fileinfo::k_pixel_bytes]());
  const std::shared_ptr<unsigned char[]> cache_buffer = borrowed.pixels;  // owns_pixels = 0: the cache's
  make_text_thumbnail(borrowed, "Live / 3");
  EXPECT_NE(borrowed.pixels.get(), cache_buffer.get());
  EXPECT_EQ(borrowed.owns_pixels, 1u);
  for (size_t i = 0; i < zvr_fileinfo::k_pixel_bytes; i += 997) ASSERT_EQ(cache_buffer[i], 0) << i;
}
