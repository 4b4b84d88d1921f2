#pragma once
#include <string>

// Numbers in XML attributes are written and read with a decimal point,
// whatever locale the process runs under.

// Six significant digits, plain or exponent notation as printf's "%g" picks.
std::string format_double_c(double value);

// Reads a leading number the way "%lf" does in the "C" locale: leading white
// space and one sign are accepted, trailing text is ignored. False when no
// number starts the text or it lies beyond the range of a double.
bool parse_double_c(const char* text, double& value);
