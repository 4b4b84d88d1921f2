/*
 * Streams pictures from one producer thread into a GL texture through two pixel-unpack buffers
 * that swap roles at each flip. The producer asks for mapped memory, fills it and commits; the
 * commit sets mapped_memory to null, which is the signal that a picture waits. When the main
 * thread next converts the object to a texture name, it sees the null, flips, uploads the filled
 * buffer and maps the other for the producer. So setup must come first, and at most one picture is
 * waiting at a time.
 */
#include <GL/glew.h>

#include "media/streaming_texture.h"

#include <cstring>

#include <wx/stopwatch.h>

#include "core/config.h"
#include "core/singleton.h"
#include "media/globalmediacache.h"
#include "media/media_debug_log.h"

std::atomic<int32_t> zvr_streamtexture::hit_counter{0};
std::atomic<int32_t> zvr_streamtexture::wait_counter{0};

zvr_streamtexture::zvr_streamtexture() {
  // Tested once: without a context GLEW reports nothing and no fences are made.
  sync_available = GLEW_ARB_sync ? 1 : 0;
}

zvr_streamtexture::~zvr_streamtexture() {
  zvr_globalmediacache::release_pooled_texture(texture);
  // A fence is otherwise deleted only by the draw after its upload, so the last one can still be
  // pending here.
  if (fence != nullptr && glIsSync(static_cast<GLsync>(fence))) glDeleteSync(static_cast<GLsync>(fence));
  fence = nullptr;
  buffers[0].reset();
  buffers[1].reset();
  if (uploaded_count.load() > 0) {
    media_log_debug(__func__, wxString::Format("streamtexture stats (discarded/uploaded) : %d/%d",
                                               discarded_count.load(), uploaded_count.load()));
  }
}

unsigned int zvr_streamtexture::pixel_format() const { return bytes_per_pixel == 4 ? GL_BGRA : GL_BGR; }

void zvr_streamtexture::setup(int32_t new_width, int32_t new_height, uint32_t flags) {
  zvr_globalmediacache::release_pooled_texture(texture);
  buffers[0].reset();
  buffers[1].reset();
  width = new_width;
  height = new_height;
  yuv_layout = (flags & flag_yuv) ? 1 : 0;
  bytes_per_pixel = (flags & flag_bgra) ? 4 : 3;
  // Rows in whole blocks of 16 lines, six rows a block. With four bytes per pixel, 1080 gives 1096
  // >> 4 = 68 blocks and 408 rows, whose 1632 bytes per column are 1.5 times 1088. A height
  // already divisible by 16 gets one block more: 720 gives 46 blocks, 276 rows.
  if (yuv_layout) height = static_cast<int32_t>(((static_cast<uint32_t>(height) + 16) >> 4) * 6);
  buffer_size = width * height * bytes_per_pixel;
  texture = zvr_globalmediacache::get_pooled_texture(static_cast<uint32_t>(width), static_cast<uint32_t>(height),
                                                     2, 2, pixel_format());
  buffers[0] = zvr_gl_buffer();
  buffers[1] = zvr_gl_buffer();
  buffer_toggle = 1;
  for (const zvr_gl_buffer& buffer : buffers) {
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, buffer.get());
    glBufferData(GL_PIXEL_UNPACK_BUFFER, buffer_size.load(), nullptr, GL_STREAM_DRAW);
  }
  map_target();  // the second buffer, still bound
  glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
  // With the toggle at 1 this unmaps the second buffer again and leaves the first one mapped, so
  // the producer can write before anything is drawn.
  do_buffer_flip();
  discarded_count = 0;
}

// Maps whichever buffer is bound to GL_PIXEL_UNPACK_BUFFER, so the caller binds the target first.
void zvr_streamtexture::map_target() {
  std::lock_guard<std::recursive_mutex> lock(mutex);
  mapped_memory = static_cast<uint8_t*>(glMapBuffer(GL_PIXEL_UNPACK_BUFFER, GL_WRITE_ONLY));
}

void zvr_streamtexture::do_buffer_flip() {
  on_buffer_flip();
  const int t = buffer_toggle;
  source_buffer = buffers[t].get();
  target_buffer = buffers[1 - t].get();
  buffer_toggle = static_cast<uint8_t>(1 - t);

  glBindBuffer(GL_PIXEL_UNPACK_BUFFER, source_buffer);
  GLint mapped = GL_FALSE;
  glGetBufferParameteriv(GL_PIXEL_UNPACK_BUFFER, GL_BUFFER_MAPPED, &mapped);
  // GL refuses to read pixels from a buffer that is still mapped, and unmapping one that is not
  // mapped is an error, hence the query.
  if (mapped) glUnmapBuffer(GL_PIXEL_UNPACK_BUFFER);

  glBindBuffer(GL_PIXEL_UNPACK_BUFFER, target_buffer);
  // Orphaning: fresh storage, so mapping never waits for the last transfer.
  glBufferData(GL_PIXEL_UNPACK_BUFFER, buffer_size.load(), nullptr, GL_STREAM_DRAW);
  map_target();
  glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);

  if (mapped_memory.load() != nullptr) {
    // Posted only after mapped_memory is set, so a producer woken by it finds the pointer.
    semaphore.Post();
  } else {
    media_log_debug(__func__, "Quality warning: zvr_streamtexture::do_buffer_flip() pbo_mem == 0");
  }
}

uint8_t* zvr_streamtexture::get_upload_memory() {
  uint8_t* memory = mapped_memory.load();
  if (memory != nullptr) {
    ++hit_counter;
    handed_out = memory;
    return memory;
  }
  ++wait_counter;
  wxStopWatch watch;
  int32_t framerate = 25;
  {
    SingletonAccessor<zvr_config> cfg;
    framerate = cfg->get_int("/performance/", "framerate", 25);
  }
  const float period = 1000.0f / static_cast<float>(framerate);
  // At 25 frames per second the period is 40 ms: the wait ends after 80 ms at the latest, and one
  // above 20 ms is logged.
  semaphore.WaitTimeout(static_cast<unsigned long>(2.0f * period));
  const long elapsed = static_cast<long>(watch.TimeInMicro().GetValue() / 1000);
  if (static_cast<float>(elapsed) > 0.5f * period) {
    media_log_debug(__func__, wxString::Format("zvr_streamtexture::upload_data: waited %li ms ( w/now %i/%i )",
                                               elapsed, wait_counter.load(), hit_counter.load()));
  }
  memory = mapped_memory.load();
  handed_out = memory;
  return memory;
}

bool zvr_streamtexture::commit_upload() {
  uint8_t* const written = handed_out;
  // Cleared before the check, so a second commit without new memory counts as discarded.
  handed_out = nullptr;
  // The main thread only maps a new buffer once this one was committed, so
  // memory handed out stays the mapped memory until here.
  if (written == nullptr || written != mapped_memory.load()) {
    ++discarded_count;
    media_log_debug(__func__, wxString::Format("zvr_streamtexture::upload_data: discard_buffer_count %i",
                                               discarded_count.load()));
    return false;
  }
  // Raised before the pointer becomes null: a main thread that sees the filled buffer then also
  // sees a count above zero and does not fall back to the default texture.
  ++uploaded_count;
  {
    std::lock_guard<std::recursive_mutex> lock(mutex);
    mapped_memory = nullptr;
  }
  // Memory found at once leaves its post untaken; left there, it would end a later wait early,
  // with nothing mapped.
  semaphore.TryWait();
  return true;
}

bool zvr_streamtexture::upload_data(const void* data, int32_t length) {
  if (data == nullptr) return false;
  if (length == 0) length = buffer_size.load();
  uint8_t* const memory = get_upload_memory();
  if (memory != nullptr) {
    std::memcpy(memory, data, static_cast<std::size_t>(length));
    return commit_upload();
  }
  handed_out = nullptr;
  ++discarded_count;
  media_log_debug(__func__, wxString::Format("zvr_streamtexture::upload_data: discard_buffer_count %i",
                                             discarded_count.load()));
  return false;
}

zvr_streamtexture::operator unsigned int() {
  if (width == 0 || height == 0) return 0;
  wait_upload_fence();
  // Still mapped means no new picture: the upload is skipped and the texture keeps the previous
  // one.
  if (mapped_memory.load() == nullptr) {
    do_buffer_flip();
    glBindTexture(GL_TEXTURE_2D, get_texture());
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, source_buffer);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);  // BGR rows are not 4-byte multiples
    if (bytes_per_pixel == 4) {
      // With an unpack buffer bound, the null pointer is an offset: pixels are read from the start
      // of source_buffer.
      glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, nullptr);
    } else {
      glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_BGR, GL_UNSIGNED_BYTE, nullptr);
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    if (sync_available) fence = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
  }
  if (uploaded_count.load() > 0) return get_texture();
  media_log_debug(__func__, wxString::Format("Quality warning: zvr_streamtexture GLuint() delivered blacktex (%i)",
                                             uploaded_count.load()));
  return zvr_globalmediacache::default_texture;
}

bool zvr_streamtexture::wait_upload_fence() {
  if (sync_available && fence != nullptr && glIsSync(static_cast<GLsync>(fence))) {
    // The GPU does the waiting, not this thread: later GL commands are held back until the
    // previous upload is complete.
    glWaitSync(static_cast<GLsync>(fence), 0, GL_TIMEOUT_IGNORED);
    glDeleteSync(static_cast<GLsync>(fence));
    fence = nullptr;
  }
  return true;
}
