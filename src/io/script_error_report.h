#pragma once
// The text the console shows for a script error.
#include <cstdint>

#include <wx/string.h>

// "Javascript error in (name) Line n:\nmessage" (cut to 1023 bytes rather
// than overrun), "\n", the source line and "\n" (when there is one), then an 80-character marker line
// with "^" under the column (0: none) and "\n".
wxString format_script_error(const wxString& script_name, uint32_t line, const wxString& message,
                             const wxString& source_line, uint32_t column);

// Shows the console with the report and hands the keyboard focus back to
// the main window.
void show_script_error(const wxString& report);
