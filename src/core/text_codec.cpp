#include "core/text_codec.h"

std::string to_bytes(const wxString& text) {
  const wxScopedCharBuffer buf = text.utf8_str();
  return std::string(buf.data(), buf.length());
}

wxString from_bytes(const std::string& bytes) { return wxString::FromUTF8(bytes.data(), bytes.size()); }

wxString from_bytes(const char* bytes) { return bytes ? wxString::FromUTF8(bytes) : wxString(); }
