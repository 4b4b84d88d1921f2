#pragma once
#include <atomic>
#include <cstdint>
#include <mutex>

#include <wx/thread.h>

#include "core/gl_names.h"

// A texture fed by one producer thread (decoder, capture callback, bridge
// reader) through two pixel-unpack buffers: the producer writes the mapped
// one while the main thread uploads the other. GL work only on the main
// thread; the producer touches only the mapped memory and the counters.
class zvr_streamtexture {
 public:
  // Setup flag bits.
  static constexpr uint32_t flag_bgra = 1;  // four bytes per pixel, else three (BGR)
  static constexpr uint32_t flag_yuv = 2;   // 4:2:0 bytes in a byte container

  zvr_streamtexture();
  virtual ~zvr_streamtexture();
  zvr_streamtexture(const zvr_streamtexture&) = delete;
  zvr_streamtexture& operator=(const zvr_streamtexture&) = delete;

  // Main thread: (re)creates the texture and both buffers.
  virtual void setup(int32_t new_width, int32_t new_height, uint32_t flags);
  // Producer: copies `length` bytes (0: the buffer size); false when dropped.
  virtual bool upload_data(const void* data, int32_t length);
  // Producer: buffer-size bytes to write into, or null after two frame periods.
  virtual uint8_t* get_upload_memory();
  // Main thread: uploads a filled buffer and gives the texture to draw.
  virtual operator unsigned int();
  virtual unsigned int get_texture() const { return texture; }
  virtual void on_buffer_flip() {}
  virtual bool wait_upload_fence();

  // Producer, after writing into the memory of get_upload_memory. Only memory
  // actually handed out is committed: a commit after a null answer must not
  // mark a freshly mapped, unwritten buffer as the new frame (it counts as
  // discarded instead). True when committed.
  bool commit_upload();
  // Main thread: exchanges the roles of the two buffers.
  void do_buffer_flip();

  int32_t get_width() const { return width; }
  int32_t get_height() const { return height; }
  int32_t get_bytes_per_pixel() const { return bytes_per_pixel; }
  int32_t get_buffer_size() const { return buffer_size.load(); }
  int32_t get_uploaded_count() const { return uploaded_count.load(); }
  int32_t get_discarded_count() const { return discarded_count.load(); }
  // True while the target buffer is mapped and unwritten.
  bool has_upload_memory() const { return mapped_memory.load() != nullptr; }

  // Process-wide: get_upload_memory calls that found memory at once / waited.
  // Every producer thread adds, the log line reads: relaxed atomics.
  static std::atomic<int32_t> hit_counter;
  static std::atomic<int32_t> wait_counter;

 protected:
  // Main thread only from here to `bytes_per_pixel`, except where noted.
  unsigned int texture = 0;  // pooled, 0 before the first setup
  zvr_gl_buffer buffers[2]{zvr_gl_buffer(nullptr), zvr_gl_buffer(nullptr)};
  unsigned int source_buffer = 0;
  unsigned int target_buffer = 0;
  // Mapped storage of the target buffer; null when none is mapped or when the
  // producer filled it (the filled state). Written by the main thread (flip)
  // and the producer (commit), every write under `mutex`; both read it
  // without the lock.
  std::atomic<uint8_t*> mapped_memory{nullptr};
  // Posted by the main thread for each freshly mapped buffer (maximum 1);
  // the producer waits on it and takes it back at commit.
  wxSemaphore semaphore{0, 1};
  std::recursive_mutex mutex;  // guards writes of mapped_memory
  uint8_t buffer_toggle = 0;
  uint8_t sync_available = 0;
  void* fence = nullptr;  // GLsync of the last upload
  uint8_t yuv_layout = 0;
  int32_t bytes_per_pixel = 0;
  int32_t width = 0;
  int32_t height = 0;  // after the YUV adjustment
  // Written by setup (main), read by the producer's upload_data.
  std::atomic<int32_t> buffer_size{0};
  // Written by the producer, read by the main thread and the decoder.
  std::atomic<int32_t> uploaded_count{0};
  std::atomic<int32_t> discarded_count{0};

 private:
  unsigned int pixel_format() const;
  void map_target();
  // Producer only: the memory the last get_upload_memory handed out.
  uint8_t* handed_out = nullptr;
};
