#pragma once

class wxWindow;

// The menu identifiers of the commands that act on the preload bank.
struct t_preload_menu_ids {
  int load_preload;
  int save_preload;
  int save_preload_as;
  int clear_preload;
  int import_multiple_clips;
  int add_preload_places;
  int playlist_wizard;
};

// Binds the Preload menu's commands and "Wizard .." on the main window; they
// act on zvr_preloadbank::instance and do nothing while there is none.
void install_preload_menu_commands(wxWindow& frame, const t_preload_menu_ids& ids);
