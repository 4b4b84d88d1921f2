// The curve editor's stored curve (as spline_xml reads it) drawn: loaded
// into a curve control, read at inputs across and beyond [0, 1] in every
// repeat mode and drawn so (sampling, order enforcement, labels) in a hidden
// GL window; edited through the pivot-value texts and read again. The
// driver's own allocations make every input a leak check here, so this runs
// slower than the reader, which spline_xml fuzzes without GL.
//   Nothing undefined happens;
//   every value read at a finite input is finite;
//   what the program saved loads and saves again the same (ids renumbered).
#include <tinyxml.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "canvas_frame.h"
#include "controls/pivot.h"
#include "controls/spline_control.h"
#include "fuzz_check.h"
#include "fuzz_environment.h"
#include "gl_test_window.h"
#include "widget_registry_scope.h"
#include "widgets/widget_registry.h"
#include "xml_input.h"

namespace {

constexpr int k_width = 340, k_height = 200;
constexpr double k_inputs[] = {0.0, 0.5, 1.0, 0.25, 0.999, -0.5, 2.0, 1e-300, 1e300, -INFINITY, NAN};
const char* const k_value_texts[][2] = {{"0.5", "0.25"}, {"abc", "1e400"}, {"-inf", "nan"}, {"1e-310", "-3"}};

zvr_test::gl_test_window& window() {
  static auto* w = new zvr_test::gl_test_window(k_width, k_height);
  return *w;
}

void read_everywhere(zvr_splinecontrol& curve, bool draw) {
  for (int32_t repeat = repeat_none; repeat <= repeat_bounce; ++repeat) {
    curve.repeat_mode = repeat;
    curve.mark_curve_changed();
    for (const double x : k_inputs) {
      const wxRealPoint v = curve.get_value(x);
      if (std::isfinite(x) && !std::isfinite(v.y))
        zvr_fuzz::fail("repeat " + std::to_string(repeat) + ": value " + std::to_string(v.y) + " at " +
                       std::to_string(x));
    }
    if (!draw) continue;
    zvr_fuzz::begin_canvas_frame(k_width, k_height);
    curve.draw_curve(true);
  }
  curve.repeat_mode = repeat_none;
  curve.mark_curve_changed();
}

std::string saved(zvr_splinecontrol& curve) {
  TiXmlElement parent("Show");
  curve.save_xml(&parent);
  return zvr_fuzz::printed(parent);
}

// A curve loaded from the text, read and drawn; what it saves.
std::string reload(const std::string& text) {
  TiXmlDocument doc;
  doc.Parse(text.c_str());
  zvr_splinecontrol curve;
  curve.set_box(0.0f, 0.0f, 10.0f, 5.0f);
  curve.load_xml(doc.RootElement(), 0);
  read_everywhere(curve, false);
  return saved(curve);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  zvr_fuzz::start_environment("spline_draw", zvr_fuzz::t_toolkit::display);
  zvr_fuzz::require_gl(window(), "spline_draw");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const auto doc = zvr_fuzz::parse_xml(data, size);
  if (!doc->RootElement()) return 0;
  const zvr_fuzz::widget_registry_scope registry;
  zvr_fuzz::queue_dialog_answers(8);
  {
    zvr_splinecontrol curve;
    curve.set_box(0.0f, 0.0f, 10.0f, 5.0f);
    curve.show_time_labels = curve.show_value_labels = curve.show_zoompan = true;
    curve.time_min = 0.0;
    curve.time_max = 60000.0;
    curve.load_xml(doc->RootElement(), 0);
    read_everywhere(curve, true);

    // The pivot-value dialog's texts, on the first and the last pivot.
    for (const auto& texts : k_value_texts) {
      zvr_pivot::selected_pivots.clear();
      if (!curve.pivots.empty()) curve.pivots.front()->set_selected(true);
      curve.apply_pivot_values(texts[0], texts[1]);
      zvr_pivot::selected_pivots.clear();
      if (!curve.pivots.empty()) curve.pivots.back()->set_selected(true);
      curve.apply_pivot_values(texts[1], texts[0]);
      read_everywhere(curve, false);
    }
    zvr_pivot::selected_pivots.clear();

    const std::string second = reload(saved(curve));
    const std::string third = reload(second);
    if (zvr_fuzz::with_ids_renumbered(second) != zvr_fuzz::with_ids_renumbered(third))
      zvr_fuzz::fail("a saved curve loads and saves differently:\n" + second + "\n" + third);
  }
  return 0;
}
