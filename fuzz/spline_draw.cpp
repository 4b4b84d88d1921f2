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

#include <cstdint>

#include "canvas_frame.h"
#include "controls/spline_control.h"
#include "curve_input.h"
#include "fuzz_environment.h"
#include "gl_test_window.h"
#include "widget_registry_scope.h"
#include "xml_input.h"

namespace {

constexpr int k_width = 340, k_height = 200;

zvr_test::gl_test_window& window() {
  static auto* w = new zvr_test::gl_test_window(k_width, k_height);
  return *w;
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
  zvr_fuzz::run_curve_input(*doc->RootElement(), [](zvr_splinecontrol& curve) {
    zvr_fuzz::begin_canvas_frame(k_width, k_height);
    curve.draw_curve(true);
  });
  return 0;
}
