#pragma once
#include <string>
#include <wx/string.h>

// Wide strings cross to bytes and back as UTF-8 whatever the process locale.
std::string to_bytes(const wxString& text);
wxString from_bytes(const std::string& bytes);
wxString from_bytes(const char* bytes);
