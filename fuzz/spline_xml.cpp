// The curve editor's stored curve: the first "SplineCurve" below the
// document's root, with its "Curvetype" and "Pivot" elements, loaded into a
// curve control; read at inputs across and beyond [0, 1] in every repeat
// mode; edited through the pivot-value texts and read again; saved, and
// loaded and saved again. Without GL or display: the reader at full speed
// (spline_draw draws the same curves).
//   Nothing undefined happens;
//   every value read at a finite input is finite;
//   what the program saved loads and saves again the same (ids renumbered).
#include <tinyxml.h>

#include <cstdint>

#include "curve_input.h"
#include "fuzz_environment.h"
#include "widget_registry_scope.h"
#include "xml_input.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  zvr_fuzz::start_environment("spline_xml", zvr_fuzz::t_toolkit::base);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const auto doc = zvr_fuzz::parse_xml(data, size);
  if (!doc->RootElement()) return 0;
  const zvr_fuzz::widget_registry_scope registry;
  zvr_fuzz::queue_dialog_answers(8);
  zvr_fuzz::run_curve_input(*doc->RootElement(), nullptr);
  return 0;
}
