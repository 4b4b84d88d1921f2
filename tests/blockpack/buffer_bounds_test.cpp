// Nothing reads or writes past the buffers it is given: every buffer here
// ends right at an inaccessible page, so a stray access kills the test.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "blockpack.h"
#include "dxt5_block_decoder.h"
#include "guarded_bytes.h"

namespace {

using zvr_test::guarded_bytes;

using encoder_fn = void (*)(const unsigned char*, unsigned char*, int, int);
// All four take source, destination, width and height, so the same cases run through each of them.
const encoder_fn encoders[] = {mt_compress_dxt5_fastdxtc, mt_compress_dxt5_squish_fast,
                               mt_compress_dxt5_squish_slow, mt_compress_dxt5_stb};

TEST(BlockpackBufferBounds, DxtPadsOddSizesWithoutReadingOrWritingPastThePicture) {
  // DXT5 codes blocks of 4x4 pixels. No size here has both sides a multiple of four, so each one
  // needs padding: 5x7 spreads over two by two blocks, and 1x1 fills a sixteenth of one.
  const int sizes[][2] = {{1, 1}, {3, 2}, {5, 7}, {13, 3}, {17, 9}, {30, 18}, {4, 6}, {6, 4}, {67, 5}};
  for (const auto& size : sizes) {
    const int w = size[0], h = size[1];
    guarded_bytes picture(static_cast<std::size_t>(w) * h * 4);
    // Neighbouring pixels differ, so the encoders don't get flat blocks only. Values wrap at 256:
    // byte 7 is 259 + 1 = 260, stored as 4.
    for (std::size_t i = 0; i < picture.size(); ++i) picture.data()[i] = static_cast<unsigned char>(i * 37 + i / 4);
    for (const encoder_fn encode : encoders) {
      guarded_bytes blocks(static_cast<std::size_t>(blockpack_dxt5_size(w, h)));
      // There is no expectation to check: a stray access ends the test by itself.
      encode(picture.data(), blocks.data(), w, h);
    }
  }
  // A flat odd-sized picture comes back flat: the padding is made of its own pixels.
  guarded_bytes flat(7 * 5 * 4);
  for (std::size_t i = 0; i < flat.size(); i += 4) {
    flat.data()[i] = 200;
    flat.data()[i + 1] = 100;
    flat.data()[i + 2] = 50;
    flat.data()[i + 3] = 160;
  }
  for (const encoder_fn encode : encoders) {
    std::vector<unsigned char> blocks(static_cast<std::size_t>(blockpack_dxt5_size(7, 5)));
    encode(flat.data(), blocks.data(), 7, 5);
    const std::vector<unsigned char> decoded = blockpack::decode_dxt5_image(blocks.data(), 7, 5);
    // Colour endpoints are stored in 5, 6 and 5 bits, so some loss is normal: 200 becomes 24 of
    // 31, which comes back as about 197. The index also runs over flat, so the decoder must return
    // no more than its 140 bytes.
    for (std::size_t i = 0; i < decoded.size(); ++i) EXPECT_NEAR(decoded[i], flat.data()[i], 4) << i;
  }
}

TEST(BlockpackBufferBounds, CompressStopsAtTheCapacity) {
  std::vector<unsigned char> data(300000);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<unsigned char>((i * i) >> 7);
  for (const int mode : {0, 1}) {
    std::vector<unsigned char> roomy(data.size() * 2);
    // The size found with ample room becomes the exact capacity to test below.
    const long needed = mt_compress(data.data(), static_cast<long>(data.size()), roomy.data(),
                                    static_cast<long>(roomy.size()), mode);
    ASSERT_GT(needed, 0);
    // One byte short must already fail, and the small values leave room for hardly anything. The
    // guarded destination ends at the capacity, so even a write that is later reported as a
    // failure would be caught.
    for (const long capacity : {needed, needed - 1, needed - 17, 20L, 16L, 3L}) {
      guarded_bytes destination(static_cast<std::size_t>(capacity));
      const long written = mt_compress(data.data(), static_cast<long>(data.size()), destination.data(), capacity, mode);
      // Zero stands for failure: a stream that does not fit is never reported as a shorter one.
      EXPECT_EQ(written, capacity == needed ? needed : 0) << "capacity " << capacity;
    }
  }
}

TEST(BlockpackBufferBounds, PackingReadsShortAndIncompressibleInputsOnlyToTheirEnd) {
  // Noise does not shrink: its stream fills the bound, which is all the room given.
  std::vector<unsigned char> noise(4194304 + 1);
  uint32_t seed = 17;
  for (unsigned char& c : noise) {
    // Unsigned arithmetic wraps, so a fixed seed gives the same noise on every run. The top byte
    // is taken because the low bits of such a generator repeat after short periods. The first byte
    // is 1042201148 >> 24 = 62.
    seed = seed * 1664525u + 1013904223u;
    c = static_cast<unsigned char>(seed >> 24);
  }
  for (const int mode : {0, 1}) {
    for (const std::size_t length : {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{33}, noise.size()}) {
      guarded_bytes source(length);
      std::memcpy(source.data(), noise.data(), length);
      // The bound is both the capacity passed in and the real end of the buffer, so a bound that
      // is too small shows up as a failed compression or a fault.
      const long bound = blockpack_compress_bound(static_cast<long>(length), mode);
      guarded_bytes stream(static_cast<std::size_t>(bound));
      const long n = mt_compress(source.data(), static_cast<long>(length), stream.data(), bound, mode);
      // Stops here on failure, since n is next used as an unsigned stream length.
      ASSERT_GT(n, 0) << "mode " << mode << " length " << length;
      guarded_bytes destination(length);
      EXPECT_EQ(mt_decompress(stream.data(), static_cast<unsigned long>(n), destination.data(),
                              static_cast<long>(length), mode),
                static_cast<long>(length))
          << "mode " << mode << " length " << length;
      EXPECT_EQ(std::memcmp(destination.data(), noise.data(), length), 0) << "mode " << mode << " length " << length;
    }
  }
}

TEST(BlockpackBufferBounds, DecompressStaysInsideStreamAndDestination) {
  std::vector<unsigned char> data(5000);
  // The pattern repeats every 251 bytes, so it packs well while never lining up with a power of
  // two.
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<unsigned char>(i % 251);
  std::vector<unsigned char> roomy(10000);
  const long n = mt_compress(data.data(), 5000, roomy.data(), 10000, 1);
  // Keeps the cuts below in range: n - 20 has to stay positive.
  ASSERT_GT(n, 32);

  // Exact-size stream and destination.
  guarded_bytes stream(static_cast<std::size_t>(n));
  std::memcpy(stream.data(), roomy.data(), static_cast<std::size_t>(n));
  guarded_bytes destination(5000);
  EXPECT_EQ(mt_decompress(stream.data(), static_cast<unsigned long>(n), destination.data(), 5000, 1), 5000);
  EXPECT_EQ(destination.copy(), data);

  // A stream length cut inside the end marker, inside the packed bytes, inside the first descriptor.
  for (const long cut : {n - 16 + 7, n - 20, 9L, 0L}) {
    // For n = 100 the cuts are 91, 80, 9 and 0 bytes. Each gets its own buffer, so reading on to
    // the full length would hit the guard page.
    guarded_bytes truncated(static_cast<std::size_t>(cut));
    std::memcpy(truncated.data(), roomy.data(), static_cast<std::size_t>(cut));
    // The return value is left open, as the case is only about staying inside both buffers.
    mt_decompress(truncated.data(), static_cast<unsigned long>(cut), destination.data(), 5000, 1);
  }

  // A raw length claiming more than the destination holds.
  guarded_bytes liar(static_cast<std::size_t>(n));
  std::memcpy(liar.data(), roomy.data(), static_cast<std::size_t>(n));
  liar.data()[5] = 0x40;  // raw length 5000 + 16384
  guarded_bytes small(5000);
  // A known fill makes partial output visible: the stream must be refused before a single byte is
  // written.
  std::memset(small.data(), 0x11, 5000);
  EXPECT_EQ(mt_decompress(liar.data(), static_cast<unsigned long>(n), small.data(), 5000, 1), 0);
  EXPECT_EQ(small.copy(), std::vector<unsigned char>(5000, 0x11));
}

TEST(BlockpackBufferBounds, ShufflesTouchOnlyWholePixelsInsideTheBuffer) {
  guarded_bytes six(6);
  const std::vector<unsigned char> bgr = {1, 2, 3, 4, 5, 6};
  six.fill(bgr);
  guarded_bytes rgba(8);
  // The length is that of the output: 8 bytes are two RGBA pixels, made from 6 bytes of input.
  mt_flip_it_and_expand_to_rgba(six.data(), rgba.data(), 8);
  EXPECT_EQ(rgba.copy(), (std::vector<unsigned char>{3, 2, 1, 255, 6, 5, 4, 255}));

  for (void (*shuffle)(unsigned char*, long) : {mt_flip_it, mt_flip_it_bgra, mt_flip_it_argb, mt_kill_alpha_bgra}) {
    // None of these is a multiple of 3 or 4, so there are always bytes left over after the last
    // whole pixel, whichever pixel size a function uses.
    for (const long length : {1L, 5L, 7L, 10L, 11L}) {
      guarded_bytes buffer(static_cast<std::size_t>(length));
      std::memset(buffer.data(), 9, static_cast<std::size_t>(length));
      shuffle(buffer.data(), length);
    }
  }
  // Covers a single row, a pair to swap, and an odd count whose middle row has no partner.
  for (const int h : {1, 2, 3}) {
    guarded_bytes image(static_cast<std::size_t>(3 * h * 4));
    mt_flip_rgba_image_vertical(image.data(), 3, h);
  }
}

}  // namespace
