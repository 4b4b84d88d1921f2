// Embedded fonts and static text: glyph outlines and the runs that place them.
#include "platform/swf_player_text.h"

#include <algorithm>

#include "platform/swf_player_bytes.h"

namespace zvr_platform {
namespace swf {

namespace {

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
    const uint8_t* table = reader.here();
    const std::size_t table_size = reader.remaining();
    const uint16_t first = reader.u16();
    if (!reader.ok()) return false;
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
  const std::size_t code_table = count == 0 ? 0 : (wide_offsets ? reader.u32() : reader.u16());
  if (!reader.ok()) return false;
  if (offsets.size() > max_font_glyphs) offsets.resize(max_font_glyphs);
  read_glyphs(table, std::min(code_table, table_size), offsets, result);
  // The code table and layout serve editable text, which is not drawn.
  if (tag_code == k_define_font3) result.em = 20480.0f;
  out = std::move(result);
  return true;
}

bool parse_text(const uint8_t* body, std::size_t size, int tag_code, static_text& out) {
  byte_reader reader(body, size);
  static_text result;
  result.id = reader.u16();
  int32_t bounds[4];
  read_rect(reader, bounds[0], bounds[1], bounds[2], bounds[3]);
  result.placement = read_matrix(reader);
  const unsigned glyph_bits = reader.u8();
  const unsigned advance_bits = reader.u8();
  if (!reader.ok() || glyph_bits > 32 || advance_bits > 32) return false;
  // Font, height, colour and position carry on from one record to the next.
  text_run current;
  float x = 0.0f;
  for (;;) {
    const uint8_t head = reader.u8();
    if (!reader.ok()) return false;
    if (head == 0) break;  // the end of the records
    if (head & 0x08) current.font = reader.u16();
    if (head & 0x04) current.colour = read_colour(reader, tag_code == k_define_text2);
    if (head & 0x01) x = static_cast<float>(static_cast<int16_t>(reader.u16()));
    if (head & 0x02) current.y = static_cast<float>(static_cast<int16_t>(reader.u16()));
    if (head & 0x08) current.height = static_cast<float>(reader.u16());
    const unsigned count = reader.u8();
    text_run run = current;
    for (unsigned i = 0; i < count && reader.ok(); ++i) {
      text_run::glyph g;
      g.index = reader.ub(glyph_bits);
      g.x = x;
      x += static_cast<float>(reader.sb(advance_bits));
      run.glyphs.push_back(g);
    }
    reader.align();
    if (!reader.ok()) return false;
    if (!run.glyphs.empty()) result.runs.push_back(std::move(run));
  }
  out = std::move(result);
  return true;
}

}  // namespace swf
}  // namespace zvr_platform
