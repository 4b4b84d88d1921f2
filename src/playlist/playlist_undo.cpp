// The playlist's undo snapshots: a deep copy of every container's grid, and
// the rebuild of the playlist from one; the checkpoint behind the setting.
#include <tinyxml.h>

#include <cstddef>
#include <memory>
#include <utility>

#include "controls/spline_control.h"
#include "core/config.h"
#include "core/singleton.h"
#include "core/undoable.h"
#include "playlist/playlist.h"
#include "playlist/playlist_container.h"
#include "playlist/playlist_item.h"

namespace {

// One cell's record as a snapshot keeps it: the label in saved_comment, a
// timeline's curve as XML, and no pointer into the live grid.
zvr_playlistitem_state snapshot_record(const zvr_playlistitem& cell) {
  zvr_playlistitem_state record;
  record = static_cast<const zvr_playlistitem_state&>(cell);
  record.saved_comment = cell.text;
  record.timeline_spline_xml.Clear();
  if (cell.Type == playlistitem_timeline)
    if (zvr_splinecontrol* spline = cell.timeline_spline_control.get()) spline->save_xml(&record.timeline_spline_xml);
  // A restore runs after the live cells are gone; a pointer kept here
  // would let a rebuilt cell delete another cell's curve.
  record.timeline_spline_control.release();
  record.receiver_cache.release();
  return record;
}

zvr_playlistcontainer_state snapshot_container(const zvr_playlistcontainer& c) {
  zvr_playlistcontainer_state state;
  for (const zvr_playlistcolumn& column : c.columns) {
    foreach_vector<zvr_playlistitem_state> cells;
    cells.reserve(column.size());
    for (const zvr_wptr<zvr_playlistitem>& slot : column) cells.push_back(snapshot_record(*slot));
    state.columns.push_back(std::move(cells));
  }
  state.column_widths = c.column_widths;
  for (const zvr_wptr<zvr_editabletextbutton>& comment : c.row_comments) state.row_comments.push_back(comment->text);
  if (const zvr_playlistitem* edited = c.edited_cell.get()) state.edited_cell = {edited->column, edited->cue};
  for (const zvr_wptr<zvr_playlistitem>& selected : c.selection)
    state.selected_cells.emplace_back(selected->column, selected->cue);
  return state;
}

void rebuild_container(zvr_playlistcontainer& c, const zvr_playlistcontainer_state& state) {
  c.clear();
  c.columns.resize(state.columns.size());
  for (std::size_t j = 0; j < state.columns.size(); ++j) {
    const foreach_vector<zvr_playlistitem_state>& records = state.columns[j];
    for (std::size_t k = 0; k < records.size(); ++k) {
      auto* cell = new zvr_playlistitem(&c, static_cast<int32_t>(j), static_cast<int32_t>(k));
      c.columns[j].push_back(zvr_wptr<zvr_playlistitem>(cell));
      static_cast<zvr_playlistitem_state&>(*cell) = records[k];
      cell->text = records[k].saved_comment;
      cell->timeline_spline_control.release();
      if (cell->Type == playlistitem_timeline) {
        cell->create_timeline_spline(0.1);
        cell->load_timeline_spline(&records[k].timeline_spline_xml, 0);
      }
      cell->resolve_preload_index();
      cell->resolve_jump_amount();
      if (cell->Type != playlistitem_empty) cell->join_frame_pass();
    }
  }
  c.column_widths = state.column_widths;
  for (std::size_t r = 0; r < state.row_comments.size(); ++r) {
    c.row_comments.push_back(c.create_row_comment(static_cast<uint32_t>(r)));
    c.row_comments.back()->text = state.row_comments[r];
  }
  // The edited cell first (the editor loads it), then the selection exactly
  // as it was; positions outside the rebuilt grid are skipped.
  const zvr_wptr<zvr_playlistitem> edited = c.get_item(state.edited_cell.first, state.edited_cell.second);
  if (edited) c.show_item_properties(edited);
  c.selection.clear();
  for (const std::pair<int32_t, int32_t>& at : state.selected_cells)
    if (const zvr_wptr<zvr_playlistitem> cell = c.get_item(at.first, at.second)) c.selection.insert(cell);
}

}  // namespace

foreach_vector<zvr_playlistcontainer_state> zvr_playlist::create_undo_snapshot() {
  foreach_vector<zvr_playlistcontainer_state> snapshot;
  for (const std::unique_ptr<zvr_playlistcontainer>& c : containers) snapshot.push_back(snapshot_container(*c));
  return snapshot;
}

void zvr_playlist::restore_undo_snapshot(foreach_vector<zvr_playlistcontainer_state> snapshot) {
  // Checkpoints the rebuild would store are not wanted, whoever calls.
  const zvr_undo_detail::restore_guard no_checkpoints;
  const float scroll = vertical_scroll.getValue();
  rewind();
  while (!containers.empty()) containers.pop_back();
  for (const zvr_playlistcontainer_state& state : snapshot) {
    add_container();
    rebuild_container(*containers.back(), state);
  }
  active_container = 0;
  rewind();
  vertical_scroll.zvr_widget::setValue(scroll);
}

void zvr_playlist::store_undo_checkpoint_if_enabled(t_lockbehaviour lock) {
  bool enabled = true;
  {
    SingletonAccessor<zvr_config> cfg;
    enabled = cfg->get_bool("/windows/misc/playlistgrid", "checkbox_playlist_undo", true);
  }
  if (enabled) store_undo_checkpoint(zvr_wptr<zvr_widget>(static_cast<zvr_widget*>(this)), lock);
}
