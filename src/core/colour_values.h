#pragma once

class TiXmlElement;

// Hue in degrees [0, 360), saturation and value in [0, 1], from r, g, b in [0, 1].
void rgb_to_hsv(double r, double g, double b, double& hue, double& saturation, double& value);

// Appends a child "color" with the attributes "r", "g", "b", "a" (rgba order
// of colour), written as doubles with a decimal point.
void write_color_xml(const float colour[4], TiXmlElement* parent);
