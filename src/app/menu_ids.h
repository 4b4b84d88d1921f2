/*
 * Gives each menu command a distinct compile-time integer, so the code that builds a menu item and
 * the code that handles or queries it can agree on the number alone. Being inline constexpr, the
 * constants can be included from many sources without duplicate definitions and can serve as case
 * labels. Apart from exit, the values lie between 6009 and 6067, above wxWidgets' stock
 * identifiers, which end at 5999.
 */
#pragma once

// Command identifiers of the main menu bar. The main window and the main
// canvas handle them; the check items are read as settings by per-frame code.
namespace zvr_menu_id {

// File
inline constexpr int new_show = 6011;
// The numbers don't follow the order of the menu: load_show is 6017 but save_show, listed after
// it, is 6015. A test for a group must therefore name its members rather than compare against a
// range.
inline constexpr int load_show = 6017;
inline constexpr int save_show = 6015;
inline constexpr int save_show_as = 6016;
inline constexpr int load_showfile = 6061;
inline constexpr int edit_showfile = 6062;
inline constexpr int create_showfile = 6063;
inline constexpr int open_movie = 6012;
inline constexpr int copy = 6037;
inline constexpr int paste = 6038;
inline constexpr int undo = 6035;
inline constexpr int redo = 6036;
// This equals wxID_EXIT, so wxWidgets treats the item as its stock exit command; a number from the
// 6000 block would lose that.
inline constexpr int exit = 5006;  // the toolkit's exit identifier
inline constexpr int go_kiosk_mode = 6064;
// Set
inline constexpr int load_set = 6018;
inline constexpr int save_set = 6013;
inline constexpr int save_set_as = 6014;
inline constexpr int clear_set = 6019;
inline constexpr int import_set = 6020;
// Preload
inline constexpr int load_preload = 6044;
inline constexpr int save_preload = 6048;
inline constexpr int save_preload_as = 6049;
inline constexpr int clear_preload = 6045;
inline constexpr int import_multiple_clips = 6046;
inline constexpr int add_preload_places = 6047;
// Playlist
inline constexpr int load_playlist = 6050;
inline constexpr int save_playlist = 6052;
inline constexpr int save_playlist_as = 6053;
inline constexpr int insert_playlist = 6054;
inline constexpr int clear_playlist = 6055;
inline constexpr int print_playlist = 6051;
inline constexpr int playlist_wizard = 6056;
inline constexpr int define_time_warp = 6057;
inline constexpr int run_time_warp = 6058;
inline constexpr int stop_time_warp = 6059;
inline constexpr int do_only_warps = 6060;
// Keystone
inline constexpr int reset_keystone = 6034;
inline constexpr int load_keystone = 6033;
inline constexpr int save_keystone = 6031;
inline constexpr int save_keystone_as = 6032;
inline constexpr int show_keystone_editor = 6067;
// Capture
inline constexpr int record_before_keystone = 6042;
inline constexpr int record_fixed_frame_times = 6041;
inline constexpr int make_screenshot = 6043;
// Settings
inline constexpr int settings_io = 6023;
inline constexpr int settings_media = 6029;
inline constexpr int settings_shader = 6021;
inline constexpr int settings_windows = 6030;
inline constexpr int settings_stability = 6024;
inline constexpr int settings_filecache = 6025;
inline constexpr int javascript_console = 6026;
inline constexpr int reload_effects = 6009;
inline constexpr int clear_all_caches = 6010;
inline constexpr int log_window = 6027;
inline constexpr int open_config_directory = 6028;
// A new command needs a number not used in any group here, since two equal ones couldn't be told
// apart by a handler.
inline constexpr int check_for_update = 6066;
inline constexpr int about = 6022;

}  // namespace zvr_menu_id
