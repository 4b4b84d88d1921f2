/*
 * Corrects grabbed RGBA bytes with four curves and smooths them over time. For each byte, apply
 * works out a target from the cached curve gains and moves a stored level towards it at the damped
 * speed; write_bytes turns the levels back into bytes. resize_state has to size the levels first,
 * and the gain cache has to be cleared whenever a curve changes. The rest is the control itself: a
 * choice of six settings beside the damp field or curve it selects, and their XML.
 */
#include "keystone/colour_matrix.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include <tinyxml.h>
#include <wx/intl.h>

#include "core/gl_state_cache.h"
#include "core/matrix_stack.h"
#include "core/process_state.h"

namespace {

constexpr int32_t damp_min = 10, damp_max = 50000, damp_step = 100, damp_initial = 1000;
constexpr int32_t kind_curve_dragged = 46, kind_curve_changed = 47;
const char* const curve_tags[4] = {"rgb_spline", "r_spline", "g_spline", "b_spline"};

void setup_damp(zvr_intcontrol& c, const wxString& label) {
  c.label = label;
  c.min_value = damp_min;
  c.max_value = damp_max;
  c.step = damp_step;
  c.value = damp_initial;
  c.time_mode = false;
  c.update_text(0);
}

void load_damp(const TiXmlElement& e, const char* name, zvr_intcontrol& c) {
  int v = 0;
  // A missing attribute counts as 0 and is then raised to the minimum of 10.
  if (e.QueryIntAttribute(name, &v) != TIXML_SUCCESS) v = 0;
  c.value = std::clamp(v, c.min_value, c.max_value);
  c.update_text(19);
}

}  // namespace

zvr_colormatrix_control::zvr_colormatrix_control() {
  const wxString labels[6] = {"Damp Up", "Damp Down", "Brightness", "Red Curve", "Green Curve", "Blue Curve"};
  for (const wxString& l : labels) setting_names_.Add(wxGetTranslation(l));
  setting_choice.set_elements(&setting_names_);
  setting_choice.set_visible_rows(3);
  // A flat curve at 0.5 is neutral, because gains doubles the curve value: 2 x 0.5 = 1.
  const std::vector<wxRealPoint> unity{{0.0, 0.5}, {0.5, 0.5}, {0.95, 0.5}};
  const zvr_wptr<zvr_widget> self(this);
  for (auto& c : curves) {
    c = std::make_unique<zvr_splinecontrol>();
    c->set_points(unity, 0);
    c->set_parent(self, curve_child);
  }
  setup_damp(damp_up, wxGetTranslation("Damp Up "));
  setup_damp(damp_down, wxGetTranslation("Damp Down "));
  clear_cache();
}

zvr_colormatrix_control::~zvr_colormatrix_control() {
  for (auto& c : curves) c.reset();
}

void zvr_colormatrix_control::clear_cache() { cache_.fill(t_gains{}); }

const zvr_colormatrix_control::t_gains& zvr_colormatrix_control::gains(uint8_t v) {
  t_gains& g = cache_[v];
  // A brightness of 0 marks an entry not worked out yet. A curve that really gives 0 is evaluated
  // again on each call, with the same result.
  if (std::fabs(g.brightness) < std::numeric_limits<double>::epsilon()) {
    const double x = v / 256.0;
    g.brightness = 2.0 * curves[0]->get_value(x).y;
    g.red = 2.0 * curves[1]->get_value(x).y;
    g.green = 2.0 * curves[2]->get_value(x).y;
    g.blue = 2.0 * curves[3]->get_value(x).y;
  }
  return g;
}

void zvr_colormatrix_control::resize_state(int32_t width, int32_t height) {
  levels_.clear();
  width_ = width;
  height_ = height;
  // Restarts the clock, so the first apply after a resize counts only the time since then.
  last_apply_ms_ = frame_time_ms.load();
  // Widened before multiplying, so that large sizes do not overflow 32 bits.
  const int64_t n = static_cast<int64_t>(width) * height * 4;
  if (width > 0 && height > 0 && n > 0) levels_.assign(static_cast<std::size_t>(n), 0.0);
}

void zvr_colormatrix_control::apply(const uint8_t* rgba) {
  const int32_t now = frame_time_ms.load();
  const int32_t dt = now - last_apply_ms_;
  // Updated even when there is nothing to do, so idle time does not pile up into one big step
  // later.
  last_apply_ms_ = now;
  if (levels_.empty() || !rgba) return;
  // The damp value is the milliseconds a level takes to cross the full range: with 1000 and a
  // frame of 20 ms a level rises by at most 0.02. The max keeps the divisor above zero.
  const double rise = static_cast<double>(dt) / std::max(1, damp_up.value);
  const double fall = static_cast<double>(dt) / std::max(1, damp_down.value);
  for (std::size_t i = 0; i < levels_.size(); ++i) {
    const uint8_t v = rgba[i];
    const double x = v / 256.0;
    double t = x;
    const std::size_t c = i % 4;
    // Alpha skips the curves but is damped like the colours. For red, v = 128 gives x = 0.5; with
    // brightness gain 1 and red gain 1.5 the target is 0.75.
    if (c != 3) {
      const t_gains& g = gains(v);
      t = x * g.brightness * (c == 0 ? g.red : c == 1 ? g.green : g.blue);
    }
    t = t > 1.0 ? 1.0 : std::max(t, 0.0);
    double s = levels_[i];
    // A rising level stops at the target, so the falling branch cannot pull it back in the same
    // pass. The limits also keep it within 0 ... 1 should the time difference be negative.
    if (t > s) {
      s += rise;
      s = s > t ? t : std::max(s, 0.0);
    }
    if (t < s) {
      s -= fall;
      s = s > 1.0 ? 1.0 : std::max(s, t);
    }
    levels_[i] = s;
  }
}

void zvr_colormatrix_control::write_bytes(uint8_t* out) const {
  if (!out) return;
  // A level of 1.0 gives 256, hence the cap at 255; 0.5 gives 128. `out` must hold as many bytes
  // as there are levels, and may be the buffer apply has read.
  for (std::size_t i = 0; i < levels_.size(); ++i)
    out[i] = static_cast<uint8_t>(std::min(255, static_cast<int>(levels_[i] * 256.0)));
}

void zvr_colormatrix_control::child_changed(float child_index, float, float, float kind) {
  const int k = static_cast<int>(kind);
  // Also while a curve is still being dragged, so that the picture follows the drag.
  if (static_cast<int>(child_index) == curve_child && (k == kind_curve_dragged || k == kind_curve_changed))
    clear_cache();
}

void zvr_colormatrix_control::set_x2(float x) {
  // Two halves with a gap of 0.1 between them: a width of 19.6 gives 9.75 for the choice and 9.75
  // for the curve.
  const float m = (x - 0.1f) / 2.0f;
  setting_choice.set_x2(m);
  setting_choice.shown_text.set_x2(m - 1.0f);
  setting_choice.refresh_rows();
  damp_up.set_x2(m - 2.0f);
  damp_down.set_x2(m - 2.0f);
  for (auto& c : curves) c->set_x2(m);
}

void zvr_colormatrix_control::set_y2(float y) {
  for (auto& c : curves) c->set_y2(y);
}

float zvr_colormatrix_control::reach_below() const {
  // The damp fields add nothing below the row; a curve reaches down by its height less that of the
  // choice.
  if (setting_choice.selected == row_damp_up || setting_choice.selected == row_damp_down) return 0.0f;
  const int k = std::clamp(setting_choice.selected - row_brightness, 0, 3);
  return std::max(0.0f, curves[static_cast<std::size_t>(k)]->get_height() - setting_choice.get_height());
}

void zvr_colormatrix_control::draw() {
  const float grey[4] = {0.45f, 0.45f, 0.45f, 1.0f};
  matrix_push();
  zvr_widget::draw();
  gl_set_color(grey[0], grey[1], grey[2], grey[3]);
  matrix_translate(0.0f, 0.0f, 0.01f);
  setting_choice.draw();
  matrix_translate(setting_choice.get_width() + 0.1f, 0.0f, 0.01f);
  gl_set_color(grey[0], grey[1], grey[2], grey[3]);
  switch (setting_choice.selected) {
    case row_damp_up: damp_up.draw(); break;
    case row_damp_down: damp_down.draw(); break;
    default: {
      const int k = std::clamp(setting_choice.selected - row_brightness, 0, 3);
      // The curve hangs down from the choice's row: above it lie the page's
      // button and the notebook's tabs, which would hide its upper part.
      matrix_translate(0.0f, setting_choice.get_height() - curves[static_cast<std::size_t>(k)]->get_height(), 0.0f);
      // The qualified call draws only the base widget's part; the curve itself follows from
      // draw_curve in grey.
      curves[static_cast<std::size_t>(k)]->zvr_widget::draw();
      gl_set_color(grey[0], grey[1], grey[2], grey[3]);
      curves[static_cast<std::size_t>(k)]->draw_curve(true);
    }
  }
  matrix_translate(0.0f, 0.0f, -0.02f);
  matrix_pop();
}

void zvr_colormatrix_control::save_xml(TiXmlElement* parent) {
  if (!parent) return;
  TiXmlElement e("ColorMatrixControl");
  e.SetAttribute("damp_up", damp_up.value);
  e.SetAttribute("damp_down", damp_down.value);
  for (std::size_t k = 0; k < 4; ++k) {
    // Each curve gets a holder with its own tag, so load_xml can find it by name and leave a curve
    // without a holder as it is.
    TiXmlElement holder(curve_tags[k]);
    curves[k]->save_xml(&holder);
    e.InsertEndChild(holder);
  }
  parent->InsertEndChild(e);
}

void zvr_colormatrix_control::load_xml(const TiXmlElement* element, int32_t offset) {
  if (!element) return;
  load_damp(*element, "damp_up", damp_up);
  load_damp(*element, "damp_down", damp_down);
  for (std::size_t k = 0; k < 4; ++k)
    if (const TiXmlElement* holder = element->FirstChildElement(curve_tags[k])) curves[k]->load_xml(holder, offset);
  // The cached gains come from the curves before the load and would go on being applied.
  clear_cache();
}
