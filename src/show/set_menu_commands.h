#pragma once

#include <functional>

class wxString;
class wxWindow;

// The menu identifiers of the Set menu's file commands.
struct t_set_menu_ids {
  int load_set;
  int save_set;
  int save_set_as;
};

// What the Set menu's commands reach in the main window.
struct t_set_menu_links {
  // Puts a file first in the recent files; Load Set hands it the set's file
  // whether or not the load succeeded.
  std::function<void(const wxString& path)> add_to_recent_files;
};

// Binds "Load Set", "Save Set" and "Save Set as.." on the main window; they
// act on g_set through its file dialogs and do nothing while there is none.
void install_set_menu_commands(wxWindow& frame, const t_set_menu_ids& ids, t_set_menu_links links = {});
