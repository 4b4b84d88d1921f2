#include "core/text_codec.h"

#include <cstdint>

std::string to_bytes(const wxString& text) {
  // The toolkit keeps a string's narrow form in the string itself, so two
  // threads converting one shared string would both write it: convert a copy,
  // which starts without that cache.
  const wxString copy(text);
  const wxScopedCharBuffer buf = copy.utf8_str();
  return std::string(buf.data(), buf.length());
}

bool is_utf8(const std::string& bytes) {
  const std::size_t n = bytes.size();
  for (std::size_t i = 0; i < n;) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    if (lead < 0x80) {
      ++i;
      continue;
    }
    std::size_t length = 0;
    uint32_t code = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
      code = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      code = lead & 0x0Fu;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      code = lead & 0x07u;
    } else {
      return false;
    }
    if (n - i < length) return false;
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(bytes[i + k]);
      if ((next & 0xC0u) != 0x80u) return false;
      code = code << 6 | (next & 0x3Fu);
    }
    if ((length == 3 && code < 0x800) || (length == 4 && (code < 0x10000 || code > 0x10FFFF)) ||
        (code >= 0xD800 && code <= 0xDFFF))
      return false;
    i += length;
  }
  return true;
}

wxString from_bytes(const std::string& bytes) {
  // The toolkit's own UTF-8 reading takes some bytes that are none, into
  // texts it then cannot write back.
  if (is_utf8(bytes)) return wxString::FromUTF8(bytes.data(), bytes.size());
  // Bytes that are not UTF-8 (an old Latin-1 file name) must not vanish.
  return wxString(bytes.data(), wxConvISO8859_1, bytes.size());
}

wxString path_from_bytes(const std::string& bytes) {
  const wxString path(bytes.data(), *wxConvFileName, bytes.size());
  // A conversion that cannot read them (no file-name encoding set up yet) keeps the text.
  if (path.empty() && !bytes.empty()) return from_bytes(bytes);
  return path;
}

wxString from_bytes(const char* bytes) { return bytes ? from_bytes(std::string(bytes)) : wxString(); }
