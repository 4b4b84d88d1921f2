#pragma once
#include <cstdint>
#include <vector>

#include <wx/thread.h>

#include "standalone_encoder/compression_task.h"

class zvrse_compressthread;

// Compresses one frame on a thread of its own: mirrors it bottom row first,
// encodes it to DXT5 with the encoder of the job's quality (Lossless keeps the
// B, G, R, A pixels) and packs the result into a slice stream (LZ4). Joinable;
// it works only on its own buffers, and the job thread reads `packed` once
// the thread has ended.
class zvrse_framecompressor : public wxThread {
 public:
  // Copies width × height × 4 bytes of B, G, R, A pixels, top row first,
  // so the caller may reuse its picture at once.
  zvrse_framecompressor(zvrse_compressthread* owner, int32_t batch_slot, int32_t width, int32_t height,
                        int32_t frame_count, int32_t millisperframe, const compressiontask& job,
                        const uint8_t* source_pixels);

  // The steps of one frame; Entry runs it, and so may the job thread when the
  // thread could not be made.
  void compress_frame();

  // Starts the thread; runs compress_frame on the caller's thread instead when
  // the thread cannot be made. wait() is then a no-op.
  void start();
  // Waits until the frame is compressed.
  void wait();

  zvrse_compressthread* const owner;  // not used by the compression
  const int32_t batch_slot;           // not used by the compression
  const int32_t width;
  const int32_t height;
  const int32_t frame_count;     // carried
  const int32_t millisperframe;  // carried
  const compressiontask job;
  std::vector<uint8_t> frame_pixels;
  std::vector<uint8_t> dxt_blocks;  // empty for Lossless
  std::vector<uint8_t> packed;
  const int32_t frame_pixels_size;
  const int32_t pack_input_size;
  int32_t packed_size = 0;  // capacity of packed until compressed, then the packed bytes

  // Bytes of DXT5 blocks of a frame: the size rounded up to whole blocks, at least one block.
  static int32_t dxt5_size(int32_t width, int32_t height);

 protected:
  ExitCode Entry() override;

 private:
  bool started_ = false;
};
