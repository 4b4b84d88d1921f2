// One frame through the worker: buffer sizes, the mirror and the packed result.
#include <gtest/gtest.h>

#include <blockpack.h>

#include <vector>

#include "standalone_encoder/frame_compression_worker.h"

namespace {

compressiontask job_of(int32_t quality) {
  compressiontask job("/media/clip.mov");
  job.quality = quality;
  return job;
}

std::vector<uint8_t> unpacked(const zvrse_framecompressor& w) {
  std::vector<uint8_t> out(static_cast<std::size_t>(w.pack_input_size));
  // packed is allocated for the worst case, so only its first packed_size bytes go to the decoder,
  // and a count other than pack_input_size fails the test.
  const long n = mt_decompress(w.packed.data(), static_cast<unsigned long>(w.packed_size), out.data(), static_cast<long>(out.size()), 1);
  EXPECT_EQ(n, w.pack_input_size);
  return out;
}

}  // namespace

// The DXT qualities take 16 bytes for each 4 x 4 block: 1920 x 1080 is 480 x 270 blocks, or
// 2073600 bytes. Lossless keeps 4 bytes per pixel: 1920 * 1080 * 4 is 8294400, more than one slice
// of 4194304 bytes and less than two. A 2 x 2 frame has no whole block and is still given one.
TEST(FrameCompressionWorker, BufferSizesPerFrameSizeAndQuality) {
  const struct {
    int32_t width, height, quality;
    int32_t pack_input;
    bool dxt;
  } cases[] = {
      {4, 4, compressiontask::fast, 16, true},
      {2, 2, compressiontask::fast, 16, true},  // at least one block
      {6, 6, compressiontask::lossless, 144, false},
      {1920, 1080, compressiontask::ultra_quality, 2073600, true},  // one 4 MiB slice
      {1920, 1080, compressiontask::lossless, 8294400, false},      // two slices
  };
  for (const auto& c : cases) {
    const std::vector<uint8_t> pixels(static_cast<std::size_t>(c.width) * c.height * 4, 7);
    zvrse_framecompressor w(nullptr, 0, c.width, c.height, 1, 40, job_of(c.quality), pixels.data());
    EXPECT_EQ(w.pack_input_size, c.pack_input) << c.width << "x" << c.height;
    EXPECT_EQ(w.dxt_blocks.size(), c.dxt ? static_cast<std::size_t>(c.pack_input) : 0u);
    EXPECT_GE(static_cast<long>(w.packed.size()), blockpack_compress_bound(c.pack_input, 1));
    // Called directly, so the result is ready on return; the next test goes through start and
    // wait.
    w.compress_frame();
    EXPECT_GT(w.packed_size, 0);
    EXPECT_EQ(unpacked(w).size(), static_cast<std::size_t>(c.pack_input));
  }
}

TEST(FrameCompressionWorker, FramesAreStoredBottomRowFirst) {
  // Top row red, bottom row blue, in B, G, R, A.
  constexpr int k_side = 4;
  std::vector<uint8_t> pixels(k_side * k_side * 4, 0);
  for (int x = 0; x < k_side; ++x) {
    uint8_t* top = &pixels[x * 4];
    // The last row starts at pixel 3 * 4, which is byte 48.
    uint8_t* bottom = &pixels[((k_side - 1) * k_side + x) * 4];
    top[2] = 255, top[3] = 255;
    bottom[0] = 255, bottom[3] = 255;
  }
  zvrse_framecompressor lossless(nullptr, 0, k_side, k_side, 1, 40, job_of(compressiontask::lossless), pixels.data());
  // Cleared before start, so a worker that read the caller's buffer later would pack zeros.
  pixels.assign(pixels.size(), 0);  // the worker keeps its own copy
  lossless.start();
  lossless.wait();
  const std::vector<uint8_t> raw = unpacked(lossless);
  EXPECT_EQ(std::vector<uint8_t>(raw.begin(), raw.begin() + 4), (std::vector<uint8_t>{255, 0, 0, 255})) << "blue, B G R A";
  EXPECT_EQ(std::vector<uint8_t>(raw.end() - 4, raw.end()), (std::vector<uint8_t>{0, 0, 255, 255})) << "red last";
}
