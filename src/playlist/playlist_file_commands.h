#pragma once
#include <functional>

class wxWindow;
class zvr_playlist;

// The menu identifiers of the Playlist menu's file commands.
struct t_playlist_file_menu_ids {
  int load_playlist;
  int save_playlist;
  int save_playlist_as;
  int insert_playlist;
  int clear_playlist;
};

// "Load Playlist": the open dialog and the load, then an undo checkpoint.
bool playlist_load_command(zvr_playlist& playlist);
// "Insert Playlist": the open dialog, then the insertion point (column and
// row counted from 1); the document goes in there. False when cancelled or
// refused.
bool playlist_insert_command(zvr_playlist& playlist);
// "Clear Playlist": every container back to the default grid, one undo step.
void playlist_clear_command(zvr_playlist& playlist);

// The insertion point's last column and row (from 1): one past the smallest
// container's columns and its first column's cues; 0 without a container.
void insertion_ranges(const zvr_playlist& playlist, int& last_column, int& last_row);
// The insertion point dialog: true on OK with the column and row (from 1 to
// the last ones). Queued modal answers stand in for it: the button, then
// column and row, held to the ranges as the spin controls hold them. False
// without a range.
bool ask_insertion_point(int& column, int& row, int last_column, int last_row);

// Binds the commands on the main window; they act on the playlist the
// function returns and do nothing while it returns none. gate: the settings
// password check of "Insert Playlist"; empty lets it through.
void install_playlist_file_commands(wxWindow& frame, const t_playlist_file_menu_ids& ids,
                                    std::function<zvr_playlist*()> playlist, std::function<bool()> gate = {});
