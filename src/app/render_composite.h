#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/gl_viewport_state.h"

class zvr_render;
struct t_render_output;

// The steps of the renderer's per-frame pass (zvr_render::draw) that are
// worth calling on their own: the tracks' composite into output_texture,
// the frame history, the final transforms and the luminance probe. Main
// thread only, with the shared GL context current.

// What the composite takes of one track in a frame.
struct t_composite_input {
  uint32_t texture = 0;  // the track's picture of this frame
  float fader = 0.0f;    // its fader value: the wipe's progress
};

// The uniform names of track i, "TSAMP<i>" and "TSTAT<i>", made once per
// index and kept until exit.
struct t_track_uniform_names {
  std::string sampler;
  std::string fader;
};
const t_track_uniform_names& track_uniform_names(uint32_t track);

// The texture this frame's output is drawn into. With a history (length
// above 0): a held RGBA texture appended to the history, the oldest given
// back to the pool once there are more than the length. Without: a
// one-frame BGRA texture.
uint32_t take_output_texture(t_render_output& output, int32_t width, int32_t height);

// The final transforms as widget values of the renderer's sliders; the
// defaults are the identity.
struct t_final_transform {
  float translate_x = 0.5f;
  float translate_y = 0.5f;
  float rotation = 0.0f;  // 1 = a full turn
  float scale = 0.2f;     // 0.2 = 100 %
  float ratio = 0.5f;     // horizontal to vertical
};
// Whether the composite maps every track texel onto one output pixel: the
// final transforms neutral and no wipe between its ends (every fader 0 or 1,
// where the wipes sample at the plain coordinate or show nothing).
bool composite_is_pixel_exact(const t_final_transform& t, const std::vector<t_composite_input>& inputs);
// Multiplies the model-view by the final transforms for an output of
// aspect (width / height); the rotation keeps its angles on a non-square output.
void apply_final_transform(const t_final_transform& t, float aspect);

// The off-screen stretch of a frame: begin() saves the viewport and pushes an
// identity on the projection and the model-view stacks; the keystone pass
// pops them, restores the viewport and unbinds the framebuffers. finish()
// does whatever of that is still undone, so the main window's drawing gets
// its state back also when a step in between throws.
class t_offscreen_frame {
 public:
  t_offscreen_frame() = default;
  ~t_offscreen_frame();
  t_offscreen_frame(const t_offscreen_frame&) = delete;
  t_offscreen_frame& operator=(const t_offscreen_frame&) = delete;

  void begin();
  void finish();
  const t_viewport4f& saved_viewport() const { return saved_viewport_; }

 private:
  bool open_ = false;
  int modelview_depth_ = 0;
  int projection_depth_ = 0;
  t_viewport4f saved_viewport_;
};

// Steps 5.1 to 5.7 of the pass: the renderer's program adds the inputs, one
// texture unit each, into a fresh output texture of width x height with the
// master opacity and the final transforms. Opens `frame`.
void composite_tracks(zvr_render& render, const std::vector<t_composite_input>& inputs, int32_t width,
                      int32_t height, t_offscreen_frame& frame);

// The luminance probe: output_texture drawn into 16 x 16 pixels, whose blue,
// green and red bytes are summed and scaled by 2^-18, a scale the effects'
// stored thresholds were tuned to (a white output measures 0.747). Leaves
// output_texture attached to the renderer's framebuffer.
void measure_output_luminance(zvr_render& render);

// The sum of the first three bytes of every 4-byte pixel, times 2^-18.
double luminance_of_bgra(const unsigned char* pixels, std::size_t pixel_count);
