#pragma once

class wxWindow;

// The menu identifiers of the Set menu's file commands.
struct t_set_menu_ids {
  int load_set;
  int save_set;
  int save_set_as;
};

// Binds "Load Set", "Save Set" and "Save Set as.." on the main window; they
// act on g_set through its file dialogs and do nothing while there is none.
void install_set_menu_commands(wxWindow& frame, const t_set_menu_ids& ids);
