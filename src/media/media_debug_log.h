#pragma once
#include <wx/string.h>

// A debug-level record of the media code, tagged with the function's name;
// seen only when debug logging is on.
void media_log_debug(const char* function, const wxString& text);
