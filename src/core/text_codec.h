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
// A file-system path's bytes read with the toolkit's file-name conversion,
// so that fn_str() (and every toolkit file call) gives the same bytes back
// whatever they are: a name that is no UTF-8 still names its file.
wxString path_from_bytes(const std::string& bytes);
