#pragma once
#include <functional>

#include <wx/gdicmn.h>

class wxWindow;

// The settings menu's dialog commands of the main window.
struct t_settings_menu_ids {
  int stability;
  int media;
  int windows;
  int filecache;
};

// What the commands reach above this library: the settings password gate
// (true: go on; empty passes), the swap interval set from "vsync", and the
// output window moved and sized at once.
struct t_settings_links {
  std::function<bool()> gate;
  std::function<void()> apply_vsync;
  std::function<void(wxPoint, wxSize)> move_output;
};

// Binds each command on the main window. Main thread.
void install_settings_menu_commands(wxWindow& frame, const t_settings_menu_ids& ids, t_settings_links links);
