// Embedded fonts and static text: glyph outlines and the runs that place them.
#include "platform/swf_player_text.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

#include "platform/swf_player_bytes.h"

namespace zvr_platform {
namespace swf {

namespace {

// Turns the bodies of font, static text and text field tags into glyph outlines and positioned
// runs of glyph indices. parse_font must come first for a text field, because parse_text_field
// looks up its font's character codes and advances to lay the text out itself, whereas parse_text
// reads indices and advances straight from the tag. Each parser fills a local result and moves it
// to the caller's object on success, so a failed parse leaves that object as it was.
constexpr int k_define_font = 10;
constexpr int k_define_font3 = 75;
constexpr int k_define_text2 = 33;

// Glyph i of a table whose offsets count from `table` and whose glyph data
// end at `end` (both within the body).
void read_glyphs(const uint8_t* table, std::size_t end, const std::vector<uint32_t>& offsets, font& out) {
  out.glyphs.resize(offsets.size());
  for (std::size_t i = 0; i < offsets.size(); ++i) {
    const std::size_t from = offsets[i];
    const std::size_t to = i + 1 < offsets.size() ? offsets[i + 1] : end;
    // An empty or out-of-range entry, like a glyph that fails to parse, keeps its slot as an empty
    // outline, so the indices used by text and by the code table still match.
    if (from >= to || to > end) continue;
    shape glyph;
    if (parse_glyph(table + from, to - from, glyph)) out.glyphs[i] = std::move(glyph);
  }
}

}  // namespace

bool parse_font(const uint8_t* body, std::size_t size, int tag_code, font& out) {
  byte_reader reader(body, size);
  font result;
  result.id = reader.u16();
  if (!reader.ok()) return false;
  if (tag_code == k_define_font) {
    // Taken before the first offset is read, because offsets count from the start of the offset
    // table itself.
    const uint8_t* table = reader.here();
    const std::size_t table_size = reader.remaining();
    const uint16_t first = reader.u16();
    if (!reader.ok()) return false;
    // This tag stores no glyph count. The first glyph begins right after the table of two-byte
    // offsets, so a first offset of 10 means 5 glyphs.
    const std::size_t count = std::min<std::size_t>(first / 2, max_font_glyphs);
    std::vector<uint32_t> offsets{first};
    for (std::size_t i = 1; i < count && reader.ok(); ++i) offsets.push_back(reader.u16());
    if (!reader.ok()) return false;
    read_glyphs(table, table_size, offsets, result);
    out = std::move(result);
    return true;
  }
  const uint8_t flags = reader.u8();
  const bool wide_offsets = (flags & 0x08) != 0;
  reader.u8();               // language
  reader.skip(reader.u8());  // name
  const uint16_t count = reader.u16();
  if (!reader.ok()) return false;
  const uint8_t* table = reader.here();
  const std::size_t table_size = reader.remaining();
  std::vector<uint32_t> offsets;
  for (uint32_t i = 0; i < count && reader.ok(); ++i) offsets.push_back(wide_offsets ? reader.u32() : reader.u16());
  // The offset of the code table follows the glyph offsets in the same width and also marks where
  // the glyph data end.
  const std::size_t code_table = count == 0 ? 0 : (wide_offsets ? reader.u32() : reader.u16());
  if (!reader.ok()) return false;
  // The cut waits until here because the code table's offset sits behind the full list, which has
  // to be read through to reach it.
  if (offsets.size() > max_font_glyphs) offsets.resize(max_font_glyphs);
  read_glyphs(table, std::min(code_table, table_size), offsets, result);
  // DefineFont3 outlines use a finer grid, 20480 units to the em; other tags keep the default of
  // the font type.
  if (tag_code == k_define_font3) result.em = 20480.0f;
  // The code table and the layout, which text fields need.
  if (code_table <= table_size) {
    byte_reader codes(table + code_table, table_size - code_table);
    const bool wide_codes = (flags & 0x04) != 0;
    for (std::size_t i = 0; i < result.glyphs.size() && codes.ok(); ++i)
      result.codes.push_back(wide_codes ? codes.u16() : codes.u8());
    // A partial code table is dropped whole, and the font still loads: static text needs no codes,
    // while parse_text_field reports a font without codes as device_font.
    if (!codes.ok()) result.codes.clear();
    if (codes.ok() && (flags & 0x80)) {
      result.ascent = codes.u16();
      result.descent = codes.u16();
      codes.u16();  // leading
      for (std::size_t i = 0; i < result.glyphs.size() && codes.ok(); ++i)
        result.advances.push_back(static_cast<int16_t>(codes.u16()));
      // Without advances parse_text_field moves on by half the text height per glyph.
      if (!codes.ok()) result.advances.clear();
    }
  }
  out = std::move(result);
  return true;
}

bool parse_text(const uint8_t* body, std::size_t size, int tag_code, static_text& out) {
  byte_reader reader(body, size);
  static_text result;
  result.id = reader.u16();
  // The bounds are read just to bring the reader to the matrix.
  int32_t bounds[4];
  read_rect(reader, bounds[0], bounds[1], bounds[2], bounds[3]);
  result.placement = read_matrix(reader);
  const unsigned glyph_bits = reader.u8();
  const unsigned advance_bits = reader.u8();
  if (!reader.ok() || glyph_bits > 32 || advance_bits > 32) return false;
  // Font, height, colour and position carry on from one record to the next.
  text_run current;
  // The pen position lives outside the loop, so a record without its own x goes on where the last
  // glyph's advance ended. From x = 100 with advances 200 and 150, glyphs sit at 100 and 300 and
  // the next record starts at 450.
  float x = 0.0f;
  for (;;) {
    const uint8_t head = reader.u8();
    // Each turn takes at least one byte, so the loop ends at a zero byte or here; records without
    // an end mark are refused.
    if (!reader.ok()) return false;
    if (head == 0) break;  // the end of the records
    if (head & 0x08) current.font = reader.u16();
    if (head & 0x04) current.colour = read_colour(reader, tag_code == k_define_text2);
    if (head & 0x01) x = static_cast<float>(static_cast<int16_t>(reader.u16()));
    if (head & 0x02) current.y = static_cast<float>(static_cast<int16_t>(reader.u16()));
    // The height shares the font's flag but is stored after the colour and both offsets, so it
    // cannot be read together with the font id.
    if (head & 0x08) current.height = static_cast<float>(reader.u16());
    const unsigned count = reader.u8();
    // Glyphs go into a copy, so current carries the style alone and the next record starts with no
    // glyphs.
    text_run run = current;
    for (unsigned i = 0; i < count && reader.ok(); ++i) {
      text_run::glyph g;
      g.index = reader.ub(glyph_bits);
      g.x = x;
      x += static_cast<float>(reader.sb(advance_bits));
      run.glyphs.push_back(g);
    }
    // Glyph entries are packed in bits, while the next record begins on a whole byte.
    reader.align();
    if (!reader.ok()) return false;
    // A record without glyphs makes no run, yet its style and position changes stay in effect.
    if (!run.glyphs.empty()) result.runs.push_back(std::move(run));
  }
  out = std::move(result);
  return true;
}

namespace {

// The characters of the text, UTF-8 or Latin-1; HTML tags dropped (a <br>
// or </p> breaks the line) and its five entities read.
std::vector<uint32_t> characters_of(const std::string& text, bool utf8, bool html) {
  std::vector<uint32_t> out;
  for (std::size_t i = 0; i < text.size();) {
    const uint8_t c = static_cast<uint8_t>(text[i]);
    if (html && c == '<') {
      const std::size_t close = text.find('>', i);
      const std::string tag = text.substr(i + 1, close == std::string::npos ? std::string::npos : close - i - 1);
      if (tag == "br" || tag == "br/" || tag == "/p" || tag == "BR" || tag == "/P") out.push_back('\n');
      // A tag that is never closed swallows the rest of the text.
      i = close == std::string::npos ? text.size() : close + 1;
      continue;
    }
    if (html && c == '&') {
      static const std::pair<const char*, uint32_t> entities[] = {
          {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
      bool matched = false;
      for (const auto& [name, value] : entities)
        if (text.compare(i, std::strlen(name), name) == 0) {
          out.push_back(value);
          i += std::strlen(name);
          matched = true;
          break;
        }
      // An ampersand that starts none of the five entities falls through and is kept as a plain
      // character.
      if (matched) continue;
    }
    if (!utf8 || c < 0x80) {
      out.push_back(c);
      ++i;
      continue;
    }
    // The lead byte tells how many bytes follow and how many of its own bits count. For E2 82 AC,
    // extra is 2, the mask is 0x0F, and the code grows from 0x2 to 0x82 to 0x20AC.
    const int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    uint32_t code = c & (0x3F >> extra);
    std::size_t k = 1;
    for (; k <= static_cast<std::size_t>(extra) && i + k < text.size(); ++k)
      code = (code << 6) | (static_cast<uint8_t>(text[i + k]) & 0x3F);
    out.push_back(code);
    i += k;
  }
  if (html && !out.empty() && out.back() == '\n') out.pop_back();  // the last paragraph's end
  return out;
}

}  // namespace

// Reads an editable text field and lays out its initial text as static runs, one per line that has
// glyphs. Optional parts follow each other in a fixed order with nothing to mark them but the
// flags, so even values that go unused must be read to keep the later ones in place.
text_field_problem parse_text_field(const uint8_t* body, std::size_t size, const std::map<uint16_t, font>& fonts,
                                    bool utf8, static_text& out) {
  byte_reader reader(body, size);
  static_text result;
  result.id = reader.u16();
  int32_t x_min = 0, x_max = 0, y_min = 0, y_max = 0;
  read_rect(reader, x_min, x_max, y_min, y_max);
  const uint8_t flags = reader.u8();
  const uint8_t more = reader.u8();
  uint16_t font_id = 0, height = 0;
  if (flags & 0x01) font_id = reader.u16();
  if (more & 0x80) reader.string();  // font class
  // The height depends on the same flag as the font id, but the font class, when present, lies
  // between them.
  if (flags & 0x01) height = reader.u16();
  rgba colour;
  if (flags & 0x04) colour = read_colour(reader, true);
  if (flags & 0x02) reader.u16();  // max length
  uint8_t align = 0;
  float left = 0.0f, right = 0.0f, indent = 0.0f, leading = 0.0f;
  if (more & 0x20) {
    align = reader.u8();
    left = reader.u16();
    right = reader.u16();
    indent = reader.u16();
    leading = static_cast<int16_t>(reader.u16());
  }
  reader.string();  // variable name
  const std::string text = (flags & 0x80) ? reader.string() : std::string();
  if (!reader.ok()) return text_field_problem::cut_short;
  // Tested before the font, so a field with no text succeeds with just its id, whatever font it
  // names.
  if (text.empty()) {
    out = std::move(result);
    return text_field_problem::none;
  }
  const auto face = fonts.find(font_id);
  // Layout needs the flag for embedded outlines, a font already parsed under this id, and its
  // codes to map characters to glyphs.
  if (!(more & 0x01) || face == fonts.end() || face->second.codes.empty()) return text_field_problem::device_font;
  const font& f = face->second;
  // Turns font units into twips: at height 240 and an em of 20480, an advance of 10240 becomes 120
  // twips.
  const float scale = static_cast<float>(height) / f.em;
  // A field's text starts 2 pixels in from its bounds.
  constexpr float k_gutter = 40.0f;
  const float ascent = f.ascent > 0.0f ? f.ascent * scale : static_cast<float>(height) * 0.8f;
  // Fonts without layout data have no ascent or descent, so the text height stands in for their
  // sum. The leading is signed and may pull lines closer together.
  const float line_height = f.ascent + f.descent > 0.0f ? (f.ascent + f.descent) * scale + leading : height + leading;
  std::map<uint32_t, uint32_t> glyph_of;
  // When two glyphs share a code, emplace keeps the first.
  for (std::size_t i = 0; i < f.codes.size(); ++i) glyph_of.emplace(f.codes[i], static_cast<uint32_t>(i));
  const std::vector<uint32_t> chars = characters_of(text, utf8, (more & 0x02) != 0);
  float baseline = static_cast<float>(y_min) + k_gutter + ascent;
  std::size_t at = 0;
  // Each turn lays out one line. A blank line makes no run but still moves the baseline down, and
  // the indent applies to the first line of the field alone.
  for (bool first = true; at <= chars.size(); first = false) {
    text_run run;
    run.font = font_id;
    run.height = height;
    run.colour = colour;
    run.y = baseline;
    // The line is laid out from 0, because its width has to be known before it can be aligned.
    float x = 0.0f;
    for (; at < chars.size() && chars[at] != '\n' && chars[at] != '\r'; ++at) {
      const auto g = glyph_of.find(chars[at]);
      if (g == glyph_of.end()) continue;  // no glyph embedded for it
      run.glyphs.push_back({g->second, x});
      // A glyph beyond the advance table moves the pen by half the text height.
      x += g->second < f.advances.size() ? f.advances[g->second] * scale : static_cast<float>(height) * 0.5f;
    }
    // Left, right, centre (justified lines sit left).
    const float room = static_cast<float>(x_max - x_min) - 2.0f * k_gutter - left - right - (first ? indent : 0.0f);
    float start = static_cast<float>(x_min) + k_gutter + left + (first ? indent : 0.0f);
    if (align == 1) start += room - x;
    if (align == 2) start += (room - x) * 0.5f;
    for (text_run::glyph& g : run.glyphs) g.x += start;
    if (!run.glyphs.empty()) result.runs.push_back(std::move(run));
    baseline += line_height;
    if (at >= chars.size()) break;
    ++at;  // the line break
  }
  out = std::move(result);
  return text_field_problem::none;
}

}  // namespace swf
}  // namespace zvr_platform
