// The shared upload path of the pooled media. The upload buffer, its fences
// and the access patterns are used on the main thread (the GL thread) only.
#include <GL/glew.h>

#include "media/pooled_media.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>
#include <wx/thread.h>

#include "core/gl_names.h"
#include "core/process_state.h"
#include "media/frame_slot.h"
#include "media/globalmediacache.h"

namespace {


// One upload's sync object; deleted with the record. Never waited on: the
// GL orders the texture copy before the buffer's next mapping itself.
class t_upload_fence {
 public:
  t_upload_fence(GLsync sync, int64_t bytes) : negated_bytes(-bytes), sync_(sync) {}
  ~t_upload_fence() {
    if (sync_) glDeleteSync(sync_);
  }
  t_upload_fence(t_upload_fence&& other) noexcept
      : negated_bytes(other.negated_bytes), marker(other.marker), sync_(std::exchange(other.sync_, nullptr)) {}
  t_upload_fence& operator=(t_upload_fence&&) = delete;
  t_upload_fence(const t_upload_fence&) = delete;
  t_upload_fence& operator=(const t_upload_fence&) = delete;

  const int64_t negated_bytes;  // the upload's byte count, stored negated
  const int32_t marker = -1;

 private:
  GLsync sync_;
};

struct t_upload_state {
  zvr_gl_buffer buffer{nullptr};
  int64_t size = 0;
  // At most the last upload's fence: the one before goes when the buffer is
  // mapped again, so fences cannot pile up however long a show runs.
  std::vector<t_upload_fence> fences;
};

// Main thread only.
t_upload_state& upload_state() {
  static t_upload_state state;
  return state;
}

// Changed by the constructors and destructors (main thread); atomic so that
// a medium made by the factory off the main thread counts too.
std::atomic<int32_t>& live_pooled_media() {
  static std::atomic<int32_t> count{0};
  return count;
}

void forget_upload_buffer() {
  t_upload_state& state = upload_state();
  state.fences.clear();
  state.buffer.reset();
  state.size = 0;
}

// Makes the buffer at least `bytes` large; the old one and its fences go.
bool ensure_upload_buffer(int64_t bytes) {
  t_upload_state& state = upload_state();
  if (state.buffer && state.size >= bytes) return true;
  forget_upload_buffer();
  zvr_gl_buffer buffer;
  glBindBuffer(GL_PIXEL_UNPACK_BUFFER, buffer.get());
  glBufferData(GL_PIXEL_UNPACK_BUFFER, static_cast<GLsizeiptr>(bytes), nullptr, GL_STREAM_DRAW);
  GLint64 made = 0;
  glGetBufferParameteri64v(GL_PIXEL_UNPACK_BUFFER, GL_BUFFER_SIZE, &made);
  glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
  // Out of memory leaves a buffer without storage: no buffer rather than a short one.
  if (made < bytes) return false;
  state.buffer = std::move(buffer);
  state.size = bytes;
  return true;
}

// How a slot's format goes into a texture.
struct t_layout {
  int32_t kind = 0;
  uint32_t texture_format = 0;
  GLenum pixel_format = 0;  // uncompressed upload
  int64_t bytes = 0;        // what the slot unpacks
  int32_t block_bytes = 0;  // compressed upload: 8 (DXT1) or 16 (DXT5)
};

bool layout_of(t_frameformat format, int64_t w, int64_t h, t_layout& out) {
  switch (format) {
    case frameformat_dxt1:
      out = {pooled_texture::kind_dxt1, frameformat_dxt1, 0, zvr_cached_media::dxt_size(w, h, false), 8};
      return true;
    case frameformat_dxt5:
    case frameformat_dxt5_sliced:
      out = {pooled_texture::kind_dxt5, frameformat_dxt5, 0, zvr_cached_media::dxt_size(w, h, true), 16};
      return true;
    case frameformat_rgb:
    case frameformat_bgr:
      out = {pooled_texture::kind_uncompressed, GL_RGB, GL_BGR, w * h * 3, 0};
      return true;
    case frameformat_rgba:
    case frameformat_bgra:
      out = {pooled_texture::kind_uncompressed, format, GL_BGRA, w * h * 4, 0};
      return true;
    case frameformat_raw_lzf:
    case frameformat_raw_sliced:
      out = {pooled_texture::kind_uncompressed, GL_BGRA, GL_BGRA, w * h * 4, 0};
      return true;
    default:
      return false;
  }
}

bool is_own_copy_format(t_frameformat format) { return !is_packed_frameformat(format); }

// From the bound pixel-unpack buffer into the bound texture. The frame's
// blocks cover whole 4 x 4 blocks (the rounded-up size); the texture gets the
// whole blocks inside the picture, read with the frame's own row pitch.
void upload_compressed(const t_layout& layout, uint32_t w, uint32_t h) {
  const GLsizei sub_w = static_cast<GLsizei>(w & ~3u);
  const GLsizei sub_h = static_cast<GLsizei>(h & ~3u);
  const GLsizei image_size = std::max<GLsizei>(layout.block_bytes, sub_w / 4 * (sub_h / 4) * layout.block_bytes);
  const GLenum format = static_cast<GLenum>(layout.texture_format);
  const uint32_t pitch_w = (w + 3) & ~3u;
  if (static_cast<uint32_t>(sub_w) == pitch_w) {
    glCompressedTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, sub_w, sub_h, format, image_size, nullptr);
    return;
  }
  if (GLEW_VERSION_4_2 || GLEW_ARB_compressed_texture_pixel_storage) {
    glPixelStorei(GL_UNPACK_COMPRESSED_BLOCK_WIDTH, 4);
    glPixelStorei(GL_UNPACK_COMPRESSED_BLOCK_HEIGHT, 4);
    glPixelStorei(GL_UNPACK_COMPRESSED_BLOCK_DEPTH, 1);
    glPixelStorei(GL_UNPACK_COMPRESSED_BLOCK_SIZE, layout.block_bytes);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, static_cast<GLint>(pitch_w));
    glCompressedTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, sub_w, sub_h, format, image_size, nullptr);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_COMPRESSED_BLOCK_SIZE, 0);
    glPixelStorei(GL_UNPACK_COMPRESSED_BLOCK_DEPTH, 0);
    glPixelStorei(GL_UNPACK_COMPRESSED_BLOCK_HEIGHT, 0);
    glPixelStorei(GL_UNPACK_COMPRESSED_BLOCK_WIDTH, 0);
    return;
  }
  // Without pitched compressed reads: one row of blocks at a time.
  const int64_t row_bytes = static_cast<int64_t>(pitch_w / 4) * layout.block_bytes;
  const GLsizei row_size = sub_w / 4 * layout.block_bytes;
  for (GLsizei y = 0; y < sub_h; y += 4) {
    const auto offset = static_cast<std::uintptr_t>(row_bytes * (y / 4));
    glCompressedTexSubImage2D(GL_TEXTURE_2D, 0, 0, y, sub_w, 4, format, row_size,
                              reinterpret_cast<const void*>(offset));
  }
}

void upload_uncompressed(const t_layout& layout, uint32_t w, uint32_t h) {
  // Three-byte rows are not 4-byte aligned in general.
  GLint alignment = 4;
  glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, static_cast<GLsizei>(w), static_cast<GLsizei>(h), layout.pixel_format,
                  GL_UNSIGNED_BYTE, nullptr);
  glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
}

}  // namespace

std::function<void(zvr_clip*)>& clip_controls_resetter() {
  static std::function<void(zvr_clip*)> resetter;
  return resetter;
}

zvr_pooledmedia::zvr_pooledmedia() { ++live_pooled_media(); }

zvr_pooledmedia::~zvr_pooledmedia() {
  // The next pooled medium starts with a new buffer.
  if (--live_pooled_media() == 0) forget_upload_buffer();
}

zvr_cachedmediaframe* zvr_pooledmedia::get_frame(int32_t frame) {
  std::lock_guard<std::recursive_mutex> lock(frame_mutex);
  return zvr_cached_media::get_frame(frame);
}

bool zvr_pooledmedia::setDimensions(uint32_t new_width, uint32_t new_height, uint32_t new_frame_count,
                                    float ms_per_frame, bool dxt5_blocks) {
  // Off the main thread there is no GL: the first upload grows the buffer instead.
  if (wxThread::IsMain()) ensure_upload_buffer(static_cast<int64_t>(new_width) * new_height * 4);
  std::lock_guard<std::recursive_mutex> lock(frame_mutex);
  return zvr_cached_media::setDimensions(new_width, new_height, new_frame_count, ms_per_frame, dxt5_blocks);
}

zvr_pooledmedia::w_accesspattern& zvr_pooledmedia::access_pattern_of(const zvr_widget* widget) {
  auto found = access_patterns.find(widget);
  if (found != access_patterns.end()) return found->second;
  w_accesspattern fresh;
  fresh.texture = zvr_globalmediacache::default_texture;
  return access_patterns.emplace(widget, fresh).first->second;
}

uint32_t zvr_pooledmedia::fallback_texture(const w_accesspattern& pattern) const {
  const bool still_ours = pattern.uploaded && pattern.upload_frame == frame_counter.load() &&
                          pattern.upload_pass == service_pass &&
                          !zvr_globalmediacache::is_free_texture(pattern.texture);
  return still_ours ? pattern.texture : zvr_globalmediacache::default_texture;
}

uint32_t zvr_pooledmedia::access_pattern_texture(const zvr_widget* widget) const {
  const auto found = access_patterns.find(widget);
  return found == access_patterns.end() ? 0 : found->second.texture;
}

void zvr_pooledmedia::get_texture(uint32_t& frame_texture, const zvr_wptr<zvr_widget>& clip, int32_t) {
  w_accesspattern& pattern = access_pattern_of(clip.get());
  zvr_cachedmediaframe* const slot = get_frame(static_cast<int32_t>(frame_texture));
  const uint32_t uploaded = slot ? upload(*slot) : 0;
  if (uploaded == 0) {
    frame_texture = fallback_texture(pattern);
    return;
  }
  pattern.texture = uploaded;
  pattern.upload_frame = frame_counter.load();
  pattern.upload_pass = service_pass;
  pattern.uploaded = true;
  frame_texture = uploaded;
}

uint32_t zvr_pooledmedia::upload(zvr_cachedmediaframe& slot) {
  uint32_t w = 0;
  uint32_t h = 0;
  {
    std::lock_guard<std::recursive_mutex> lock(frame_mutex);
    w = width;
    h = height;
  }
  if (w == 0 || h == 0) return 0;

  // Held across the checks and the unpack, so the slot cannot change in between.
  std::lock_guard<std::recursive_mutex> slot_lock(slot.mutex);
  t_layout layout;
  if (!layout_of(slot.format, w, h, layout)) return 0;
  const bool compressed = layout.kind != pooled_texture::kind_uncompressed;
  if (compressed && (w < 4 || h < 4)) return 0;  // no whole block to show
  // A short own copy would leave the rest of the buffer as it was.
  if (is_own_copy_format(slot.format) && (!slot.data || slot.length < layout.bytes)) return 0;
  if (!ensure_upload_buffer(std::max<int64_t>(layout.bytes, static_cast<int64_t>(w) * h * 4))) return 0;

  t_upload_state& state = upload_state();
  state.fences.clear();
  glBindBuffer(GL_PIXEL_UNPACK_BUFFER, state.buffer.get());
  void* mapped = glMapBufferRange(GL_PIXEL_UNPACK_BUFFER, 0, static_cast<GLsizeiptr>(layout.bytes),
                                  GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT);
  bool filled = false;
  if (mapped) {
    filled = slot.unpack(mapped, static_cast<std::size_t>(layout.bytes));
    // GL_FALSE: the store was lost while mapped, so its contents are undefined.
    filled = glUnmapBuffer(GL_PIXEL_UNPACK_BUFFER) == GL_TRUE && filled;
  }
  if (!filled) {
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    return 0;
  }

  const uint32_t texture =
      zvr_globalmediacache::get_pooled_texture(w, h, pooled_texture::tag_one_frame, layout.kind, layout.texture_format);
  glBindTexture(GL_TEXTURE_2D, texture);
  if (compressed)
    upload_compressed(layout, w, h);
  else
    upload_uncompressed(layout, w, h);
  state.fences.emplace_back(glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0), layout.bytes);
  glFlush();
  glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
  return texture;
}

void zvr_pooledmedia::set_cache_complete(bool complete) {
  bool was_complete = false;
  {
    // Stored first and under the frame mutex: a loadFrame racing with this
    // sees the flag and decodes nothing new, and a second call does nothing.
    std::lock_guard<std::recursive_mutex> lock(frame_mutex);
    was_complete = cache_complete != 0;
    zvr_cached_media::set_cache_complete(complete);
  }
  if (!complete || was_complete || get_type() > 1) return;

  std::vector<zvr_cachedmediaframe*> slots;
  {
    std::lock_guard<std::recursive_mutex> lock(frame_mutex);
    slots = frames;
  }
  for (zvr_cachedmediaframe* slot : slots) {
    std::lock_guard<std::recursive_mutex> slot_lock(slot->mutex);
    if (slot->format == frameformat_rgb || slot->format == frameformat_bgra)
      slot->setData(nullptr, 0, frameformat_none);
  }
  // Clips are widgets: the cache writer leaves their reset to the main thread.
  if (wxThread::IsMain())
    reset_user_clips();
  else
    clip_reset_pending.store(true);
}

void zvr_pooledmedia::reset_user_clips() {
  const std::function<void(zvr_clip*)>& reset = clip_controls_resetter();
  if (!reset) return;
  std::vector<zvr_clip*> clips;
  for (const auto& entry : user_clips)
    if (zvr_clip* clip = entry.second.get()) clips.push_back(clip);
  for (zvr_clip* clip : clips) reset(clip);
}

void zvr_pooledmedia::service() {
  // The pool has just taken back every one-frame texture.
  ++service_pass;
  if (clip_reset_pending.exchange(false)) reset_user_clips();
}

uint32_t zvr_pooledmedia::upload_buffer_name() { return upload_state().buffer.get(); }
int64_t zvr_pooledmedia::upload_buffer_size() { return upload_state().size; }
std::size_t zvr_pooledmedia::upload_fence_count() { return upload_state().fences.size(); }
int32_t zvr_pooledmedia::live_count() { return live_pooled_media().load(); }
