/*
 * Converts RGB colours to hue, saturation and value, and writes RGBA colours into an XML tree.
 */
#include "core/colour_values.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <tinyxml.h>

#include "core/c_locale_numbers.h"

namespace {
bool nearly(double a, double b) { return std::fabs(a - b) < DBL_EPSILON; }
}  // namespace

void rgb_to_hsv(double r, double g, double b, double& hue, double& saturation, double& value) {
  const double max = std::max({r, g, b});
  const double min = std::min({r, g, b});
  value = max;
  // Black gets saturation 0 here, which avoids dividing by a zero max.
  saturation = nearly(max, 0.0) ? 0.0 : 1.0 - min / max;
  const double delta = max - min;
  if (nearly(delta, 0.0)) {
    hue = 0.0;
  } else if (nearly(max, r)) {
    hue = 60.0 * (g - b) / delta;
    // Keeps the hue from going negative: for 1, 0, 0.5 it is 60 * -0.5 = -30, which becomes 330.
    if (g < b) hue += 360.0;
  } else if (nearly(max, g)) {
    hue = 60.0 * (b - r) / delta + 120.0;
  } else {
    hue = 60.0 * (r - g) / delta + 240.0;
  }
}

void write_color_xml(const float colour[4], TiXmlElement* parent) {
  if (!parent || !colour) return;
  TiXmlElement color("color");
  color.SetAttribute("r", format_double_c(colour[0]));
  color.SetAttribute("g", format_double_c(colour[1]));
  color.SetAttribute("b", format_double_c(colour[2]));
  color.SetAttribute("a", format_double_c(colour[3]));
  // InsertEndChild adds a copy, so the local element may end with this function.
  parent->InsertEndChild(color);
}
