/*
 * Draws a slider with a reset icon beside it, laid out in screen pixels whatever the modelview
 * scale. The constructor attaches the icon as child 0, and child_changed relies on that index to
 * put the default back. get_width expresses slider, gap and icon in box units.
 */
#include "controls/zoom_slider.h"

#include <cmath>

#include <GL/glew.h>
#include <wx/translation.h>

#include "core/float_compare.h"
#include "core/gl_state_cache.h"
#include "core/matrix_stack.h"
#include "core/process_state.h"

namespace {
constexpr float k_default_zoom = 0.5f;
constexpr float k_icon_gap_px = 2.0f;
}  // namespace

zvr_slider_ui_zoom::zvr_slider_ui_zoom() : icon(443, 512, 64, 119) {
  zvr_slider::setValue(k_default_zoom);
  icon.fading = false;
  setDefaultValue(k_default_zoom);
  horizontal = true;
  marker_sides = 2;  // the lower edge shows a resize marker; no edge is dragged
  zvr_slider::set_box(0.0f, 0.0f, 1.0f, 0.75f);
  icon.set_parent(zvr_wptr<zvr_widget>(this), 0);
  set_label(wxGetTranslation("User Interface Zoom Slider"));
  icon.set_label(label);
}

zvr_slider_ui_zoom::~zvr_slider_ui_zoom() = default;

void zvr_slider_ui_zoom::set_x2(float x2) { zvr_slider::set_x2(x2); }

float zvr_slider_ui_zoom::get_width() const {
  const float sw = screen_rect.x2 - screen_rect.x1;
  const float sh = screen_rect.y2 - screen_rect.y1;
  const float bw = box.x2 - box.x1;
  // The division below needs a screen width that is not zero.
  if (std::fabs(sw) < FLT_EPSILON) return bw;  // not drawn yet
  // Box units per pixel times total pixels: a box 1 wide shown as 100 by 20 pixels gives 1 / 100 *
  // 122 = 1.22.
  return bw / sw * (sh + sw + k_icon_gap_px);
}

void zvr_slider_ui_zoom::draw() {
  matrix_mode(GL_MODELVIEW);
  matrix_push();
  zvr_slider::draw();
  const float sw = screen_rect.x2 - screen_rect.x1;
  const float sh = screen_rect.y2 - screen_rect.y1;
  const float c = sh > 2.0f ? sh : 2.0f;
  const glm::mat4 m = matrix_get(GL_MODELVIEW_MATRIX);
  const float units = static_cast<float>(canvas_width) / 17.0f;
  // Pixels per model unit; a 1700-pixel canvas at scale 1 gives 100, so dividing by it turns
  // pixels into units.
  const float px = m[0][0] * units;
  const float py = m[1][1] * units;
  // A matrix scale of zero would divide by zero, so the icon is skipped.
  if (px != 0.0f && py != 0.0f) {
    matrix_translate((sw + k_icon_gap_px) / px, 0.0f, 0.0f);
    matrix_scale(c / px, c / py, 1.0f);
    gl_set_color(0.45f, 0.45f, 0.45f, 1.0f);
    icon.draw();
  }
  matrix_pop();
}

void zvr_slider_ui_zoom::child_changed(float child_index, float, float, float kind) {
  if (static_cast<int>(child_index) == 0 && static_cast<int>(kind) == 1) setValue(getDefaultValue());
}
