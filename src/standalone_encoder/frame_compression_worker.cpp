/*
 * Turns one frame into a packed record, on its own thread or, failing that, on the caller's. The
 * constructor copies the pixels and sizes every buffer, start() gets compress_frame() run through
 * Entry(), and wait() must return before the result is read.
 */
#include "standalone_encoder/frame_compression_worker.h"

#include <algorithm>
#include <cstring>

#include <blockpack.h>

namespace {

constexpr int k_lz4_slices = 1;

// Has to agree with the buffer compress_frame() hands to the packer: 1920 x 1080 gives 8294400
// bytes for Lossless and 2073600 otherwise.
int32_t input_size(int32_t quality, int32_t width, int32_t height) {
  return quality == compressiontask::lossless ? width * height * 4 : zvrse_framecompressor::dxt5_size(width, height);
}

}  // namespace

int32_t zvrse_framecompressor::dxt5_size(int32_t width, int32_t height) {
  // DXT5 stores a block of 4 x 4 pixels in 16 bytes, one byte per pixel, so the rounded area is
  // the byte count: 6 x 5 becomes 8 x 8, 64 bytes.
  const int32_t size = (width + 3) / 4 * 4 * ((height + 3) / 4 * 4);
  return std::max(size, 16);
}

zvrse_framecompressor::zvrse_framecompressor(zvrse_compressthread* owner_thread, int32_t slot, int32_t w,
                                             int32_t h, int32_t frames, int32_t mpf, const compressiontask& task,
                                             const uint8_t* source_pixels)
    : wxThread(wxTHREAD_JOINABLE),
      owner(owner_thread),
      batch_slot(slot),
      width(w),
      height(h),
      frame_count(frames),
      millisperframe(mpf),
      job(task),
      frame_pixels_size(w * h * 4),
      pack_input_size(input_size(task.quality, w, h)) {
  // Filled here and not in the initializer list: members are initialized in declaration order, and
  // frame_pixels is declared before frame_pixels_size.
  frame_pixels.assign(source_pixels, source_pixels + frame_pixels_size);
  if (job.quality != compressiontask::lossless) dxt_blocks.assign(static_cast<std::size_t>(pack_input_size), 0);
  // The packer's worst case (descriptors, end marker, growth) is the floor.
  const long bound = blockpack_compress_bound(pack_input_size, k_lz4_slices);
  packed_size = static_cast<int32_t>(std::max<long>(static_cast<long>(pack_input_size * 1.1), bound));
  packed.assign(static_cast<std::size_t>(packed_size), 0);
}

void zvrse_framecompressor::compress_frame() {
  mt_flip_rgba_image_vertical(frame_pixels.data(), width, height);
  const uint8_t* source = frame_pixels.data();
  if (job.quality != compressiontask::lossless) {
    mt_flip_it_bgra(frame_pixels.data(), frame_pixels_size);
    switch (job.quality) {
      case compressiontask::good:
        mt_compress_dxt5_stb(frame_pixels.data(), dxt_blocks.data(), width, height);
        break;
      case compressiontask::high_quality:
        mt_compress_dxt5_squish_fast(frame_pixels.data(), dxt_blocks.data(), width, height);
        break;
      case compressiontask::ultra_quality:
        mt_compress_dxt5_squish_slow(frame_pixels.data(), dxt_blocks.data(), width, height);
        break;
      // Takes every quality without a case above, an index out of range included.
      default:
        mt_compress_dxt5_fastdxtc(frame_pixels.data(), dxt_blocks.data(), width, height);
        break;
    }
    source = dxt_blocks.data();
  }
  const long n = mt_compress(source, pack_input_size, packed.data(), static_cast<long>(packed.size()), k_lz4_slices);
  // A negative result becomes an empty record. The vector itself keeps its full capacity, so
  // readers must go by packed_size, not packed.size().
  packed_size = static_cast<int32_t>(std::max<long>(n, 0));
}

wxThread::ExitCode zvrse_framecompressor::Entry() {
  try {
    compress_frame();
  } catch (...) {
    packed_size = 0;  // an empty record rather than a thread that takes the process down
  }
  return nullptr;
}

void zvrse_framecompressor::start() {
  started_ = Create() == wxTHREAD_NO_ERROR && Run() == wxTHREAD_NO_ERROR;
  // Entry() rather than compress_frame(), so that an exception ends in an empty record on this
  // path too.
  if (!started_) Entry();
}

void zvrse_framecompressor::wait() {
  if (started_) Wait();
  // Cleared so that a second wait() does not join the thread again.
  started_ = false;
}
