#pragma once
#include <array>
#include <cstdint>
#include <functional>

// One row of a softedge ramp: 256 texels of red, green, blue, alpha.
using t_softedge_texels = std::array<uint8_t, 256 * 4>;

// The ramp from the four curves (each maps x in [0, 1] to [0, 1]): alpha
// (1.1 gamma)^5 clamped, the colour the three tints less 0.5, lifted so the
// smallest is 0. A rising ramp (type 5) samples x = i / 256, a falling one 1 - i / 256.
t_softedge_texels compute_softedge_row(bool rising, const std::function<double(double)>& gamma,
                                       const std::function<double(double)>& red,
                                       const std::function<double(double)>& green,
                                       const std::function<double(double)>& blue);
