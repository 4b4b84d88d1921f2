#pragma once
#include <wx/string.h>

// Opens the path with the desktop's default application ("xdg-open", started
// without a shell and not awaited). Failures of the tool are ignored.
void shell_open(const wxString& path);

// When "power_management" under "/stability/" is on, sets the X screen
// saver's idle time: "xset s 600" to restore, "xset s 0" to switch it off.
// Waits for the tool; a missing tool or a failure is ignored.
void set_screensaver_idle(bool restore);
