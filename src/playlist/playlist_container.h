#pragma once
#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include <wx/string.h>

#include "controls/button.h"
#include "core/weak_pointer.h"
#include "playlist/foreach_vector.h"
#include "widgets/instance_counted.h"

class TiXmlElement;
class zvr_playlist;
class zvr_playlistitem;
class zvr_layer;
class zvr_editabletextbutton;
class zvr_glslproxy;
struct zvr_playlistitem_state;

// One column of a grid: entry q is the cell of cue q.
using zvr_playlistcolumn = foreach_vector<zvr_wptr<zvr_playlistitem>>;

// The undo copy of one container: everything that defines its grid, and no
// pointer into the live grid.
struct zvr_playlistcontainer_state {
  zvr_playlistcontainer_state();
  zvr_playlistcontainer_state(const zvr_playlistcontainer_state& other);
  zvr_playlistcontainer_state& operator=(const zvr_playlistcontainer_state& other);
  ~zvr_playlistcontainer_state();

  foreach_vector<foreach_vector<zvr_playlistitem_state>> columns;  // left to right, top to bottom
  // The serial of the cell each record of `columns` was taken from, in the same places.
  foreach_vector<foreach_vector<uint64_t>> cell_serials;
  foreach_vector<double> column_widths;                            // entry 0 the row comments
  foreach_vector<wxString> row_comments;                           // top to bottom
  foreach_vector<std::pair<int32_t, int32_t>> selected_cells;      // (column, cue), selection order
  std::pair<int32_t, int32_t> edited_cell{-33, -33};               // (-33, -33): none
};

// One grid of the playlist: columns of cells crossed by cues, a row comment
// heading every cue, a width per column, the cell the shared property editor
// shows, the multi-selection, the current cue and the cells running per
// column. Cells and comments are widgets owned by the registry; the container
// holds weak pointers only and deletes them itself when it clears the grid.
// Main thread only.
class zvr_playlistcontainer : public zvr_button, public zvr_instancecounted<zvr_playlistcontainer> {
 public:
  // Builds the grid of "cols" x "cues" under "/windows/misc/playlistgrid" (3 x 20).
  explicit zvr_playlistcontainer(zvr_playlist* owner);
  ~zvr_playlistcontainer() override;

  // The button's handling; a release on the container itself empties the multi-selection.
  void on_mouse(const t_widget_mouse_event& event) override;
  void draw() override;
  int32_t get_type_id() const override { return 25; }
  void save_xml(TiXmlElement* parent) override;
  // Row comments report as 100 + row, the shared property controls as 0..35.
  void child_changed(float child_index, float value, float extra, float kind) override;

  // Deletes every cell and comment, empties the widths and the selection, resets play state.
  void clear();
  // A fresh grid of that many columns and cues.
  void resize(uint32_t column_count, uint32_t cue_count);
  // The cell at (column, cue) of the grid; empty outside it.
  static zvr_wptr<zvr_playlistitem> get_item(const std::vector<zvr_playlistcolumn>& grid, int32_t column,
                                             int32_t cue);
  zvr_wptr<zvr_playlistitem> get_item(int32_t column, int32_t cue) const {
    return get_item(columns, column, cue);
  }
  void select_item_at(int32_t column, int32_t cue);
  // Makes the cell the edited one and loads it into the shared property editor.
  void show_item_properties(const zvr_wptr<zvr_playlistitem>& cell);
  void toggle_selection(const zvr_wptr<zvr_playlistitem>& cell);
  // The cell type the property editor shows for the selection: 0 none, 13 mixed.
  int32_t selection_common_type() const;
  // Sets one width (column -1: the row comments); throws std::out_of_range beyond the list.
  void sync_column_widths(int32_t column, double width);
  // The width of grid column k (0 the row comments, c + 1 cell column c).
  double column_width(std::size_t k) const;
  int32_t current_cue_time_ms();
  // A copy; enters an empty set for a column with none yet.
  std::set<zvr_wptr<zvr_playlistitem>> running_cells_of_column(int32_t column);
  void renumber_row_comments();
  void reset_play_state();
  zvr_wptr<zvr_editabletextbutton> create_row_comment(uint32_t row);
  // Grid shape edits from a cell's context menu (grid_editing.cpp): removed
  // cells and comments go to the registry's deferred deletion; reports
  // S017 when the last cue or column would go, S016 on any other failure.
  void insert_or_remove(int32_t column, int32_t cue, bool insert, bool row, bool whole_column);
  // Number of cues (the length of column 0).
  int32_t cue_count() const;
  int32_t column_count() const { return static_cast<int32_t>(columns.size()); }
  // ---- copy and paste of cells (playlist_clipboard.cpp) ----
  // copy_element := the selected cells, copy_origin := their smallest column and cue.
  void copy_selection();
  // The last copy, its top-left corner on the edited cell; one undo step.
  // False without an edited cell.
  bool paste_selection();
  // Empties element, then appends each cell's "PlaylistItem" (cut: and empties the cell).
  static void copy_items_to_xml(TiXmlElement& element, const std::vector<zvr_wptr<zvr_playlistitem>>& cells,
                                bool cut);
  // Each child element loads into the target's cell at its saved position
  // plus the offsets, which is then toggled in the selection; returns how
  // many landed. Positions outside the grid are skipped.
  static int32_t paste_items_from_xml(const TiXmlElement& element, zvr_playlistcontainer& target,
                                      int32_t column_offset, int32_t cue_offset);

  // The playlist's undo checkpoint (respecting the restore lock) when
  // "checkbox_playlist_undo" under "/windows/misc/playlistgrid" is set; nothing without a playlist.
  void checkpoint_if_enabled();

  // The process-wide outline shader; null until a container has drawn, and after the last has gone.
  static zvr_glslproxy* outline_shader();

  static constexpr float row_comment_grey[4] = {0.5f, 0.5f, 0.5f, 1.0f};
  static constexpr float running_cue_green[4] = {0.1f, 0.6f, 0.1f, 1.0f};
  static constexpr float current_cue_marker_grey[4] = {0.75f, 0.75f, 0.75f, 1.0f};
  static constexpr double default_row_comment_width = 4.5;
  static constexpr double default_column_width = 9.0;

  // ---- data, in declaration order ----
  zvr_playlist* const playlist;  // the owner; never changes
  std::unique_ptr<TiXmlElement> copy_element;  // "temp_xml_for_copy_paste"
  int32_t copy_origin[2] = {0, 0};              // column, cue of the last copy
  std::vector<zvr_playlistcolumn> columns;      // column-major grid
  foreach_vector<double> column_widths;         // see column_width
  foreach_vector<zvr_wptr<zvr_editabletextbutton>> row_comments;  // entry q heads cue q
  int32_t current_cue = 0;  // played by the next go; current_cue - 1 is marked; -33 none
  zvr_wptr<zvr_playlistitem> edited_cell;
  int32_t drag_offset[2] = {0, 0};  // columns, cues of a cell drag in progress
  std::set<zvr_wptr<zvr_playlistitem>> selection;  // ordered by target address
  int32_t last_played_cue = -33;
  std::map<int32_t, std::set<zvr_wptr<zvr_playlistitem>>> running_cells;  // by column
  std::set<wxString> chased_timecodes;  // row comment texts already chased

  // --- Cue playback (cue_playback.cpp) ---
  // The go command: runs the current cue in every column, winds the earlier
  // cues down and advances (go_command false: the end of a "manual, end
  // clip" came, run the cue without that check). Callers ignore the result.
  bool play_func(bool go_command);
  // Runs the current cue on behalf of a cell, once per cue until the next
  // set_current_cue; false when the cell's cue was played last.
  bool play_item_cue(zvr_playlistitem* cell);
  // Clamps into the grid, clears the play-once guard, refreshes the editor
  // and the scroll bar and tells the playlist (kind 1013).
  void set_current_cue(int32_t cue, bool scroll);
  // Cancels every pending condition and timer; timelines' receivers as at `cue`.
  void stop(int32_t cue);
  // Forgets the running cells and stops every cell.
  void stop_all_items();
  // Removes the layers of the running cells of the column.
  void clear_column(int32_t column);
  // Records (with a layer) or forgets (without) the cell among the running
  // cells of its column.
  void set_running_item(const zvr_wptr<zvr_playlistitem>& cell, const zvr_wptr<zvr_layer>& layer);
  // A cell about to leave the grid: its clip leaves the output and no
  // running record keeps it.
  void stop_leaving_cell(const zvr_wptr<zvr_playlistitem>& cell);
  // The running records filed again under their cells' present columns,
  // without the cells that are gone (after the grid changed shape).
  void refile_running_cells();
  // Pause (true) and resume (false) of running clips and auto-step waits.
  void hold_running_clips(bool hold);
  // Preload indexes, decoders and pooled textures made ready before playing.
  void prepare_play_func();
  // The first row whose comment starts with the text; -1 when none.
  int32_t find_cue_by_comment(const wxString& text) const;
  // The text the playlist shows for a cue ("-" outside the grid).
  wxString cue_title(int32_t cue) const;
  // How many textures of each size (width -> height -> count) playing needs.
  std::map<uint32_t, std::map<uint32_t, int32_t>> texture_tally() const;
  // Step 4.1 of the go: the cell's action by its type, at frame time `now`.
  void run_cell_action(zvr_playlistitem& cell, int32_t now);
  // --- end of cue playback ---

 private:
  // The shader is shared by all containers and dropped with the last one.
  static std::unique_ptr<zvr_glslproxy>& shared_outline_shader();
  // Built by the first draw of any container, when a GL context is sure to
  // be current (containers are also made where none is, for loading and tests).
  static void build_outline_shader();
  void load_cell_into_editor(zvr_playlistitem& cell);
  void draw_grid();
  void draw_selection_outline(double w0);
  // ---- grid shape edits (grid_editing.cpp); each throws std::out_of_range
  // for a position outside the grid before it changes anything ----
  void insert_cue(int32_t cue);
  void remove_cue(int32_t cue);
  void insert_column(int32_t column);
  void remove_column(int32_t column);
  void insert_cell(int32_t column, int32_t cue);
  void remove_cell(int32_t column, int32_t cue);
  // Every cell's column and cue := its place in the grid.
  void renumber_cells();
};
