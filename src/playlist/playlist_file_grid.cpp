// Putting a checked playlist document into containers: the columns and
// cells of the current layout, and the fixed three columns of the older one.
#include <tinyxml.h>

#include <algorithm>
#include <cstddef>

#include "controls/text_buttons.h"
#include "core/config.h"
#include "core/singleton.h"
#include "playlist/playlist_container.h"
#include "playlist/playlist_file_reader.h"
#include "playlist/playlist_item.h"

namespace {

// A cell that the grid drops: its clip leaves the output, and no selection
// or running record may keep it, as those sets are ordered by the address it
// is about to lose.
void discard_cell(zvr_playlistcontainer& c, zvr_wptr<zvr_playlistitem>& slot) {
  zvr_playlistitem* old = slot.get();
  if (!old) return;
  c.selection.erase(slot);
  c.stop_leaving_cell(slot);
  slot.release();
  delete old;
}

void pad_grid(zvr_playlistcontainer& c, std::size_t rows) {
  for (std::size_t j = 0; j < c.columns.size(); ++j) {
    zvr_playlistcolumn& column = c.columns[j];
    if (column.size() < rows) column.resize(rows);
    for (std::size_t q = 0; q < column.size(); ++q)
      if (!column[q])
        column[q] = zvr_wptr<zvr_playlistitem>(
            new zvr_playlistitem(&c, static_cast<int32_t>(j), static_cast<int32_t>(q)));
  }
}

// Every row below rows gets a comment; rows that had none in the list
// (an insertion below the old last row) would otherwise stay empty.
void fill_row_comments(zvr_playlistcontainer& c, std::size_t rows) {
  if (c.row_comments.size() < rows) c.row_comments.resize(rows);
  for (std::size_t r = 0; r < c.row_comments.size(); ++r)
    if (!c.row_comments[r]) c.row_comments[r] = c.create_row_comment(static_cast<uint32_t>(r));
}

}  // namespace

void apply_playlist_file_container(zvr_playlistcontainer& c, const t_playlist_file_container& contents, bool insert,
                                   int32_t column, int32_t cue) {
  std::size_t j = insert ? static_cast<std::size_t>(std::max(column, 0)) : 0;
  const std::size_t k = insert ? static_cast<std::size_t>(std::max(cue, 0)) : 0;
  if (!insert) c.clear();
  std::size_t rows = c.columns.empty() ? 0 : c.columns[0].size();
  for (const t_playlist_file_column& col : contents.columns) {
    if (c.columns.size() < j + 1) c.columns.resize(j + 1);
    if (col.has_width) c.sync_column_widths(static_cast<int32_t>(j), col.width);
    for (std::size_t n = 0; n < col.cells.size(); ++n) {
      const std::size_t l = k + n;
      zvr_playlistcolumn& target = c.columns[j];
      if (target.size() < l + 1) target.resize(l + 1);
      auto* cell = new zvr_playlistitem(&c, static_cast<int32_t>(j), static_cast<int32_t>(l));
      zvr_wptr<zvr_playlistitem> made(cell);
      cell->load(col.cells[n], 0);
      discard_cell(c, target[l]);
      target[l] = made;
    }
    rows = std::max(rows, k + col.cells.size());
    ++j;
  }
  pad_grid(c, rows);

  // Comments that exist keep their text; new ones take the file's.
  std::size_t r = k;
  for (const t_playlist_file_comment& comment : contents.comments) {
    if (r >= rows) break;
    if (c.row_comments.size() < r + 1) c.row_comments.resize(r + 1);
    if (!c.row_comments[r]) {
      c.row_comments[r] = c.create_row_comment(static_cast<uint32_t>(r));
      c.row_comments[r]->text = comment.text;
      if (!insert && comment.has_width) c.sync_column_widths(-1, comment.width);
    }
    ++r;
  }
  fill_row_comments(c, rows);
}

int32_t playlist_file_older_columns() {
  int32_t n = 3;
  {
    SingletonAccessor<zvr_config> cfg;
    n = std::max(cfg->get_int("/windows/misc/playlistgrid", "cols", 3), 3);
  }
  return std::min(n, static_cast<int32_t>(playlist_file_max_columns));
}

void apply_playlist_file_older(zvr_playlistcontainer& c, const std::vector<t_playlist_file_cue>& cues) {
  c.clear();
  const int32_t n = playlist_file_older_columns();
  c.columns.resize(static_cast<std::size_t>(n));
  for (std::size_t i = 0; i < cues.size(); ++i) {
    const t_playlist_file_cue& cue = cues[i];
    const int32_t q = static_cast<int32_t>(i);
    zvr_playlistitem* cells[3];
    for (int32_t j = 0; j < 3; ++j) {
      cells[j] = new zvr_playlistitem(&c, j, q);
      c.columns[static_cast<std::size_t>(j)].push_back(zvr_wptr<zvr_playlistitem>(cells[j]));
    }
    if (!cue.keystone_file.empty() && cue.keystone_file.Contains("zvrkeystone")) {
      cells[1]->set_type(playlistitem_load_keystone);
      cells[1]->KeystoneFilename = cue.keystone_file;
    }
    if (!cue.io_command.empty()) {
      cells[2]->set_type(playlistitem_io_command);
      cells[2]->IOCommand = cue.io_command;
    }
    zvr_playlistitem& trigger = *cells[0];
    trigger.set_type(playlistitem_trigger);
    trigger.ClearOnEnd = true;
    trigger.ClipPlayMode = cue.play_mode;
    trigger.FadeInTime = cue.fade_in;
    trigger.FadeOutTime = cue.fade_out;
    trigger.PreloadIndex = cue.preload_number;
    trigger.ClipTriggerMode = "default";
    if (cue.crossfade != 0) trigger.ClipTriggerMode = "auto";
    if (cue.crossfade_manual != 0) trigger.ClipTriggerMode = "manual";
    c.row_comments.push_back(c.create_row_comment(static_cast<uint32_t>(i)));
    c.row_comments.back()->text = cue.title;
    for (int32_t j = 3; j < n; ++j)
      c.columns[static_cast<std::size_t>(j)].push_back(zvr_wptr<zvr_playlistitem>(new zvr_playlistitem(&c, j, q)));
  }
}
