#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "platform/swf_player_shape.h"

namespace zvr_platform {
namespace swf {

// An embedded font as static text uses it: its glyph outlines, in units of
// an em square of `em` (1024, or 20480 for DefineFont3).
struct font {
  uint16_t id = 0;
  float em = 1024.0f;
  std::vector<shape> glyphs;
  // DefineFont2 and 3: the character of each glyph, and with a layout its
  // advances and the ascent and descent (em units), for text fields.
  std::vector<uint16_t> codes;
  std::vector<int16_t> advances;
  float ascent = 0.0f, descent = 0.0f;
};

// Glyphs of one run of static text: one font, height and colour, placed
// along a baseline.
struct text_run {
  uint16_t font = 0;
  float height = 0.0f;  // twips of the em square
  rgba colour;
  float y = 0.0f;  // the baseline, twips
  struct glyph {
    uint32_t index = 0;  // into the font's glyphs
    float x = 0.0f;      // its origin, twips
  };
  std::vector<glyph> glyphs;
};

// A DefineText or DefineText2 character: its runs in text space, which
// `placement` takes into the character's space.
struct static_text {
  uint16_t id = 0;
  matrix placement;
  std::vector<text_run> runs;
};

// Glyphs a font may have; a font with more keeps the first ones.
constexpr std::size_t max_font_glyphs = 1u << 14;

// The body of DefineFont (10), DefineFont2 (48) or DefineFont3 (75). A glyph
// that cannot be read stays empty. False when the body is cut short before
// its glyphs.
bool parse_font(const uint8_t* body, std::size_t size, int tag_code, font& out);

// The body of DefineText (11) or DefineText2 (33). False when it is cut short.
bool parse_text(const uint8_t* body, std::size_t size, int tag_code, static_text& out);

// What of a DefineEditText the player cannot draw.
enum class text_field_problem { none, cut_short, device_font };

// The body of DefineEditText (37) laid out as static text: its initial text
// (tags of HTML text dropped, lines broken where the text breaks them, not
// wrapped) in its embedded font, aligned within its bounds. `utf8`: the
// movie's version is 6 or later. A field without text gives no runs.
text_field_problem parse_text_field(const uint8_t* body, std::size_t size, const std::map<uint16_t, font>& fonts,
                                    bool utf8, static_text& out);

}  // namespace swf
}  // namespace zvr_platform
