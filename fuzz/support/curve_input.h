#pragma once
#include <functional>

class TiXmlElement;
class zvr_splinecontrol;

namespace zvr_fuzz {

// One stored curve (the "SplineCurve" below root, with its "Curvetype" and
// "Pivot" elements) loaded into a curve control; read at inputs across and
// beyond [0, 1] in every repeat mode, with `draw` called once per mode when
// given; edited through the pivot-value texts and read again; saved, and
// loaded and saved again. Fails when a value read at a finite input is not
// finite or a saved curve loads and saves differently (ids renumbered).
void run_curve_input(const TiXmlElement& root, const std::function<void(zvr_splinecontrol&)>& draw);

}  // namespace zvr_fuzz
