#include "core/text_codec.h"

std::string to_bytes(const wxString& text) {
  const wxScopedCharBuffer buf = text.utf8_str();
  return std::string(buf.data(), buf.length());
}

wxString from_bytes(const std::string& bytes) {
  const wxString text = wxString::FromUTF8(bytes.data(), bytes.size());
  // Bytes that are not UTF-8 (an old Latin-1 file name) must not vanish.
  if (text.empty() && !bytes.empty()) return wxString(bytes.data(), wxConvISO8859_1, bytes.size());
  return text;
}

wxString from_bytes(const char* bytes) { return bytes ? from_bytes(std::string(bytes)) : wxString(); }
