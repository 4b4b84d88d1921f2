#pragma once
#include <vector>
#include <wx/string.h>

// Moves the paths to the desktop's trash with "gio trash"; false when there
// is no such tool or it failed (the caller sees which paths are still there).
bool move_to_desktop_trash(const std::vector<wxString>& paths);
