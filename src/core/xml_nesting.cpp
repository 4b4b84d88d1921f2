#include "core/xml_nesting.h"

#include <algorithm>
#include <cctype>
#include <cstring>

// The scan follows TinyXML 2.6's own reading step by step wherever that
// reading can go on: which '<' opens an element, what a quoted value, an
// entity, a comment, character data, a declaration or an unknown tag hides
// from it, and which "/>" or "</" closes one. Inside a start tag a quote
// can only open a value and a '/' only close the tag, else TinyXML stops.

namespace {

bool is_space(char c) { return std::isspace(static_cast<unsigned char>(c)) || c == '\n' || c == '\r'; }

// TinyXML takes every byte from 127 up for a letter.
bool is_alpha(char c) {
  const unsigned char u = static_cast<unsigned char>(c);
  return u < 127 ? std::isalpha(u) != 0 : true;
}

bool is_alnum(char c) {
  const unsigned char u = static_cast<unsigned char>(c);
  return u < 127 ? std::isalnum(u) != 0 : true;
}

bool starts(const char* p, const char* token) { return std::strncmp(p, token, std::strlen(token)) == 0; }

bool starts_nocase(const char* p, const char* token) {
  for (; *token; ++p, ++token)
    if (!*p || std::tolower(static_cast<unsigned char>(*p)) != *token) return false;
  return true;
}

bool is_hex_digit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Past an entity at '&', as TinyXML reads it; null where it gives up. A
// character reference runs to the next ';' and only its digits after the
// last 'x' or '#' are checked: what lies before them is skipped unread.
const char* past_entity(const char* p) {
  if (p[1] == '#' && p[2]) {
    const bool hex = p[2] == 'x';
    if (hex && !p[3]) return nullptr;
    const char* end = std::strchr(p + (hex ? 3 : 2), ';');
    if (!end) return nullptr;
    for (const char* q = end - 1; *q != (hex ? 'x' : '#'); --q)
      if (hex ? !is_hex_digit(*q) : !(*q >= '0' && *q <= '9')) return nullptr;
    return end + 1;
  }
  return p + 1;  // a named entity holds no markup
}

class t_nesting_scan {
 public:
  t_nesting_scan(const char* text, bool utf8, bool utf8_after_declaration, int bound)
      : text_(text), utf8_(utf8), switch_(utf8_after_declaration && !utf8), bound_(bound) {}

  int run() {
    const char* p = skip_space(text_);
    while (p && *p && deepest_ <= bound_) p = depth_ == 0 ? top_node(p) : content(p);
    return std::min(deepest_, bound_ + 1);
  }

 private:
  // In UTF-8 TinyXML also skips the marks U+FEFF, U+FFFE and U+FFFF.
  const char* skip_space(const char* p) const {
    while (*p) {
      const unsigned char* u = reinterpret_cast<const unsigned char*>(p);
      if (utf8_ && u[0] == 0xEF && ((u[1] == 0xBB && u[2] == 0xBF) || (u[1] == 0xBF && (u[2] == 0xBE || u[2] == 0xBF)))) {
        p += 3;
        continue;
      }
      if (!is_space(*p)) break;
      ++p;
    }
    return p;
  }

  // A node of the document itself; only its first declaration may set the
  // encoding of the rest.
  const char* top_node(const char* p) {
    if (*p != '<') return nullptr;
    const bool declaration = starts_nocase(p, "<?xml");
    p = node(p);
    if (p && declaration && switch_) utf8_ = true;
    if (declaration) switch_ = false;
    return p ? skip_space(p) : nullptr;
  }

  // Inside an element: text, a node, or the element's end tag.
  const char* content(const char* p) {
    if (*p != '<') {
      p = text(p);
    } else if (starts(p, "</")) {
      // On any other name than the open element's TinyXML stops.
      --depth_;
      p = std::strchr(p, '>');
      if (p) ++p;
    } else {
      p = node(p);
    }
    return p ? skip_space(p) : nullptr;
  }

  // A node at '<' as TinyXML tells them apart.
  const char* node(const char* p) {
    if (starts_nocase(p, "<?xml")) return declaration(p + 5);
    if (starts(p, "<!--")) return past(p + 4, "-->");
    if (starts(p, "<![CDATA[")) return past(p + 9, "]]>");
    if (!starts(p, "<!") && (is_alpha(p[1]) || p[1] == '_')) return start_tag(p + 1);
    // Anything else, "</" at the top too, is an unknown tag up to '>'.
    p = std::strchr(p, '>');
    return p ? p + 1 : nullptr;
  }

  static const char* past(const char* p, const char* token) {
    p = std::strstr(p, token);
    return p ? p + std::strlen(token) : nullptr;
  }

  // Text up to the next '<'; entities may hide some.
  static const char* text(const char* p) {
    while (p && *p && *p != '<') p = *p == '&' ? past_entity(p) : p + 1;
    if (!p || !*p || !p[1]) return nullptr;
    return p;
  }

  // A quoted value after its opening quote, past the closing one.
  static const char* quoted(const char* p, char quote) {
    while (p && *p && *p != quote) p = *p == '&' ? past_entity(p) : p + 1;
    if (!p || !*p || !p[1]) return nullptr;
    return p + 1;
  }

  // After the element's '<': its name and attributes, up to "/>" or '>'.
  const char* start_tag(const char* p) {
    deepest_ = std::max(deepest_, ++depth_);
    while (p && *p) {
      if (*p == '"' || *p == '\'') {
        p = quoted(p + 1, *p);
      } else if (*p == '/' && p[1] == '>') {
        --depth_;
        return p + 2;
      } else if (*p == '>') {
        return p + 1;
      } else {
        ++p;
      }
    }
    return nullptr;
  }

  // After "<?xml": only three names take a value, quoted or not, the rest
  // is skipped a word at a time up to '>'.
  const char* declaration(const char* p) {
    while (p && *p) {
      if (*p == '>') return p + 1;
      p = skip_space(p);
      if (starts_nocase(p, "version") || starts_nocase(p, "encoding") || starts_nocase(p, "standalone")) {
        p = attribute(p);
      } else {
        while (*p && *p != '>' && !is_space(*p)) ++p;
      }
    }
    return nullptr;
  }

  const char* attribute(const char* p) const {
    while (is_alnum(*p) || *p == '_' || *p == '-' || *p == '.' || *p == ':') ++p;
    p = skip_space(p);
    if (*p != '=') return nullptr;
    p = skip_space(p + 1);
    if (*p == '"' || *p == '\'') return quoted(p + 1, *p);
    for (; *p && !is_space(*p) && *p != '/' && *p != '>'; ++p)
      if (*p == '"' || *p == '\'') return nullptr;
    return p;
  }

  const char* const text_;
  bool utf8_;    // TinyXML's reading is UTF-8 (else byte for byte)
  bool switch_;  // the first declaration makes it UTF-8
  const int bound_;
  int depth_ = 0;    // elements open at the scan
  int deepest_ = 0;  // the most open at once so far
};

}  // namespace

int xml_nesting_depth(const char* text, bool legacy, int bound) {
  if (!text) return 0;
  if (legacy) return t_nesting_scan(text, false, false, bound).run();
  if (starts(text, "\xEF\xBB\xBF")) return t_nesting_scan(text, true, false, bound).run();
  // The first declaration names the encoding: both ways it can go.
  const int byte_for_byte = t_nesting_scan(text, false, false, bound).run();
  if (byte_for_byte > bound) return byte_for_byte;
  return std::max(byte_for_byte, t_nesting_scan(text, false, true, bound).run());
}
