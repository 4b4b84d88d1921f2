#pragma once
#include <string>
#include <wx/string.h>

// Wide strings cross to bytes and back as UTF-8 whatever the process locale.
// Bytes that are not valid UTF-8 (older Latin-1 names) are read as Latin-1,
// so that nothing read is lost and every text read writes back.
std::string to_bytes(const wxString& text);
// Whether the bytes are UTF-8 as RFC 3629 has it (no overlong forms, no
// surrogates, nothing past U+10FFFF).
bool is_utf8(const std::string& bytes);
wxString from_bytes(const std::string& bytes);
wxString from_bytes(const char* bytes);
