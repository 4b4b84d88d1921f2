#pragma once
#include <cstdint>
#include <memory>

#include "core/gl_names.h"
#include "media/cached_media.h"

namespace zvr_platform {
namespace swf {
struct movie_definition;
class movie_instance;
}  // namespace swf
}  // namespace zvr_platform

namespace zvr_swf_detail {
void make_framebuffer(unsigned int* name);
void free_framebuffer(unsigned int name);
void make_renderbuffer(unsigned int* name);
void free_renderbuffer(unsigned int name);
}  // namespace zvr_swf_detail

// A vector animation in an SWF file. The header gives the size, rate and
// frame count; the program's SWF player parses the movie and draws it, and
// the opening logs (ME032) the first tag of each kind the player leaves out. Each
// rendered frame is drawn off screen into a one-frame pooled texture. Short
// movies run on their own clock; longer ones (more frames than "ASlimit")
// show the frame the clip asks for. Main thread only, GL context current
// for rendering and destruction.
class zvr_cached_swf : public zvr_cached_media {
 public:
  zvr_cached_swf();
  // Drops the instance, then the definition, then the framebuffer and its stencil.
  ~zvr_cached_swf() override;

  int32_t get_type() const override;  // 4
  bool openVerifyInit(const wxString& name) override;
  // Renders frame `frame` into this frame's texture; the look-ahead is not read.
  void loadFrame(int32_t frame, int32_t lookahead) override;
  // When ready: the last rendered texture (0 before the first render).
  void get_texture(uint32_t& frame_texture, const zvr_wptr<zvr_widget>& clip, int32_t speed) override;
  // x from the left, y from the bottom, both 0..1; kind 0 presses, 3 is ignored.
  void mouse_event(float x_factor, float y_factor, int32_t kind) override;

  bool is_ready() const { return ready; }
  // The movie follows the clip's frame at the present "ASlimit".
  bool follows_clip() const;
  // The movie variable the path names, for scripts; empty while no movie is loaded.
  wxString get_variable(const wxString& path) const;
  // Sets it when a movie is loaded; false (nothing set) otherwise or when
  // the movie refuses it.
  bool set_variable(const wxString& path, const wxString& value);
  // The playing instance (null until opened), for checks.
  const zvr_platform::swf::movie_instance* movie() const { return instance.get(); }

 private:
  // ---- main thread only ----
  int32_t last_render_time = 0;  // frame time in ms of the last render
  // The last render set the movie to the clip's frame (which stops it there).
  bool followed_last_render = false;
  uint32_t texture = 0;          // the current frame's pooled texture
  // Made by the first render: a medium may be built with no context current.
  zvr_gl_name<zvr_swf_detail::make_framebuffer, zvr_swf_detail::free_framebuffer> framebuffer{nullptr};
  // The framebuffer's depth and stencil, where the player draws its masks; made with it.
  zvr_gl_name<zvr_swf_detail::make_renderbuffer, zvr_swf_detail::free_renderbuffer> stencil{nullptr};
  uint32_t stencil_width = 0, stencil_height = 0;  // a reload may change the stage
  bool ready = false;  // the instance exists
  std::shared_ptr<const zvr_platform::swf::movie_definition> definition;
  std::unique_ptr<zvr_platform::swf::movie_instance> instance;
};

// Makes Flash media part of the program: fills media_kinds().flash and the
// media cache's hooks that install and release the SWF player (its render
// handler, file opener and log receiver). Main thread, before the media
// cache is created.
void install_flash_kind();
