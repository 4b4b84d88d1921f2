// The four DXT5 encoders through the exported functions: quality on a table
// of pictures, block layout, single colours, and the same bytes on any pool.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <utility>
#include <string>
#include <vector>

#include "blockpack.h"
#include "test_random.h"
#include "dxt5_block_decoder.h"

namespace {

using encoder_fn = void (*)(const unsigned char*, unsigned char*, int, int);

// The name only labels failure messages; code that needs one particular encoder compares the
// function pointer or indexes the table.
struct encoder {
  const char* name;
  encoder_fn encode;
};

// The fast encoder must stay first: the single-colour test takes encoders[0] and holds it to
// limits the other three are not tested against.
const encoder encoders[] = {
    {"fastdxtc", mt_compress_dxt5_fastdxtc},
    {"squish_fast", mt_compress_dxt5_squish_fast},
    {"squish_slow", mt_compress_dxt5_squish_slow},
    {"stb", mt_compress_dxt5_stb},
};

enum class alpha_kind { opaque, ramp, cutout };

// A floor of infinity demands an exact round trip, because psnr returns infinity only when no
// sample differs.
struct picture_case {
  const char* name;
  int width, height;
  alpha_kind alpha;
  int noise;  // amplitude of uniform noise on every colour channel
  double floor_rgb;    // dB, every encoder
  double floor_alpha;  // dB, every encoder
};

using zvr_blockpack_test::next_random;

unsigned char clamp_byte(int v) { return static_cast<unsigned char>(v < 0 ? 0 : v > 255 ? 255 : v); }

// The noise seed depends on the size alone, so a case yields the same bytes on every run and a
// failure can be repeated.
std::vector<unsigned char> make_picture(const picture_case& c) {
  std::vector<unsigned char> rgba(static_cast<std::size_t>(c.width) * c.height * 4);
  uint32_t state = 0x9E3779B9u ^ static_cast<uint32_t>(c.width * 131 + c.height);
  for (int y = 0; y < c.height; ++y) {
    for (int x = 0; x < c.width; ++x) {
      unsigned char* p = &rgba[(static_cast<std::size_t>(y) * c.width + x) * 4];
      // An amplitude of 6 draws a remainder of 0 to 12 and shifts it to -6..6. One draw serves all
      // three colour channels of the pixel, so the noise changes brightness and leaves alpha
      // alone.
      const int n = c.noise ? static_cast<int>(next_random(state) % (2 * c.noise + 1)) - c.noise : 0;
      p[0] = clamp_byte(30 + 200 * x / c.width + n);
      p[1] = clamp_byte(220 - 150 * y / c.height + n);
      // Blue is a diagonal sawtooth of period 16: it climbs from 90 to 146 (60 * 15 / 16 = 56),
      // then drops back, which puts hard edges even into the pictures without noise.
      p[2] = clamp_byte(90 + 60 * ((x + y) % 16) / 16 + n);
      switch (c.alpha) {
        case alpha_kind::opaque: p[3] = 255; break;
        // At width 1 the only x is 0, so the one-pixel picture has alpha 0; at width 64 the last
        // column reaches 251.
        case alpha_kind::ramp: p[3] = clamp_byte(255 * x / c.width); break;
        // Cells of 3 by 5 pixels do not line up with the 4x4 blocks, so many blocks hold both 0
        // and 255.
        case alpha_kind::cutout: p[3] = ((x / 3 + y / 5) % 2) ? 255 : 0; break;
      }
    }
  }
  return rgba;
}

// Compares channels first to first + count - 1 of two RGBA buffers of equal size: (0, 3) is
// colour, (3, 1) is alpha. An error of one step in every sample gives about 48.1 dB.
double psnr(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b, int first, int count) {
  double sum = 0;
  std::size_t n = 0;
  for (std::size_t i = 0; i < a.size(); i += 4)
    for (int ch = first; ch < first + count; ++ch) {
      const double d = double(a[i + ch]) - b[i + ch];
      sum += d * d;
      ++n;
    }
  // Equal inputs would divide by zero, so they return infinity explicitly, and that value meets
  // the table's exact floors.
  return sum == 0 ? std::numeric_limits<double>::infinity() : 10 * std::log10(255.0 * 255.0 * n / sum);
}

// The output is sized in whole 16-byte blocks, with partial blocks rounded up: 5x7 pixels need 2x2
// blocks, 64 bytes.
std::vector<unsigned char> encode(const encoder& e, const std::vector<unsigned char>& rgba, int w, int h) {
  std::vector<unsigned char> blocks(static_cast<std::size_t>(blockpack_dxt5_size(w, h)));
  e.encode(rgba.data(), blocks.data(), w, h);
  return blocks;
}

// Floors sit about 1 dB under the weakest encoder; alpha that DXT5 can hold
// exactly (opaque, 0/255 cutouts, single pixels) must come back exactly.
constexpr double exact = std::numeric_limits<double>::infinity();
// In terms of error, 53 dB allows a mean square of about 0.33 and 27.5 dB one of about 116, a
// typical miss of nearly 11 steps under heavy noise. Sizes that are not multiples of 4 bring in
// blocks that the picture fills only partly.
const picture_case pictures[] = {
    {"smooth 64x36", 64, 36, alpha_kind::opaque, 0, 36.5, exact},
    {"alpha ramp 64x64", 64, 64, alpha_kind::ramp, 0, 37.5, 53.0},
    {"cutout alpha, light noise 48x32", 48, 32, alpha_kind::cutout, 6, 33.5, exact},
    {"heavy noise 32x32", 32, 32, alpha_kind::opaque, 40, 27.5, exact},
    {"odd size 30x18", 30, 18, alpha_kind::ramp, 3, 32.0, 53.0},
    {"odd size 5x7", 5, 7, alpha_kind::cutout, 10, 24.5, exact},
    {"one pixel", 1, 1, alpha_kind::ramp, 0, exact, exact},
    {"one row 37x1", 37, 1, alpha_kind::opaque, 8, 39.0, exact},
    {"wide 130x6", 130, 6, alpha_kind::ramp, 4, 31.0, 53.0},
};

TEST(BlockpackDxt5Quality, EveryEncoderRoundTripsThePicturesAboveItsFloor) {
  for (const picture_case& c : pictures) {
    const std::vector<unsigned char> rgba = make_picture(c);
    // These collect the two encoders' results during the loop, since the comparison between them
    // needs both to have run.
    double stb_rgb = 0, stb_alpha = 0, fast_rgb = 0, fast_alpha = 0;
    for (const encoder& e : encoders) {
      // The temporary block vector lives until the end of this full expression, so its data()
      // pointer stays valid while the image is decoded.
      const std::vector<unsigned char> decoded =
          blockpack::decode_dxt5_image(encode(e, rgba, c.width, c.height).data(), c.width, c.height);
      const double rgb = psnr(rgba, decoded, 0, 3), alpha = psnr(rgba, decoded, 3, 1);
      EXPECT_GE(rgb, c.floor_rgb) << c.name << " / " << e.name;
      EXPECT_GE(alpha, c.floor_alpha) << c.name << " / " << e.name;
      if (e.encode == mt_compress_dxt5_stb) stb_rgb = rgb, stb_alpha = alpha;
      if (e.encode == mt_compress_dxt5_fastdxtc) fast_rgb = rgb, fast_alpha = alpha;
    }
    // The fast encoder trades speed, not quality, against stb_dxt.
    EXPECT_GE(fast_rgb, stb_rgb - 0.5) << c.name;
    // Where stb is exact its PSNR is infinite, and infinity minus 0.5 is still infinity, so the
    // fast encoder has to be exact there too.
    EXPECT_GE(fast_alpha, stb_alpha - 0.5) << c.name;
  }
}

// Decoded colour of block `index` (all its pixels share one colour here).
std::vector<unsigned char> block_colour(const std::vector<unsigned char>& blocks, int index) {
  unsigned char pixels[64];
  blockpack::decode_dxt5_block(&blocks[static_cast<std::size_t>(index) * 16], pixels);
  return {pixels[0], pixels[1], pixels[2], pixels[3]};
}

TEST(BlockpackDxt5Quality, BlocksAreStoredRowOfBlocksByRowOfBlocksLeftFirst) {
  // 8x8: top left red, top right green, bottom left blue, bottom right half-transparent white.
  const unsigned char colours[4][4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 128}};
  std::vector<unsigned char> rgba(8 * 8 * 4);
  // Pixel (5, 2) takes colour 0 * 2 + 1, green, and pixel (1, 6) takes 1 * 2 + 0, blue, so each
  // 4x4 block is one flat colour and its index is also its expected place in the output.
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) std::memcpy(&rgba[(y * 8 + x) * 4], colours[(y / 4) * 2 + x / 4], 4);
  for (const encoder& e : encoders) {
    const std::vector<unsigned char> blocks = encode(e, rgba, 8, 8);
    // Stops the test here on a wrong size, because block_colour below indexes up to byte 48 and
    // the decoder reads on from there.
    ASSERT_EQ(blocks.size(), 64u);
    for (int b = 0; b < 4; ++b) {
      const std::vector<unsigned char> got = block_colour(blocks, b);
      for (int ch = 0; ch < 4; ++ch)
        EXPECT_NEAR(got[ch], colours[b][ch], 4) << e.name << " block " << b << " channel " << ch;
    }
    // 8x4 is two blocks, left first; 4x4 is one.
    EXPECT_EQ(encode(e, std::vector<unsigned char>(rgba.begin(), rgba.begin() + 8 * 4 * 4), 8, 4),
              std::vector<unsigned char>(blocks.begin(), blocks.begin() + 32))
        << e.name;
    // The 8x4 picture above is simply the first 128 bytes, but a 4x4 one must be gathered: source
    // rows are 32 bytes apart, the tile's rows 16.
    std::vector<unsigned char> single(4 * 4 * 4);
    for (int y = 0; y < 4; ++y) std::memcpy(&single[y * 16], &rgba[y * 32], 16);
    EXPECT_EQ(encode(e, single, 4, 4), std::vector<unsigned char>(blocks.begin(), blocks.begin() + 16)) << e.name;
  }
}

TEST(BlockpackDxt5Quality, FastEncoderHoldsSingleColoursWithinOneStep) {
  // 256 flat blocks side by side, block v of value v on one channel.
  for (int channel = 0; channel < 3; ++channel) {
    std::vector<unsigned char> rgba(1024 * 4 * 4);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 1024; ++x) {
        unsigned char* p = &rgba[(y * 1024 + x) * 4];
        // All three colours are set first and the channel under test is then overwritten, so this
        // order matters.
        p[0] = p[1] = p[2] = 77;
        p[channel] = static_cast<unsigned char>(x / 4);
        // Alpha runs the opposite way, 255 down to 0, so each pass also covers all 256 flat alpha
        // values, which have to come back exactly.
        p[3] = static_cast<unsigned char>(255 - x / 4);
      }
    const std::vector<unsigned char> decoded =
        blockpack::decode_dxt5_image(encode(encoders[0], rgba, 1024, 4).data(), 1024, 4);
    // Sixteen bytes are one block's width and a pixel row holds 256 of them, so the modulo folds
    // the rows together: byte 4112, in row 1, gives 257 % 256, block 1.
    for (std::size_t i = 0; i < rgba.size(); ++i)
      ASSERT_NEAR(decoded[i], rgba[i], i % 4 == 3 ? 0 : 1) << "channel " << channel << " value " << (i / 16) % 256;
  }
}

TEST(BlockpackDxt5Quality, EveryPoolSizeWritesTheSameBlocks) {
  const picture_case c{"pool", 96, 80, alpha_kind::ramp, 12, 0, 0};
  const std::vector<unsigned char> rgba = make_picture(c);
  for (const encoder& e : encoders) {
    // The previous encoder's loop left a pool of 8, so the reference has to go back to size 0 each
    // time.
    mt_set_threadpool_size(0);
    const std::vector<unsigned char> reference = encode(e, rgba, c.width, c.height);
    for (const int size : {1, 3, 8}) {
      mt_set_threadpool_size(size);
      EXPECT_EQ(encode(e, rgba, c.width, c.height), reference) << e.name << " on a pool of " << size;
    }
  }
  // The pool size outlives the test, so it is put back for whatever runs next in this process; the
  // EXPECT checks above do not return early and skip this.
  mt_set_threadpool_size(0);
}

TEST(BlockpackDxt5Quality, EmptyPicturesWriteNothing) {
  const std::vector<unsigned char> rgba(64, 7);
  for (const encoder& e : encoders) {
    // Only the first element spells out its type; the list's element type is deduced from it and
    // the other braces convert to it.
    for (const auto& size : {std::pair<int, int>{0, 4}, {4, 0}, {-4, 4}, {4, -1}}) {
      // The filler pattern makes a stray write visible, and the size function has to agree that
      // such a picture takes no bytes.
      std::vector<unsigned char> out(32, 0xCD);
      e.encode(rgba.data(), out.data(), size.first, size.second);
      EXPECT_EQ(out, std::vector<unsigned char>(32, 0xCD)) << e.name;
      EXPECT_EQ(blockpack_dxt5_size(size.first, size.second), 0);
    }
  }
  // Sizes round up per axis, 5 to 2 blocks and 7 to 2; when both sides are multiples of 4, the
  // result is one byte per pixel.
  EXPECT_EQ(blockpack_dxt5_size(5, 7), 2 * 2 * 16);
  EXPECT_EQ(blockpack_dxt5_size(1920, 1080), 1920 * 1080);
}

}  // namespace
