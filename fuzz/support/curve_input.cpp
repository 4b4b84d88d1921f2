/*
 * Takes one curve control through loading, sampling, pivot edits and saving, and ends the run
 * through fail() on a broken rule. Sampling follows the load and each pair of edits, so a bad
 * value is caught near the step that caused it. The pivot selection is a static list shared by all
 * curves, so it is emptied around the edits.
 */
#include "curve_input.h"

#include <tinyxml.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "controls/pivot.h"
#include "controls/spline_control.h"
#include "fuzz_check.h"
#include "xml_input.h"

namespace zvr_fuzz {
namespace {

constexpr double k_inputs[] = {0.0, 0.5, 1.0, 0.25, 0.999, -0.5, 2.0, 1e-300, 1e300, -INFINITY, NAN};
const char* const k_value_texts[][2] = {{"0.5", "0.25"}, {"abc", "1e400"}, {"-inf", "nan"}, {"1e-310", "-3"}};

using t_draw = std::function<void(zvr_splinecontrol&)>;

void read_everywhere(zvr_splinecontrol& curve, const t_draw& draw) {
  for (int32_t repeat = repeat_none; repeat <= repeat_bounce; ++repeat) {
    curve.repeat_mode = repeat;
    curve.mark_curve_changed();
    for (const double x : k_inputs) {
      const wxRealPoint v = curve.get_value(x);
      // 1e300 is finite and so must give a finite y; with -INFINITY and NAN just the call is tried
      // and its result ignored.
      if (std::isfinite(x) && !std::isfinite(v.y))
        fail("repeat " + std::to_string(repeat) + ": value " + std::to_string(v.y) + " at " + std::to_string(x));
    }
    if (draw) draw(curve);
  }
  // The loaded repeat mode is overwritten by the loop, so the edits and saves that follow always
  // run with repeat_none.
  curve.repeat_mode = repeat_none;
  curve.mark_curve_changed();
}

std::string saved(zvr_splinecontrol& curve) {
  TiXmlElement parent("Show");
  curve.save_xml(&parent);
  return printed(parent);
}

// A curve loaded from the text and read; what it saves.
std::string reload(const std::string& text) {
  TiXmlDocument doc;
  doc.Parse(text.c_str());
  zvr_splinecontrol curve;
  curve.set_box(0.0f, 0.0f, 10.0f, 5.0f);
  curve.load_xml(doc.RootElement(), 0);
  read_everywhere(curve, nullptr);
  return saved(curve);
}

}  // namespace

void run_curve_input(const TiXmlElement& root, const t_draw& draw) {
  zvr_splinecontrol curve;
  curve.set_box(0.0f, 0.0f, 10.0f, 5.0f);
  curve.show_time_labels = curve.show_value_labels = curve.show_zoompan = true;
  curve.time_min = 0.0;
  curve.time_max = 60000.0;
  curve.load_xml(&root, 0);
  read_everywhere(curve, draw);

  // The pivot-value dialog's texts, on the first and the last pivot.
  for (const auto& texts : k_value_texts) {
    zvr_pivot::selected_pivots.clear();
    // With a single pivot, front and back are the same one: it takes "0.5", "0.25" and then the
    // swapped pair "0.25", "0.5".
    if (!curve.pivots.empty()) curve.pivots.front()->set_selected(true);
    curve.apply_pivot_values(texts[0], texts[1]);
    zvr_pivot::selected_pivots.clear();
    if (!curve.pivots.empty()) curve.pivots.back()->set_selected(true);
    curve.apply_pivot_values(texts[1], texts[0]);
    read_everywhere(curve, nullptr);
  }
  zvr_pivot::selected_pivots.clear();

  // The edited curve's own save is not compared. What the first load changes is accepted; a
  // difference after the second load fails.
  const std::string second = reload(saved(curve));
  const std::string third = reload(second);
  if (with_ids_renumbered(second) != with_ids_renumbered(third))
    fail("a saved curve loads and saves differently:\n" + second + "\n" + third);
}

}  // namespace zvr_fuzz
