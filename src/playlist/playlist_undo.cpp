// The playlist's undo snapshots: a deep copy of every container's grid, and
// putting one back in place; the checkpoint behind the setting.
#include <tinyxml.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "controls/spline_control.h"
#include "core/config.h"
#include "core/singleton.h"
#include "core/undoable.h"
#include "playlist/playlist.h"
#include "playlist/playlist_container.h"
#include "playlist/playlist_item.h"
#include "widgets/undo_group.h"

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
  // A pointer kept here would let a cell made from the record delete
  // another cell's curve.
  record.timeline_spline_control.release();
  record.receiver_cache.release();
  return record;
}

zvr_playlistcontainer_state snapshot_container(const zvr_playlistcontainer& c) {
  zvr_playlistcontainer_state state;
  for (const zvr_playlistcolumn& column : c.columns) {
    foreach_vector<zvr_playlistitem_state> cells;
    foreach_vector<uint64_t> serials;
    cells.reserve(column.size());
    serials.reserve(column.size());
    for (const zvr_wptr<zvr_playlistitem>& slot : column) {
      cells.push_back(snapshot_record(*slot));
      serials.push_back(slot->serial);
    }
    state.columns.push_back(std::move(cells));
    state.cell_serials.push_back(std::move(serials));
  }
  state.column_widths = c.column_widths;
  for (const zvr_wptr<zvr_editabletextbutton>& comment : c.row_comments) state.row_comments.push_back(comment->text);
  if (const zvr_playlistitem* edited = c.edited_cell.get()) state.edited_cell = {edited->column, edited->cue};
  for (const zvr_wptr<zvr_playlistitem>& selected : c.selection)
    state.selected_cells.emplace_back(selected->column, selected->cue);
  return state;
}

// The record's curve onto the cell's own curve object; a record without one
// leaves the curve as it is.
void load_record_curve(zvr_playlistitem& cell, const zvr_playlistitem_state& record) {
  if (cell.Type != playlistitem_timeline || !record.timeline_spline_xml.FirstChildElement("SplineCurve")) return;
  if (!cell.timeline_spline_control) cell.create_timeline_spline(0.1);
  cell.timeline_spline_control->repeat_mode = cell.TimelineCurveType;
  cell.load_timeline_spline(&record.timeline_spline_xml, 0);
}

// A new cell made from the record, as a rebuilt grid makes it.
zvr_wptr<zvr_playlistitem> cell_from_record(zvr_playlistcontainer& c, std::size_t column, std::size_t cue,
                                            const zvr_playlistitem_state& record) {
  zvr_wptr<zvr_playlistitem> made(
      new zvr_playlistitem(&c, static_cast<int32_t>(column), static_cast<int32_t>(cue)));
  zvr_playlistitem& cell = *made;
  static_cast<zvr_playlistitem_state&>(cell) = record;
  cell.text = record.saved_comment;
  cell.timeline_spline_control.release();
  if (cell.Type == playlistitem_timeline) {
    cell.create_timeline_spline(0.1);
    load_record_curve(cell, record);
  }
  cell.resolve_preload_index();
  cell.resolve_jump_amount();
  return made;
}

// True when the live curve saves as the record holds it.
bool curve_unchanged(zvr_splinecontrol& live, const TiXmlElement& recorded) {
  TiXmlElement now(recorded.ValueStr());
  live.save_xml(&now);
  TiXmlPrinter a, b;
  now.Accept(&a);
  recorded.Accept(&b);
  return a.Str() == b.Str();
}

// The record's settings onto a cell that stays in the grid. What the cell is
// doing (its layer, timers, a running timeline, its curve object, the
// receiver it drives) is not part of an edit and goes on; a number pool
// draws anew only when the undone edit changed the pool itself.
void settings_from_record(zvr_playlistitem& cell, const zvr_playlistitem_state& record) {
  const bool step_paused = cell.timer_paused;
  const bool timeline_running = cell.timeline_running;
  const wxString preload_pool = cell.PreloadIndexString;
  const wxString jump_pool = cell.CondJumpAmountString;
  const wxString receiver = cell.TimelineReceiver;
  const zvr_wptr<zvr_splinecontrol> curve = cell.timeline_spline_control;
  const zvr_wptr<zvr_widget> receiver_cache = cell.receiver_cache;
  static_cast<zvr_playlistitem_state&>(cell) = record;
  cell.timer_paused = step_paused;
  cell.timeline_running = timeline_running;
  cell.timeline_spline_control = curve;
  if (cell.TimelineReceiver == receiver) cell.receiver_cache = receiver_cache;
  cell.text = record.saved_comment;
  // A curve loaded anew makes new points, each a checkpoint of its own
  // (they load as loading code does): only a curve the edit changed is.
  if (!curve || !curve_unchanged(*curve, record.timeline_spline_xml)) load_record_curve(cell, record);
  if (cell.PreloadIndexString != preload_pool) cell.resolve_preload_index();
  if (cell.CondJumpAmountString != jump_pool) cell.resolve_jump_amount();
}

// Puts the container's grid back as the state holds it, in place: a cell the
// state was taken from that is still in the grid is kept (running or not)
// and takes its recorded settings; a recorded cell that is gone is made
// anew; a cell the state does not hold leaves the grid as a removed cell
// does. The current cue and what runs stay.
void restore_container(zvr_playlistcontainer& c, const zvr_playlistcontainer_state& state) {
  std::map<uint64_t, zvr_wptr<zvr_playlistitem>> live;
  for (const zvr_playlistcolumn& column : c.columns)
    for (const zvr_wptr<zvr_playlistitem>& slot : column)
      if (slot) live.emplace(slot->serial, slot);

  std::vector<zvr_playlistcolumn> grid(state.columns.size());
  for (std::size_t j = 0; j < state.columns.size(); ++j) {
    const foreach_vector<zvr_playlistitem_state>& records = state.columns[j];
    for (std::size_t k = 0; k < records.size(); ++k) {
      const bool has_serial = j < state.cell_serials.size() && k < state.cell_serials[j].size();
      const auto kept = has_serial ? live.find(state.cell_serials[j][k]) : live.end();
      zvr_wptr<zvr_playlistitem> cell;
      if (kept != live.end()) {
        cell = kept->second;
        live.erase(kept);
        settings_from_record(*cell, records[k]);
      } else {
        cell = cell_from_record(c, j, k, records[k]);
      }
      cell->column = static_cast<int32_t>(j);
      cell->cue = static_cast<int32_t>(k);
      if (cell->Type != playlistitem_empty) cell->join_frame_pass();
      grid[j].push_back(cell);
    }
  }
  c.columns = std::move(grid);
  for (auto& entry : live) {
    c.stop_leaving_cell(entry.second);
    zvr_playlistitem* gone = entry.second.get();
    entry.second.release();
    delete gone;
  }
  c.refile_running_cells();

  while (c.row_comments.size() > state.row_comments.size()) {
    zvr_editabletextbutton* gone = c.row_comments.back().get();
    c.row_comments.pop_back();
    delete gone;
  }
  while (c.row_comments.size() < state.row_comments.size())
    c.row_comments.push_back(c.create_row_comment(static_cast<uint32_t>(c.row_comments.size())));
  for (std::size_t r = 0; r < state.row_comments.size(); ++r) c.row_comments[r]->text = state.row_comments[r];
  c.renumber_row_comments();
  c.column_widths = state.column_widths;

  // The next cue stays where it was, inside the grid as it is now.
  if (c.current_cue != -33) c.current_cue = std::min(c.current_cue, c.cue_count());
  // The edited cell first (the editor loads it), then the selection exactly
  // as it was; positions outside the grid are skipped.
  c.show_item_properties(c.get_item(state.edited_cell.first, state.edited_cell.second));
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
  // Checkpoints the restore would store are not wanted, whoever calls.
  const zvr_undo_detail::restore_guard no_checkpoints;
  // A curve loaded back makes new points, whose first checkpoints (loading
  // code stores them whatever the lock) would join the action being
  // collected and drop the steps that could be redone: they are part of
  // this restore, not an edit, so the groups stay as they were.
  struct keep_undo_groups {
    const t_undo_group collected = current_undo_group();
    const t_undo_group_queue redoable = redo_groups();
    ~keep_undo_groups() {
      current_undo_group() = collected;
      redo_groups() = redoable;
    }
  } keep_groups;
  // An undo takes back an edit, not the show: no rewind, the active
  // container and its cue stay, running cells go on. Containers the state
  // does not hold go with what their cells run.
  while (containers.size() > snapshot.size()) containers.pop_back();
  for (std::size_t i = 0; i < snapshot.size(); ++i) {
    if (i >= containers.size()) add_container();
    restore_container(*containers[i], snapshot[i]);
  }
  const int32_t last = static_cast<int32_t>(containers.size()) - 1;
  active_container = std::max(0, std::min(active_container, last));
  update_cue_displays();
}

void zvr_playlist::store_undo_checkpoint_if_enabled(t_lockbehaviour lock) {
  bool enabled = true;
  {
    SingletonAccessor<zvr_config> cfg;
    enabled = cfg->get_bool("/windows/misc/playlistgrid", "checkbox_playlist_undo", true);
  }
  if (enabled) store_undo_checkpoint(zvr_wptr<zvr_widget>(static_cast<zvr_widget*>(this)), lock);
}
