/*
 * Decides whether rich text is too large for the render size and answers with a refusal message,
 * where an empty string means accepted. The checks keep no state and can be called on their own:
 * one takes a font size, one an embedded picture's bytes, one the raw XML and one the finished
 * layout's size. Apart from the font check, which compares with a single render height, they
 * derive their limits from richtext_max_height.
 */
#include "media/rich_text_bounds.h"

#include <algorithm>

#include "platform/picture_bounds.h"
// Last: it defines _WINDOWS_, which the toolkit headers take for a Windows build.
#include <FreeImage.h>

namespace {

std::string size_text(const t_richtext_bound& b) {
  return std::to_string(b.render_width) + " x " + std::to_string(b.render_height);
}

std::string refused(const std::string& why) { return "ME017: Rich text refused: " + why; }

}  // namespace

int64_t richtext_max_height(const t_richtext_bound& bound) {
  // A render height of zero or less counts as one pixel, so the limit follows the sign of the
  // screen count; the product is formed in 64 bits.
  return static_cast<int64_t>(k_richtext_screens) * std::max(1, bound.render_height);
}

std::string richtext_font_refusal(double size, bool in_pixels, const t_richtext_bound& bound) {
  // A point is 1/72 inch: 36 points at 96 pixels per inch make 48 pixels.
  const double pixels = in_pixels ? size : size * bound.pixels_per_inch / 72.0;
  // A size equal to the render height passes. The negated test also returns for a NaN, so the
  // integer casts below never see one.
  if (!(pixels > static_cast<double>(bound.render_height))) return {};
  const std::string asked = in_pixels ? std::to_string(static_cast<long long>(size)) + " pixels"
                                      : std::to_string(static_cast<long long>(size)) + " points (" +
                                            std::to_string(static_cast<long long>(pixels)) + " pixels)";
  return refused("a font size of " + asked + " is taller than the render size of " + size_text(bound) + " shows");
}

std::string richtext_picture_refusal(const uint8_t* data, std::size_t size, const t_richtext_bound& bound) {
  if (!data || size == 0 || size > 0x7FFFFFFF) return {};
  FIMEMORY* memory = FreeImage_OpenMemory(const_cast<BYTE*>(data), static_cast<DWORD>(size));
  const FREE_IMAGE_FORMAT format = memory ? FreeImage_GetFileTypeFromMemory(memory, 0) : FIF_UNKNOWN;
  if (memory) FreeImage_CloseMemory(memory);
  if (format == FIF_UNKNOWN) return {};  // nothing FreeImage knows: the toolkit's readers only take the common ones
  // Four bytes per pixel: a 1920 x 1080 render size adds 8,294,400 bytes for each screen allowed.
  const uint64_t screens_bytes =
      static_cast<uint64_t>(richtext_max_height(bound)) * static_cast<uint64_t>(std::max(1, bound.render_width)) * 4;
  const zvr_picture::t_bound picture_bound{0, std::min(zvr_picture::k_memory_bytes, screens_bytes)};
  const zvr_picture::t_check c = zvr_picture::check_memory(data, size, format, picture_bound, "a picture in the text");
  if (c.state != zvr_picture::t_header_state::refused) return {};
  if (c.width == 0 || c.height == 0) return refused("a picture in the text whose size cannot be read");
  return refused("a picture of " + std::to_string(c.width) + " x " + std::to_string(c.height) +
                 " pixels is larger than " + std::to_string(k_richtext_screens) + " screens of the render size of " +
                 size_text(bound));
}

std::string richtext_layout_refusal(int32_t width, int32_t height, const t_richtext_bound& bound) {
  const int64_t tallest = richtext_max_height(bound);
  // Only the height decides; the width just appears in the message.
  if (height <= tallest) return {};
  return refused("the laid-out text is " + std::to_string(width) + " x " + std::to_string(height) +
                 " pixels, taller than " + std::to_string(tallest) + " (" + std::to_string(k_richtext_screens) +
                 " screens of the render size of " + size_text(bound) + ")");
}

namespace {

// Counting stops one past a limit, so these are exact totals only while every limit holds.
struct t_document_count {
  std::size_t paragraphs = 0;
  std::size_t runs = 0;
  std::size_t characters = 0;
};

// Whether the tag at `at` ('<') is a start tag of that name.
bool start_tag_at(const std::string& xml, std::size_t at, const char* name, std::size_t length) {
  if (xml.compare(at + 1, length, name) != 0) return false;
  // The name must end here, otherwise "text" would also match a longer name such as "textbox".
  const std::size_t after = at + 1 + length;
  if (after >= xml.size()) return false;
  const char c = xml[after];
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '>' || c == '/';
}

// One pass over the bytes, stopping once past the bound: paragraphs, text
// runs and the characters of the runs (a character reference counts one, a
// UTF-8 sequence one).
t_document_count count_document(const std::string& xml, std::size_t most_paragraphs) {
  t_document_count n;
  for (std::size_t at = xml.find('<'); at != std::string::npos; at = xml.find('<', at + 1)) {
    if (start_tag_at(xml, at, "paragraph", 9)) {
      if (++n.paragraphs > most_paragraphs) return n;
      continue;
    }
    if (!start_tag_at(xml, at, "text", 4)) continue;
    const std::size_t close = xml.find('>', at);
    if (close == std::string::npos) return n;
    // Runs share the characters' limit, so a flood of empty runs ends the pass too.
    if (++n.runs > k_richtext_max_characters) return n;
    at = close;
    if (xml[close - 1] == '/') continue;
    // Without a further '<', find gives npos and the run reaches to the end of the string.
    const std::size_t end = std::min(xml.find('<', close), xml.size());
    for (std::size_t c = close + 1; c < end; ++c) {
      const unsigned char b = static_cast<unsigned char>(xml[c]);
      // UTF-8 continuation bytes are skipped: the two bytes C3 A9 count as one character.
      if ((b & 0xC0) == 0x80) continue;
      if (b == '&') {
        const std::size_t semicolon = xml.find(';', c);
        // Jumps to the semicolon, so "a&amp;b" counts three; an '&' without one inside the run
        // counts as an ordinary character.
        if (semicolon != std::string::npos && semicolon < end) c = semicolon;
      }
      if (++n.characters > k_richtext_max_characters) return n;
    }
    // The next search starts at `end`, so the '<' that closed this run is itself examined.
    at = end - 1;
  }
  return n;
}

}  // namespace

std::string richtext_size_refusal(const std::string& xml, const t_richtext_bound& bound) {
  // The whole number of minimum-height lines that fit the tallest layout; each paragraph is taken
  // to need at least one.
  const std::size_t lines = static_cast<std::size_t>(richtext_max_height(bound) / k_richtext_min_line_pixels);
  const t_document_count n = count_document(xml, lines);
  if (n.paragraphs > lines)
    return refused("the text has more than " + std::to_string(lines) + " paragraphs, more lines than " +
                   std::to_string(k_richtext_screens) + " screens of the render size of " + size_text(bound) +
                   " show");
  if (n.characters > k_richtext_max_characters || n.runs > k_richtext_max_characters)
    return refused("the text holds more than " + std::to_string(k_richtext_max_characters) +
                   (n.runs > k_richtext_max_characters ? " styled runs" : " characters"));
  return {};
}
