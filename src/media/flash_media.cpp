// Flash media: the header read, and one off-screen render per drawn frame.
#include <GL/glew.h>

#include "media/flash_media.h"

#include <cstdio>
#include <exception>
#include <new>

#include "core/config.h"
#include "core/gl_state_cache.h"
#include "core/gl_viewport_state.h"
#include "core/logging.h"
#include "core/matrix_stack.h"
#include "core/process_state.h"
#include "core/singleton.h"
#include "core/text_codec.h"
#include "core/texture_units.h"
#include "media/globalmediacache.h"
#include "media/media_cache_hooks.h"
#include "media/media_kinds.h"
#include "platform/swf_player.h"

namespace swf = zvr_platform::swf;

namespace {

// The frame time of a movie without a rate (rate 0), as the player plays it.
constexpr float k_no_rate_ms_per_frame = 1000.0f;
// The stage size when GL has not told the largest texture.
constexpr int k_default_max_size = 16384;
// Every attribute group: the player's drawing cannot change the program's GL state.
constexpr GLbitfield k_all_attribute_bits = 0xFFFFF;

// The player's OpenGL render handler, between the cache's install and release. Main thread.
std::unique_ptr<swf::render_handler>& player_handler() {
  static std::unique_ptr<swf::render_handler> handler;
  return handler;
}

std::unique_ptr<swf::file> open_swf_file(const char* path) {
  std::FILE* handle = std::fopen(path, "rb");
  if (!handle) return std::make_unique<swf::file>();
  return std::make_unique<swf::file>(handle, &swf::standard_file_callbacks());
}

// The player's own messages are not shown.
void discard_player_log(bool, const char*) {}

// What of the movie is not shown: the first tag of each kind, once per opening.
void report_unsupported(const swf::movie_definition& movie, const std::string& path) {
  for (const swf::unsupported_tag& tag : movie.unsupported) {
    std::string what = std::string(swf::tag_name(tag.code)) + " (tag " + std::to_string(tag.code) + ")";
    if (!tag.detail.empty()) what += ": " + tag.detail;
    log_info("ME032: SWF content not shown: %s, first at byte %zu of %s", what.c_str(), tag.offset, path.c_str());
  }
}

}  // namespace

namespace zvr_swf_detail {
void make_framebuffer(unsigned int* name) { glGenFramebuffersEXT(1, name); }
void free_framebuffer(unsigned int name) { glDeleteFramebuffersEXT(1, &name); }
void make_renderbuffer(unsigned int* name) { glGenRenderbuffersEXT(1, name); }
void free_renderbuffer(unsigned int name) { glDeleteRenderbuffersEXT(1, &name); }
}  // namespace zvr_swf_detail

zvr_cached_swf::zvr_cached_swf() = default;

zvr_cached_swf::~zvr_cached_swf() {
  instance.reset();
  definition.reset();
  framebuffer.reset();
  stencil.reset();
}

int32_t zvr_cached_swf::get_type() const { return media_kind::flash; }

bool zvr_cached_swf::openVerifyInit(const wxString& name) {
  set_filename(wxFileName(name));
  SingletonAccessor<zvr_config> cfg;
  if (!cfg->get_bool("/media/swf/", "open", true)) return false;

  const std::string path = to_bytes(filename.GetFullPath());
  const swf::movie_info info = swf::get_movie_info(path.c_str());
  // A stage of no pixels or beyond any texture cannot be drawn: as unreadable.
  const int max_size = zvr_globalmediacache::max_texture_size > 0 ? zvr_globalmediacache::max_texture_size
                                                                    : k_default_max_size;
  if (info.version == 0 || info.width < 1 || info.height < 1 || info.width > max_size || info.height > max_size) {
    log_error("flash error: can't get info");
    error_text += "flash error: can't get info";
    return false;
  }
  const float ms_per_frame = info.fps > 0.0f ? 1000.0f / info.fps : k_no_rate_ms_per_frame;
  // A movie of no frames is refused here rather than played as nothing.
  if (!setDimensions(static_cast<uint32_t>(info.width), static_cast<uint32_t>(info.height),
                     static_cast<uint32_t>(info.frame_count), ms_per_frame, false))
    return false;

  definition = swf::create_movie(path.c_str());
  if (!definition) return false;
  report_unsupported(*definition, path);
  try {
    instance = std::make_unique<swf::movie_instance>(definition);
  } catch (const std::bad_alloc&) {
    return false;
  }
  ready = true;
  return true;
}

bool zvr_cached_swf::follows_clip() const {
  SingletonAccessor<zvr_config> cfg;
  const int32_t limit = cfg->get_int("/media/swf/", "ASlimit", 10);
  return frame_count >= 2 && frame_count > static_cast<uint32_t>(limit);
}

void zvr_cached_swf::loadFrame(int32_t frame, int32_t) {
  if (!ready) return;
  const bool follow = follows_clip();
  texture = zvr_globalmediacache::get_pooled_texture(width, height, pooled_texture::tag_one_frame,
                                                     pooled_texture::kind_uncompressed, GL_RGBA);
  if (!framebuffer) framebuffer = decltype(framebuffer)();

  push_identity_matrices();
  const t_viewport4f saved_viewport = canvas_viewport();
  matrix_mode(GL_MODELVIEW);
  matrix_push();
  matrix_mode(GL_TEXTURE);
  matrix_push();
  matrix_mode(GL_PROJECTION);
  matrix_push();

  // The enclosing pass's framebuffer and draw buffer come back afterwards,
  // so a render inside another pass leaves that pass drawing where it was.
  GLint outer_framebuffer = 0;
  GLint outer_draw_buffer = GL_BACK;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &outer_framebuffer);
  glGetIntegerv(GL_DRAW_BUFFER, &outer_draw_buffer);
  glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, framebuffer.get());
  if (!stencil || stencil_width != width || stencil_height != height) {
    // Masks need a stencil; the framebuffer keeps this one attached.
    stencil = decltype(stencil)();
    stencil_width = width;
    stencil_height = height;
    GLint outer_renderbuffer = 0;
    glGetIntegerv(GL_RENDERBUFFER_BINDING_EXT, &outer_renderbuffer);
    glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, stencil.get());
    glRenderbufferStorageEXT(GL_RENDERBUFFER_EXT, GL_DEPTH24_STENCIL8_EXT, static_cast<GLsizei>(width),
                             static_cast<GLsizei>(height));
    glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, static_cast<GLuint>(outer_renderbuffer));
    glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT, stencil.get());
    glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_STENCIL_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT, stencil.get());
  }
  glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, texture, 0);
  glDrawBuffer(GL_COLOR_ATTACHMENT0_EXT);
  const GLsizei w = static_cast<GLsizei>(width);
  const GLsizei h = static_cast<GLsizei>(height);
  glViewport(0, 0, w, h);
  set_canvas_viewport(0.0f, 0.0f, static_cast<float>(w), static_cast<float>(h));

  matrix_mode(GL_PROJECTION);
  matrix_load_identity();
  matrix_ortho(-1.0f, 1.0f, 1.0f, -1.0f, -1.0f, 1.0f);
  matrix_mode(GL_MODELVIEW);
  matrix_load_identity();
  glClear(GL_COLOR_BUFFER_BIT);

  const bool line_smooth = gl_set_enabled(GL_LINE_SMOOTH, true);
  const bool depth_test = gl_set_enabled(GL_DEPTH_TEST, false);
  glPushAttrib(k_all_attribute_bits);
  const int32_t now = frame_time_ms.load();
  try {
    if (follow)
      instance->goto_frame(frame);
    else if (followed_last_render)
      instance->play();  // a raised limit: the movie runs on by itself from where the clip left it
    followed_last_render = follow;
    instance->advance(static_cast<double>(static_cast<int64_t>(now) - last_render_time) * 0.001);
    if (instance->has_looped()) instance->restart();
    instance->set_display_viewport(0, 0, static_cast<int>(w), static_cast<int>(h));
    instance->display();
  } catch (...) {
    log_info_text("SWF playback problems");
  }
  glPopAttrib();
  last_render_time = now;

  // The pooled texture goes to other users after this frame: not left attached.
  glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, 0, 0);
  glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, static_cast<GLuint>(outer_framebuffer));
  glDrawBuffer(static_cast<GLenum>(outer_draw_buffer));
  glEnableClientState(GL_VERTEX_ARRAY);

  gl_set_enabled(GL_DEPTH_TEST, depth_test);
  gl_set_enabled(GL_LINE_SMOOTH, line_smooth);
  matrix_mode(GL_PROJECTION);
  matrix_pop();
  matrix_mode(GL_TEXTURE);
  matrix_pop();
  matrix_mode(GL_MODELVIEW);
  matrix_pop();
  glViewport(static_cast<GLint>(saved_viewport.x), static_cast<GLint>(saved_viewport.y),
             static_cast<GLsizei>(saved_viewport.width), static_cast<GLsizei>(saved_viewport.height));
  set_canvas_viewport(saved_viewport.x, saved_viewport.y, saved_viewport.width, saved_viewport.height);
  pop_identity_matrices();
}

void zvr_cached_swf::get_texture(uint32_t& frame_texture, const zvr_wptr<zvr_widget>&, int32_t) {
  if (ready) frame_texture = texture;
}

void zvr_cached_swf::mouse_event(float x_factor, float y_factor, int32_t kind) {
  if (!ready || kind == 3) return;
  instance->notify_mouse_state(static_cast<int>(static_cast<float>(width) * x_factor),
                               static_cast<int>(static_cast<float>(height) * (1.0f - y_factor)), kind == 0 ? 1 : 0);
}

wxString zvr_cached_swf::get_variable(const wxString& path) const {
  if (!ready || !instance) return wxString();
  return from_bytes(instance->variables().get(to_bytes(path)));
}

bool zvr_cached_swf::set_variable(const wxString& path, const wxString& value) {
  if (!ready || !instance) return false;
  return instance->variables().set(to_bytes(path), to_bytes(value));
}

void install_flash_kind() {
  media_kinds().flash = [](void* place) -> zvr_cached_media* {
    return place ? new (place) zvr_cached_swf() : new zvr_cached_swf();
  };
  t_media_cache_hooks& hooks = media_cache_hooks();
  hooks.install_swf_player = [] {
    player_handler() = swf::create_render_handler_ogl();
    swf::set_render_handler(player_handler().get());
    swf::register_file_opener(open_swf_file);
    swf::register_log_receiver(discard_player_log);
  };
  hooks.release_swf_player = [] {
    swf::release_player();
    player_handler().reset();
  };
}
