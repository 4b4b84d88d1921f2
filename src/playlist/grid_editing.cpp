// Editing the shape of a container's grid from a cell's context menu:
// inserting and removing cells, cues and columns, keeping the grid
// rectangular and the row comments with their rows.
#include <cstddef>
#include <exception>
#include <stdexcept>

#include "controls/text_buttons.h"
#include "core/logging.h"
#include "playlist/playlist_container.h"
#include "playlist/playlist_item.h"
#include "widgets/widget_registry.h"

namespace {

// The widget leaves the grid now and is deleted at the start of the next
// frame's widget pass: a menu command of the cell itself may be running.
template <class W>
void queue_for_deletion(const zvr_wptr<W>& w) {
  if (!w) throw std::runtime_error("Null pointer");
  if (g_widgetregistry) g_widgetregistry->delete_later(zvr_wptr<zvr_widget>(static_cast<zvr_widget*>(w.get())));
}

// A cell leaves the grid stopped: nothing else could take its clip off the output later.
void queue_for_deletion(zvr_playlistcontainer& owner, const zvr_wptr<zvr_playlistitem>& cell) {
  owner.stop_leaving_cell(cell);
  queue_for_deletion(cell);
}

zvr_wptr<zvr_playlistitem> new_cell(zvr_playlistcontainer* owner) {
  return zvr_wptr<zvr_playlistitem>(new zvr_playlistitem(owner, 0, 0));
}

std::ptrdiff_t at(int32_t index) { return static_cast<std::ptrdiff_t>(index); }

// A position that may be the end of a list (insertion) or must be inside it.
void check_position(int32_t index, std::size_t size, bool end_allowed) {
  const std::size_t limit = end_allowed ? size : (size == 0 ? 0 : size - 1);
  if (index < 0 || static_cast<std::size_t>(index) > limit || (!end_allowed && size == 0))
    throw std::out_of_range("grid position");
}

}  // namespace

void zvr_playlistcontainer::insert_or_remove(int32_t column, int32_t cue, bool insert, bool row, bool whole_column) {
  const bool column_edit = whole_column && !row;
  if (!insert && ((column_edit && columns.size() == 1) || (row && !columns.empty() && columns[0].size() == 1))) {
    log_error("S017: Cannot create empty playlist");
    return;
  }
  selection.clear();
  try {
    checkpoint_if_enabled();
    if (row)
      insert ? insert_cue(cue) : remove_cue(cue);
    else if (whole_column)
      insert ? insert_column(column) : remove_column(column);
    else
      insert ? insert_cell(column, cue) : remove_cell(column, cue);
    renumber_cells();
    checkpoint_if_enabled();
  } catch (const std::exception&) {
    log_error("S016: Cannot change playlist");
  }
}

void zvr_playlistcontainer::renumber_cells() {
  for (std::size_t c = 0; c < columns.size(); ++c) {
    for (std::size_t q = 0; q < columns[c].size(); ++q) {
      zvr_playlistitem& cell = *columns[c][q];
      cell.column = static_cast<int32_t>(c);
      cell.cue = static_cast<int32_t>(q);
    }
  }
  // Columns to the right of a removed one moved left: so do their records.
  refile_running_cells();
}

void zvr_playlistcontainer::insert_cue(int32_t cue) {
  for (const zvr_playlistcolumn& col : columns) check_position(cue, col.size(), true);
  check_position(cue, row_comments.size(), true);
  for (zvr_playlistcolumn& col : columns) col.insert(col.begin() + at(cue), new_cell(this));
  zvr_wptr<zvr_editabletextbutton> comment = create_row_comment(static_cast<uint32_t>(cue));
  // A cue inserted after the row commented 4 is commented 4.1.
  if (cue > 0) comment->text = row_comments.at(static_cast<std::size_t>(cue - 1))->text + ".1";
  row_comments.insert(row_comments.begin() + at(cue), comment);
  renumber_row_comments();
}

void zvr_playlistcontainer::remove_cue(int32_t cue) {
  for (const zvr_playlistcolumn& col : columns) check_position(cue, col.size(), false);
  check_position(cue, row_comments.size(), false);
  for (zvr_playlistcolumn& col : columns) {
    queue_for_deletion(*this, col[static_cast<std::size_t>(cue)]);
    col.erase(col.begin() + at(cue));
  }
  queue_for_deletion(row_comments[static_cast<std::size_t>(cue)]);
  row_comments.erase(row_comments.begin() + at(cue));
  renumber_row_comments();
}

void zvr_playlistcontainer::insert_column(int32_t column) {
  check_position(column, columns.size(), true);
  const std::size_t cues = columns.empty() ? 0 : columns[0].size();
  zvr_playlistcolumn fresh;
  for (std::size_t q = 0; q < cues; ++q) fresh.push_back(new_cell(this));
  // The widths stay with their places: the new column takes the clicked one's.
  columns.insert(columns.begin() + at(column), std::move(fresh));
}

void zvr_playlistcontainer::remove_column(int32_t column) {
  check_position(column, columns.size(), false);
  for (const zvr_wptr<zvr_playlistitem>& cell : columns[static_cast<std::size_t>(column)])
    queue_for_deletion(*this, cell);
  columns.erase(columns.begin() + at(column));
}

void zvr_playlistcontainer::insert_cell(int32_t column, int32_t cue) {
  check_position(column, columns.size(), false);
  check_position(cue, columns[static_cast<std::size_t>(column)].size(), true);
  if (column == 0) check_position(cue, row_comments.size(), true);
  for (std::size_t c = 0; c < columns.size(); ++c) {
    zvr_playlistcolumn& col = columns[c];
    if (static_cast<int32_t>(c) == column)
      col.insert(col.begin() + at(cue), new_cell(this));
    else
      col.push_back(new_cell(this));
  }
  if (column == 0) {
    // The comments move with the first column.
    row_comments.insert(row_comments.begin() + at(cue), create_row_comment(static_cast<uint32_t>(cue)));
  } else {
    // The grid grows by a row at the bottom, numbered as the new cue count.
    row_comments.push_back(create_row_comment(static_cast<uint32_t>(cue_count() - 1)));
  }
  // The row of the new cell continues the row above (at the top, itself: 1.1).
  const std::size_t from = cue > 0 ? static_cast<std::size_t>(cue - 1) : 0;
  row_comments.at(static_cast<std::size_t>(cue))->text = row_comments.at(from)->text + ".1";
  renumber_row_comments();
}

void zvr_playlistcontainer::remove_cell(int32_t column, int32_t cue) {
  check_position(column, columns.size(), false);
  zvr_playlistcolumn& col = columns[static_cast<std::size_t>(column)];
  check_position(cue, col.size(), false);
  queue_for_deletion(*this, col[static_cast<std::size_t>(cue)]);
  col.erase(col.begin() + at(cue));
  col.push_back(new_cell(this));
}
