#pragma once
// What a rich-text document may ask of the picture it becomes: fonts no
// taller than the output, pictures and a laid-out height within a few
// output screens. A document past them (a show's or an OSC peer's) is
// refused with ME017 before the toolkit draws it.
#include <cstddef>
#include <cstdint>
#include <string>

struct t_richtext_bound {
  int32_t render_width = 1;   // the output's render size
  int32_t render_height = 1;
  double pixels_per_inch = 96.0;  // the screen's, which turns points into pixels
};

// Output heights a laid-out document may reach: the rest a layer could only
// show shrunk beyond reading.
constexpr int32_t k_richtext_screens = 4;

// Rows of pixels a line of text takes at the least: a paragraph is a line,
// so a document of more paragraphs than the picture has such rows cannot
// be shown, whatever its fonts.
constexpr int32_t k_richtext_min_line_pixels = 4;
// Most characters (and styled runs) a document may hold: laying out is the
// toolkit's, on the frame's thread, at microseconds a character; this is
// many screens of text at the smallest size anyone reads.
constexpr std::size_t k_richtext_max_characters = 65536;

// The tallest laid-out picture the render size shows.
int64_t richtext_max_height(const t_richtext_bound& bound);
// The coded refusals (empty when within the bound) of a font size, in
// points or in pixels, of an embedded picture's bytes (its claimed size,
// before the toolkit decodes it while laying out) and of a laid-out picture
// taller than richtext_max_height.
std::string richtext_font_refusal(double size, bool in_pixels, const t_richtext_bound& bound);
std::string richtext_picture_refusal(const uint8_t* data, std::size_t size, const t_richtext_bound& bound);
std::string richtext_layout_refusal(int32_t width, int32_t height, const t_richtext_bound& bound);
// The refusal of a rich-text XML document by what it holds, judged on its
// bytes before the toolkit reads or lays out any of it: more paragraphs
// than the tallest picture has lines, or more characters or styled runs
// than k_richtext_max_characters.
std::string richtext_size_refusal(const std::string& xml, const t_richtext_bound& bound);
