#pragma once
#include <functional>

#include <wx/string.h>

class wxWindow;
class zvr_playlist;

struct t_periphery_menu_ids {
  int print_playlist;
  int settings_shader;
  int check_for_update;
  int about;
};

// What the commands reach of the program.
struct t_periphery_links {
  // The settings password check for the command named; empty lets every
  // command through.
  std::function<bool(const char* command)> settings_gate;
  std::function<zvr_playlist*()> playlist;
  // The effects folder, ending with a separator, and its rescan (GL current).
  std::function<wxString()> effects_folder;
  std::function<void()> rescan_effects;
};

// Binds "Print Playlist", "Shader - Management, Download", "Check for
// update" and "About Zorvander" on the frame. The update check lives with
// the bindings: destroying the frame stops and joins a running one.
void install_periphery_commands(wxWindow& frame, const t_periphery_menu_ids& ids, t_periphery_links links);
