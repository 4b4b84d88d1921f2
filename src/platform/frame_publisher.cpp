#include "platform/frame_publisher.h"

#include <GL/gl.h>
#include <pipewire/pipewire.h>
#include <spa/param/video/format-utils.h>
#include <spa/pod/builder.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

constexpr int32_t bytes_per_pixel = 4;  // BGRx

// A PipeWire video source node named after the server, fed from the main
// thread. The node drives its own graph: each published picture triggers one
// cycle, whose process callback (PipeWire's loop thread) copies the newest
// picture into a buffer of the stream.
class pipewire_publisher : public zvr_frame_publisher {
 public:
  // Null when no PipeWire daemon answers.
  static std::unique_ptr<zvr_frame_publisher> create(const std::string& server_name) {
    static std::once_flag once;
    std::call_once(once, [] { pw_init(nullptr, nullptr); });
    std::unique_ptr<pipewire_publisher> p(new pipewire_publisher(server_name));
    if (!p->start()) return nullptr;
    return p;
  }

  ~pipewire_publisher() override { stop(); }
  pipewire_publisher(const pipewire_publisher&) = delete;
  pipewire_publisher& operator=(const pipewire_publisher&) = delete;

  void publish_frame_texture(uint32_t texture, uint32_t target, int32_t x, int32_t y, int32_t w, int32_t h,
                             int32_t tw, int32_t th, bool flipped) override {
    if (!loop_ || w < 1 || h < 1 || tw < 1 || th < 1) return;
    if (x < 0 || y < 0 || x + w > tw || y + h > th) return;
    // No read-back while nobody consumes the stream (its size is the main thread's own).
    if (stream_ && w == stream_width_ && h == stream_height_ && !streaming_.load()) return;
    read_back(texture, target, x, y, w, h, tw, th, flipped);

    pw_thread_loop_lock(loop_);
    if (!stream_ || w != stream_width_ || h != stream_height_) connect_stream(w, h);
    if (stream_ && streaming_.load()) pw_stream_trigger_process(stream_);
    pw_thread_loop_unlock(loop_);
  }

  void stop() override {
    if (!loop_) return;
    pw_thread_loop_stop(loop_);
    if (stream_) pw_stream_destroy(stream_);
    stream_ = nullptr;
    if (core_) pw_core_disconnect(core_);
    core_ = nullptr;
    if (context_) pw_context_destroy(context_);
    context_ = nullptr;
    pw_thread_loop_destroy(loop_);
    loop_ = nullptr;
  }

  const std::string& name() const override { return name_; }

 private:
  explicit pipewire_publisher(std::string server_name) : name_(std::move(server_name)) {}

  bool start() {
    loop_ = pw_thread_loop_new("zvr-publisher", nullptr);
    if (!loop_) return false;
    context_ = pw_context_new(pw_thread_loop_get_loop(loop_), nullptr, 0);
    if (context_) core_ = pw_context_connect(context_, nullptr, 0);
    if (!core_ || pw_thread_loop_start(loop_) != 0) {
      stop();
      return false;
    }
    return true;
  }

  // The main thread's copy of the region, top row first as video frames have it.
  void read_back(uint32_t texture, uint32_t target, int32_t x, int32_t y, int32_t w, int32_t h, int32_t tw,
                 int32_t th, bool flipped) {
    readback_.resize(static_cast<std::size_t>(tw) * static_cast<std::size_t>(th) * bytes_per_pixel);
    GLint alignment = 4;
    glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glBindTexture(target, texture);
    glGetTexImage(target, 0, GL_BGRA, GL_UNSIGNED_BYTE, readback_.data());
    glBindTexture(target, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, alignment);

    const std::size_t row = static_cast<std::size_t>(w) * bytes_per_pixel;
    const std::lock_guard<std::mutex> lock(frame_mutex_);
    frame_.resize(row * static_cast<std::size_t>(h));
    for (int32_t r = 0; r < h; ++r) {
      // GL keeps the bottom row first unless the texture is stored flipped.
      const int32_t source_row = flipped ? y + r : y + h - 1 - r;
      std::memcpy(&frame_[row * static_cast<std::size_t>(r)],
                  &readback_[(static_cast<std::size_t>(source_row) * static_cast<std::size_t>(tw) +
                              static_cast<std::size_t>(x)) *
                             bytes_per_pixel],
                  row);
    }
    frame_width_ = w;
    frame_height_ = h;
  }

  // With the loop locked: a fresh stream offering w x h.
  void connect_stream(int32_t w, int32_t h) {
    if (stream_) pw_stream_destroy(stream_);
    streaming_.store(false);
    stream_width_ = w;
    stream_height_ = h;
    pw_properties* props = pw_properties_new(PW_KEY_MEDIA_TYPE, "Video", PW_KEY_MEDIA_CATEGORY, "Capture",
                                             PW_KEY_MEDIA_ROLE, "Camera", PW_KEY_MEDIA_CLASS, "Video/Source",
                                             PW_KEY_NODE_NAME, name_.c_str(), PW_KEY_NODE_DESCRIPTION,
                                             name_.c_str(), nullptr);
    stream_ = pw_stream_new(core_, name_.c_str(), props);
    if (!stream_) return;
    static const pw_stream_events events = make_events();
    pw_stream_add_listener(stream_, &stream_listener_, &events, this);

    uint8_t buffer[1024];
    spa_pod_builder b{};
    spa_pod_builder_init(&b, buffer, sizeof(buffer));
    spa_video_info_raw info{};
    info.format = SPA_VIDEO_FORMAT_BGRx;
    info.size.width = static_cast<uint32_t>(w);
    info.size.height = static_cast<uint32_t>(h);
    info.framerate.num = 0;  // pictures come when the renderer draws
    info.framerate.denom = 1;
    // max_framerate and pixel_aspect_ratio stay unset: this version's
    // builder passes them by value where it means a pointer.
    const spa_pod* params[1] = {spa_format_video_raw_build(&b, SPA_PARAM_EnumFormat, &info)};
    if (pw_stream_connect(stream_, PW_DIRECTION_OUTPUT, PW_ID_ANY,
                          static_cast<pw_stream_flags>(PW_STREAM_FLAG_DRIVER | PW_STREAM_FLAG_MAP_BUFFERS),
                          params, 1) < 0) {
      pw_stream_destroy(stream_);
      stream_ = nullptr;
    }
  }

  static pw_stream_events make_events() {
    pw_stream_events e{};
    e.version = PW_VERSION_STREAM_EVENTS;
    e.state_changed = [](void* self, pw_stream_state, pw_stream_state state, const char*) {
      static_cast<pipewire_publisher*>(self)->streaming_.store(state == PW_STREAM_STATE_STREAMING);
    };
    e.param_changed = [](void* self, uint32_t id, const spa_pod* param) {
      static_cast<pipewire_publisher*>(self)->on_param_changed(id, param);
    };
    e.process = [](void* self) { static_cast<pipewire_publisher*>(self)->on_process(); };
    return e;
  }

  // Loop thread: the format is agreed; ask for buffers of one picture each.
  void on_param_changed(uint32_t id, const spa_pod* param) {
    if (id != SPA_PARAM_Format || !param) return;
    const int32_t stride = stream_width_ * bytes_per_pixel;
    uint8_t buffer[1024];
    spa_pod_builder b{};
    spa_pod_builder_init(&b, buffer, sizeof(buffer));
    // The consumer picks the buffer count within the range.
    const spa_pod* params[1] = {static_cast<const spa_pod*>(spa_pod_builder_add_object(
        &b, SPA_TYPE_OBJECT_ParamBuffers, SPA_PARAM_Buffers, SPA_PARAM_BUFFERS_buffers,
        SPA_POD_CHOICE_RANGE_Int(8, 2, 16), SPA_PARAM_BUFFERS_blocks, SPA_POD_Int(1), SPA_PARAM_BUFFERS_size,
        SPA_POD_Int(stride * stream_height_), SPA_PARAM_BUFFERS_stride, SPA_POD_Int(stride),
        SPA_PARAM_BUFFERS_dataType, SPA_POD_CHOICE_FLAGS_Int(1 << SPA_DATA_MemPtr)))};
    pw_stream_update_params(stream_, params, 1);
  }

  // Loop thread: the newest picture into the next free buffer.
  void on_process() {
    pw_buffer* b = pw_stream_dequeue_buffer(stream_);
    if (!b) return;
    spa_data& d = b->buffer->datas[0];
    if (d.data && d.chunk) {
      const std::lock_guard<std::mutex> lock(frame_mutex_);
      const bool fits = frame_width_ == stream_width_ && frame_height_ == stream_height_;
      const std::size_t size = fits ? std::min<std::size_t>(frame_.size(), d.maxsize) : 0;
      if (size > 0) std::memcpy(d.data, frame_.data(), size);
      d.chunk->offset = 0;
      d.chunk->stride = stream_width_ * bytes_per_pixel;
      d.chunk->size = static_cast<uint32_t>(size);
    }
    pw_stream_queue_buffer(stream_, b);
  }

  const std::string name_;
  pw_thread_loop* loop_ = nullptr;
  pw_context* context_ = nullptr;
  pw_core* core_ = nullptr;
  // Written only by the main thread, with the loop locked; the loop's
  // callbacks read them under that lock, the main thread at any time.
  pw_stream* stream_ = nullptr;
  spa_hook stream_listener_{};
  int32_t stream_width_ = 0;
  int32_t stream_height_ = 0;
  // Written by the loop thread's state callback, read by the main thread.
  std::atomic<bool> streaming_{false};
  // The newest picture: written by the main thread, read by the loop thread; frame_mutex_.
  std::mutex frame_mutex_;
  std::vector<uint8_t> frame_;
  int32_t frame_width_ = 0;
  int32_t frame_height_ = 0;
  // Main thread only.
  std::vector<uint8_t> readback_;
};

}  // namespace

std::unique_ptr<zvr_frame_publisher> make_frame_publisher(const std::string& server_name) {
  return pipewire_publisher::create(server_name);
}
