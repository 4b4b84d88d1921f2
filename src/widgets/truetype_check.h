#pragma once
#include <cstddef>
#include <string>

// Whether stb_truetype can bake code points 0 … 255 of this font without
// reading outside the data: the table directory, the tables it reads, the
// character map it picks and every glyph those code points reach are checked
// against their bounds. Empty when the font is usable, else what is wrong.
std::string truetype_font_problem(const unsigned char* data, size_t size);
