/*
 * Builds the main window's menu bar, one builder function for each top-level menu, and hands it to
 * the frame. No command is carried out here: an item only carries an identifier from zvr_menu_id,
 * and the frame's event table or the commands that InitGL installs on the frame react to it. An
 * identifier must therefore stay the same on both sides. Menus are made with plain new and pass to
 * their parent menu or the bar, which delete them.
 */
#include <wx/filehistory.h>
#include <wx/intl.h>
#include <wx/menu.h>

#include "app/main_frame.h"
#include "app/menu_ids.h"
#include "app/zvr_app.h"

namespace {

namespace id = zvr_menu_id;

// The whole label, tab and shortcut included, is the translation key. wxWidgets takes the text
// after the tab as the accelerator: "Load\tCTRL+L" shows "Load" and reacts to Ctrl+L, so a
// translation has to carry the tab part too or the shortcut is lost.
void add(wxMenu* menu, int item_id, const char* label) { menu->Append(item_id, wxGetTranslation(label)); }

wxMenu* build_file_menu(wxFileHistory& recent_files) {
  auto* file = new wxMenu;
  add(file, id::new_show, "New Show");
  add(file, id::load_show, "Load\tCTRL+L");
  add(file, id::save_show, "Save\tCTRL+S");
  add(file, id::save_show_as, "Save as..\tCTRL+SHIFT+S");

  auto* showfile = new wxMenu;
  add(showfile, id::load_showfile, "Load Showfile");
  add(showfile, id::edit_showfile, "Edit Showfile");
  // Reaches the same handler as "Edit Showfile": the frame's event table maps both identifiers to
  // on_edit_showfile.
  add(showfile, id::create_showfile, "Create Showfile");
  file->AppendSubMenu(showfile, wxGetTranslation("Showfile"));

  auto* recent = new wxMenu;
  // Attaching the menu lets paths added to the history later show up here; the next call fills in
  // those the frame's constructor read from the configuration. The history numbers its items from
  // 5051, so nine entries end at 5059, the range on_recent_file is bound to. The history does not
  // own the menu.
  recent_files.UseMenu(recent);
  recent_files.AddFilesToMenu(recent);
  file->AppendSubMenu(recent, wxGetTranslation("Recent files"));

  file->AppendSeparator();
  add(file, id::open_movie, "Open Movie\tCTRL+O");
  file->AppendSeparator();
  add(file, id::copy, "Copy\tCTRL+C");
  add(file, id::paste, "Paste\tCTRL+V");
  file->AppendSeparator();
  add(file, id::undo, "Undo\tCTRL+Z");
  add(file, id::redo, "Redo\tCTRL+SHIFT+Z");
  file->AppendSeparator();
  add(file, id::exit, "Exit");
  file->AppendSeparator();
  add(file, id::go_kiosk_mode, "Go Kiosk Mode");
  return file;
}

// Loading and saving are bound by InitGL, while clearing and importing go through the frame's
// event table.
wxMenu* build_set_menu() {
  auto* set = new wxMenu;
  add(set, id::load_set, "Load Set");
  add(set, id::save_set, "Save Set");
  add(set, id::save_set_as, "Save Set as..");
  add(set, id::clear_set, "Clear Set");
  add(set, id::import_set, "Import Set");
  return set;
}

wxMenu* build_preload_menu() {
  auto* preload = new wxMenu;
  add(preload, id::load_preload, "Load Preload");
  add(preload, id::save_preload, "Save Preload");
  add(preload, id::save_preload_as, "Save Preload as..");
  add(preload, id::clear_preload, "Clear Preload");
  add(preload, id::import_multiple_clips, "Import Multiple Clips");
  add(preload, id::add_preload_places, "Add preload places");
  return preload;
}

wxMenu* build_playlist_menu() {
  auto* playlist = new wxMenu;
  add(playlist, id::load_playlist, "Load Playlist");
  add(playlist, id::save_playlist, "Save Playlist");
  add(playlist, id::save_playlist_as, "Save Playlist as..");
  add(playlist, id::insert_playlist, "Insert Playlist");
  add(playlist, id::clear_playlist, "Clear Playlist");
  add(playlist, id::print_playlist, "Print Playlist");
  // Appended directly because add() has no parameter for the help text, the third argument.
  playlist->Append(id::playlist_wizard, wxGetTranslation("Wizard .."),
                   wxGetTranslation("Create Playlist from Preloads or Textfile"));
  playlist->AppendSeparator();
  add(playlist, id::define_time_warp, "Define Time Warp");
  add(playlist, id::run_time_warp, "Run Time Warp\tCTRL+t");
  add(playlist, id::stop_time_warp, "Stop Time Warp\tCTRL+SHIFT+t");
  // Must stay a checkable item with this identifier: the IO timer's query looks it up in the menu
  // bar and reads its check mark, and the close stores that mark in the configuration.
  playlist->AppendCheckItem(id::do_only_warps, wxGetTranslation("Do only warps"));
  playlist->Check(id::do_only_warps, false);
  return playlist;
}

wxMenu* build_keystone_menu() {
  auto* keystone = new wxMenu;
  add(keystone, id::reset_keystone, "Reset Keystone");
  add(keystone, id::load_keystone, "Load Keystone");
  add(keystone, id::save_keystone, "Save Keystone");
  add(keystone, id::save_keystone_as, "Save Keystone as");
  keystone->AppendCheckItem(id::show_keystone_editor, wxGetTranslation("Keystone Editor\tCTRL+SHIFT+K"));
  return keystone;
}

wxMenu* build_capture_menu() {
  auto* capture = new wxMenu;
  capture->AppendCheckItem(id::record_before_keystone, wxGetTranslation("Record before keystone"));
  capture->AppendCheckItem(id::record_fixed_frame_times, wxGetTranslation("Record in fixed frame times"));
  // Enable and Check find an item by its identifier, so they come after the items are appended.
  capture->Enable(id::record_fixed_frame_times, false);
  capture->Check(id::record_before_keystone, true);
  capture->AppendSeparator();
  add(capture, id::make_screenshot, "&Make Screenshot\tCTRL+SHIFT+P");
  return capture;
}

wxMenu* build_settings_menu() {
  auto* settings = new wxMenu;
  add(settings, id::settings_io, "&Input and Output - Keyboard, Midi, DMX\tCTRL+1");
  add(settings, id::settings_media, "&Media - Clips, Live, Virtual\tCTRL+2");
  add(settings, id::settings_shader, "&Shader - Management, Download\tCTRL+3");
  add(settings, id::settings_windows, "&Windows - Misc\tCTRL+4");
  add(settings, id::settings_stability, "&Stability - Performance\tCTRL+5");
  add(settings, id::settings_filecache, "&Filecache - Management\tCTRL+6");
  add(settings, id::javascript_console, "Open Javascript Console\tCTRL+SHIFT+J");
  settings->AppendSeparator();
  // InitGL's rescan_effects link sends this same identifier to the frame, so the handler also runs
  // without a click here.
  add(settings, id::reload_effects, "Reload Effects\tCTRL+SHIFT+R");
  add(settings, id::clear_all_caches, "Clear all caches");
  settings->AppendSeparator();
  add(settings, id::log_window, "Error and Log Window\tCTRL+SHIFT+L");
  add(settings, id::open_config_directory, "Open config.xml directory\tCTRL+SHIFT+C");
  settings->AppendSeparator();
  add(settings, id::check_for_update, "Check for update");
  add(settings, id::about, "About Zorvander");
  return settings;
}

}  // namespace

// Needs main_frame_ to exist, since its file history fills the "Recent files" submenu.
void zvrApp::create_menu_bar() {
  wxMenu* file = build_file_menu(main_frame_->file_history());
  wxMenu* set = build_set_menu();
  wxMenu* preload = build_preload_menu();
  wxMenu* playlist = build_playlist_menu();
  wxMenu* keystone = build_keystone_menu();
  // Kept as a member for later access; the bar owns the menu once it is appended, so the pointer
  // is good only as long as the bar lives.
  capture_menu_ = build_capture_menu();
  wxMenu* settings = build_settings_menu();

  auto* bar = new wxMenuBar;
  bar->Append(file, wxGetTranslation("&File"));
  bar->Append(set, wxGetTranslation("&Set"));
  bar->Append(preload, wxGetTranslation("&Preload"));
  // The mnemonic is "l" because "&Preload" already takes "P"; likewise "S&ettings" uses "e" beside
  // "&Set".
  bar->Append(playlist, wxGetTranslation("P&laylist"));
  bar->Append(keystone, wxGetTranslation("&Keystone"));
  bar->Append(capture_menu_, wxGetTranslation("&Capture"));
  bar->Append(settings, wxGetTranslation("S&ettings"));
  // The frame takes over the bar, and from here GetMenuBar() finds it for the lookups of "Do only
  // warps".
  main_frame_->SetMenuBar(bar);
}
