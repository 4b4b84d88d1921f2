#pragma once
#include <cstdint>
#include <deque>

// The output renderer's picture and history as the effects host reads and
// raises them: effects sample the current and earlier outputs and ask for
// the output's luminance. The renderer owns one and publishes it while it
// exists. Main thread only.
struct t_render_output {
  uint32_t output_texture = 0;          // this frame's composite (pooled)
  // The last frame's final picture, keystone mapping and dome warp included,
  // held until the next keystone pass; 0 while that pass changes nothing
  // (output_texture is then the final picture).
  uint32_t keystone_output = 0;
  std::deque<uint32_t> frame_history;   // earlier outputs, oldest first, current last
  uint32_t frame_history_length = 0;    // outputs to keep; raised by effects, never lowered
  bool measure_luminance = false;       // set by effects, cleared by the next measurement
  float output_luminance[4] = {0.0f, 0.0f, 0.0f, 0.0f};  // last measurement
  std::deque<float> luminance_history;  // recent luma values, kept by the effects host
};

// The published state, null while no renderer exists.
t_render_output* zvr_render_output();
void zvr_set_render_output(t_render_output* output);

class wxWindow;
class wxTopLevelWindow;

// The render size the settings give, or the client size of the output window
// when one is shown and no fixed size is set; each at least 1.
void zvr_render_size_for(const wxWindow* output_window, int& width, int& height);
// The output window the application shows its result in, or null: set when
// the window is made and cleared before it goes. Main thread only.
void zvr_set_output_window(const wxTopLevelWindow* output_window);
const wxTopLevelWindow* zvr_output_window();
// zvr_render_size_for the output window while it is shown and not iconised;
// without one (tools, tests, a hidden window) the settings alone.
void zvr_get_render_size(int& width, int& height);
