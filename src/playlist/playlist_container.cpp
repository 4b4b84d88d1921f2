// The playlist container: construction, clearing, grid building, widths and
// the small queries of the other playlist units.
#include "playlist/playlist_container.h"

#include <stdexcept>

#include <tinyxml.h>

#include "gl/glsl_proxy.h"
#include "controls/text_buttons.h"
#include "core/config.h"
#include "core/singleton.h"
#include "core/undoable.h"
#include "playlist/cue_comment_button.h"
#include "playlist/playlist.h"
#include "playlist/playlist_item.h"

zvr_playlistcontainer_state::zvr_playlistcontainer_state() = default;
zvr_playlistcontainer_state::zvr_playlistcontainer_state(const zvr_playlistcontainer_state&) = default;
zvr_playlistcontainer_state& zvr_playlistcontainer_state::operator=(const zvr_playlistcontainer_state&) =
    default;
zvr_playlistcontainer_state::~zvr_playlistcontainer_state() = default;

zvr_playlistcontainer::zvr_playlistcontainer(zvr_playlist* owner)
    : playlist(owner), copy_element(std::make_unique<TiXmlElement>("temp_xml_for_copy_paste")) {
  zvr_widget::value = 0.0;
  set_highlight_enabled(false);
  clear();
  int32_t cols = 3, cues = 20;
  {
    SingletonAccessor<zvr_config> cfg;
    cols = cfg->get_int("/windows/misc/playlistgrid", "cols", 3);
    cues = cfg->get_int("/windows/misc/playlistgrid", "cues", 20);
  }
  // A negative setting would become a huge unsigned grid.
  resize(static_cast<uint32_t>(std::max(0, cols)), static_cast<uint32_t>(std::max(0, cues)));
}

zvr_playlistcontainer::~zvr_playlistcontainer() {
  {
    // A container on its way out is no state worth an undo step, and the
    // playlist deleting it may be half through its own list.
    zvr_undo_detail::restore_guard no_checkpoint;
    clear();
  }
  // The base counter still counts this instance: the last container drops the shader.
  if (alive_count() == 1) shared_outline_shader().reset();
}

void zvr_playlistcontainer::on_mouse(const t_widget_mouse_event& event) {
  zvr_button::on_mouse(event);
  if (event.kind == 1) selection.clear();
}

// save_xml writes the container's element of the playlist file (playlist_file.cpp).

void zvr_playlistcontainer::child_changed(float child_index, float value, float extra, float kind) {
  const int32_t k = static_cast<int32_t>(child_index) - 100;
  const int32_t how = static_cast<int32_t>(kind);
  if (k >= 0 && k < static_cast<int32_t>(row_comments.size())) {
    if (how == 13) {
      checkpoint_if_enabled();
    } else if (how == 1) {
      set_current_cue(k, false);
      stop(current_cue);
    }
    return;
  }
  // A property control: the edit applies to every selected cell. The set is
  // copied first, as a cell's reaction may change the selection.
  const std::set<zvr_wptr<zvr_playlistitem>> cells = selection;
  for (const zvr_wptr<zvr_playlistitem>& cell : cells)
    if (zvr_playlistitem* c = cell.get()) c->child_changed(child_index, value, extra, kind);
  if (how == 13 || how == 19) checkpoint_if_enabled();
}

void zvr_playlistcontainer::clear() {
  // Stopped while they are still there: a cell deleted first leaves its clip on the output.
  stop_all_items();
  for (zvr_playlistcolumn& column : columns) {
    for (zvr_wptr<zvr_playlistitem>& cell : column) {
      zvr_playlistitem* c = cell.get();
      cell.release();
      delete c;
    }
  }
  columns.clear();
  column_widths.clear();
  for (zvr_wptr<zvr_editabletextbutton>& comment : row_comments) {
    zvr_editabletextbutton* c = comment.get();
    comment.release();
    delete c;
  }
  row_comments.clear();
  edited_cell.release();
  selection.clear();
  reset_play_state();
}

void zvr_playlistcontainer::resize(uint32_t column_count, uint32_t cue_count) {
  clear();
  columns.resize(column_count);
  for (uint32_t c = 0; c < column_count; ++c) {
    for (uint32_t q = 0; q < cue_count; ++q)
      columns[c].push_back(
          zvr_wptr<zvr_playlistitem>(new zvr_playlistitem(this, static_cast<int32_t>(c), static_cast<int32_t>(q))));
  }
  for (uint32_t q = 0; q < cue_count; ++q) row_comments.push_back(create_row_comment(q));
  reset_play_state();
}

zvr_wptr<zvr_playlistitem> zvr_playlistcontainer::get_item(const std::vector<zvr_playlistcolumn>& grid,
                                                           int32_t column, int32_t cue) {
  if (grid.empty() || grid[0].empty()) return {};
  if (column < 0 || column >= static_cast<int32_t>(grid.size())) return {};
  if (cue < 0 || cue >= static_cast<int32_t>(grid[0].size())) return {};
  // The grid is kept rectangular; a short column still yields nothing rather than reading past it.
  const zvr_playlistcolumn& col = grid[static_cast<std::size_t>(column)];
  if (static_cast<std::size_t>(cue) >= col.size()) return {};
  return col[static_cast<std::size_t>(cue)];
}

int32_t zvr_playlistcontainer::cue_count() const {
  return columns.empty() ? 0 : static_cast<int32_t>(columns[0].size());
}

void zvr_playlistcontainer::sync_column_widths(int32_t column, double width) {
  const std::size_t wanted = columns.size() + 1;
  if (column_widths.size() != wanted) {
    column_widths.resize(wanted, default_column_width);
    column_widths[0] = default_row_comment_width;
  }
  // Column -1 is the comment column; anything beyond the list is a range error.
  column_widths.at(static_cast<std::size_t>(static_cast<int64_t>(column) + 1)) = width;
}

double zvr_playlistcontainer::column_width(std::size_t k) const {
  if (k < column_widths.size()) return column_widths[k];
  return k == 0 ? default_row_comment_width : default_column_width;
}

int32_t zvr_playlistcontainer::current_cue_time_ms() {
  if (current_cue > 0) {
    for (int32_t c = 0; c < column_count(); ++c) {
      const zvr_wptr<zvr_playlistitem> cell = get_item(c, current_cue - 1);
      if (cell) return cell->clip_time_ms();
    }
    return 0;
  }
  for (const auto& entry : running_cells) {
    const std::set<zvr_wptr<zvr_playlistitem>> cells = running_cells_of_column(entry.first);
    if (cells.empty()) continue;
    const zvr_wptr<zvr_playlistitem>& first = *cells.begin();
    if (first) return first->clip_time_ms();
    // A running cell that is gone: the record is stale as a whole.
    running_cells.clear();
    return 0;
  }
  return 0;
}

std::set<zvr_wptr<zvr_playlistitem>> zvr_playlistcontainer::running_cells_of_column(int32_t column) {
  return running_cells[column];
}

void zvr_playlistcontainer::renumber_row_comments() {
  const zvr_wptr<zvr_widget> self(static_cast<zvr_widget*>(this));
  for (std::size_t q = 0; q < row_comments.size(); ++q)
    row_comments[q]->set_parent(self, 100 + static_cast<int32_t>(q));
}

void zvr_playlistcontainer::reset_play_state() {
  show_item_properties(zvr_wptr<zvr_playlistitem>());
  chased_timecodes.clear();
  stop_all_items();
  last_played_cue = -33;
  current_cue = (!columns.empty() && columns[0].size() >= 2) ? 0 : -33;
}

zvr_wptr<zvr_editabletextbutton> zvr_playlistcontainer::create_row_comment(uint32_t row) {
  zvr_wptr<zvr_editabletextbutton> comment(new zvr_playlistcuecomment(this));
  comment->text = wxString::Format("%u", row + 1);
  comment->set_parent(zvr_wptr<zvr_widget>(static_cast<zvr_widget*>(this)), 100 + static_cast<int32_t>(row));
  return comment;
}

void zvr_playlistcontainer::checkpoint_if_enabled() {
  if (!playlist) return;
  bool enabled = true;
  {
    SingletonAccessor<zvr_config> cfg;
    enabled = cfg->get_bool("/windows/misc/playlistgrid", "checkbox_playlist_undo", true);
  }
  if (enabled)
    playlist->store_undo_checkpoint(zvr_wptr<zvr_widget>(static_cast<zvr_widget*>(playlist)), respect_lock);
}
