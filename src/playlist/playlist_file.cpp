// The playlist file ".zvrplaylist": writing it (to a temporary file renamed
// over the target), and loading it in replace or insert mode. A load reads
// and checks the whole document first and changes the playlist only once
// the new grid stands; a load that fails on the way puts everything back.
#include <tinyxml.h>

#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "controls/text_buttons.h"
#include "core/c_locale_numbers.h"
#include "core/logging.h"
#include "core/text_codec.h"
#include "core/undoable.h"
#include "core/xml_file_reading.h"
#include "core/xml_file_writing.h"
#include "playlist/playlist.h"
#include "playlist/playlist_container.h"
#include "playlist/playlist_file_reader.h"
#include "playlist/playlist_item.h"

namespace {

// Refusals and failures of a load all go through here, so each log entry carries the same code and
// the path.
void report_load_failure(const wxString& path, const wxString& why) {
  log_error(wxString("PL003: Could not load playlist ") + path + ": " + why);
}

// Tells the playlist to refresh its cue displays.
void notify_loaded(zvr_playlistcontainer& c) {
  // A container without a parent tells nobody. With one, the parent gets the container's index and
  // the kind of change; the two middle values carry nothing.
  if (zvr_widget* parent = c.parent.get())
    parent->child_changed(static_cast<float>(c.child_index), 0.0f, 0.0f,
                          static_cast<float>(zvr_playlist::kind_cue_changed));
}

// Cells a load would leave in one container: the columns and rows it ends with.
std::size_t cells_after(const zvr_playlistcontainer* existing, const t_playlist_file_container& contents,
                        bool insert, std::size_t column, std::size_t row) {
  // The whole rectangle is counted, not just the cells in the file, because pad_grid later fills
  // short columns with empty cells.
  std::size_t columns = contents.columns.size();
  std::size_t rows = contents.longest_column();
  // For example, 2 columns of 5 cues inserted at column 3, row 10 reach 5 columns and 15 rows. In
  // an existing grid of 3 by 20 the result is 5 by 20, so 100 cells.
  if (insert) {
    columns += column;
    rows += row;
    if (existing) {
      columns = std::max(columns, existing->columns.size());
      // A negative count must become 0 before the cast, or it would wrap to a huge unsigned number
      // and refuse the load.
      rows = std::max(rows, static_cast<std::size_t>(std::max(existing->cue_count(), 0)));
    }
  }
  return columns * rows;
}

}  // namespace

// TinyXML's InsertEndChild stores a copy of the element. Each element is therefore filled
// completely before it is inserted, and the local ones may go out of scope afterwards.
void zvr_playlistcontainer::save_xml(TiXmlElement* parent) {
  if (!parent) return;
  TiXmlElement element("ZorvanderPlaylistContainerVersion2");
  for (std::size_t c = 0; c < columns.size(); ++c) {
    TiXmlElement column("PlaylistContainerCol");
    // Width 0 belongs to the row comments, so grid column c has its width at c + 1.
    column.SetAttribute("ColWidth", format_double_c(column_width(c + 1)).c_str());
    // Each slot must hold a cell here, since it is used without a check; the padding after a load
    // keeps to that.
    for (const zvr_wptr<zvr_playlistitem>& cell : columns[c]) cell->save_xml(&column);
    element.InsertEndChild(column);
  }
  for (std::size_t r = 0; r < row_comments.size(); ++r) {
    TiXmlElement comment("PlaylistContainerRowComment");
    const zvr_editabletextbutton* button = row_comments[r].get();
    // A row without a comment button still writes an element. Loading assigns comments to rows by
    // position, so leaving one out would move the later comments up a row.
    comment.SetAttribute("RowComment", button ? to_bytes(button->text).c_str() : "");
    // The comments share one width, so only the first row carries it.
    if (r == 0) comment.SetAttribute("RowCommentWidth", format_double_c(column_width(0)).c_str());
    element.InsertEndChild(comment);
  }
  parent->InsertEndChild(element);
}

bool zvr_playlist::save_file(wxFileName file) {
  const wxString path = file.GetFullPath();
  bool written = false;
  try {
    TiXmlElement root("zorvander_playlist_file");
    root.SetAttribute("ZorvanderPlaylistVersion2", initial_file_version);
    for (const std::unique_ptr<zvr_playlistcontainer>& c : containers) c->save_xml(&root);
    TiXmlDocument document;
    document.InsertEndChild(root);
    // A write can fail in two ways, by an exception or by returning false; each is logged once and
    // gives false to the caller.
    written = write_xml_replacing(document, to_bytes(path));
  } catch (const std::exception& e) {
    log_error(wxString("Could not save playlist: ") + e.what());
    return false;
  }
  if (!written) log_error(wxString("Could not save playlist: cannot write ") + path);
  return written;
}

// A negative column selects replace mode, in which the row is not used.
bool zvr_playlist::load_file(wxFileName file) { return load_file(file.GetFullPath(), -1, -1); }

bool zvr_playlist::load_file(const wxString& path, int32_t column, int32_t row) {
  bool parsed = false;
  // The document comes back even when parsing failed, because the message below takes the error
  // text and position from it.
  const std::unique_ptr<TiXmlDocument> read = zvr_read_xml_file(to_bytes(path), parsed);
  const TiXmlDocument& document = *read;
  if (!parsed) {
    report_load_failure(path, wxString::Format("%s (row %d, column %d)", document.ErrorDesc(), document.ErrorRow(),
                                               document.ErrorCol()));
    return false;
  }
  return load_xml_document(document, column, row);
}

// Column and row count from 0. A column of 0 or more inserts, with a negative row taken as 0; a
// negative column replaces the grid. The return value is also true for a document without
// containers, which leaves the grid as it is.
bool zvr_playlist::load_xml_document(const TiXmlDocument& document, int32_t column, int32_t row) {
  wxString why;
  t_playlist_file_contents contents;
  if (!read_playlist_document(document, contents, why)) {
    report_load_failure(from_bytes(document.Value()), why);
    return false;
  }
  const bool insert = column >= 0;
  const std::size_t at_column = insert ? static_cast<std::size_t>(column) : 0;
  const std::size_t at_row = insert ? static_cast<std::size_t>(std::max(row, 0)) : 0;
  if (contents.layout == t_playlist_file_layout::no_containers) {
    // Nothing to load; the playlist only starts from its beginning.
    rewind();
    return true;
  }
  // The older layout is always built from the first column of a cleared container, so it has no
  // use for an insertion point.
  if (contents.layout == t_playlist_file_layout::older && insert) {
    report_load_failure(from_bytes(document.Value()), "a file of the older layout cannot be inserted");
    return false;
  }
  std::size_t cells = 0;
  for (std::size_t i = 0; i < contents.containers.size(); ++i) {
    // A container the file has beyond the existing ones is counted as new, with nothing to merge.
    const zvr_playlistcontainer* existing = i < containers.size() ? containers[i].get() : nullptr;
    cells += cells_after(existing, contents.containers[i], insert, at_column, at_row);
  }
  // The same function sets the column count when the cells are built, so the estimate matches the
  // result: 20 cues with 3 columns count as 60 cells.
  const std::size_t older_columns = static_cast<std::size_t>(playlist_file_older_columns());
  for (const auto& cues : contents.older_containers) cells += cues.size() * older_columns;
  // The offsets need their own limits. A column without cells, inserted far to the right of a
  // container without rows, gives a product of 0 but would still enlarge the column list.
  if (cells > playlist_file_max_cells || at_column > playlist_file_max_columns || at_row > playlist_file_max_cues) {
    report_load_failure(from_bytes(document.Value()), wxString::Format("more than %zu cells", playlist_file_max_cells));
    return false;
  }

  // No checkpoint while the cells are rebuilt; the caller stores one.
  const zvr_undo_detail::restore_guard no_checkpoints;
  // The version changes before any cell is built, so both handlers at the end must put the old one
  // back.
  const int32_t previous_version = file_version;
  file_version = contents.version;
  const zvr_wptr<zvr_widget> self(static_cast<zvr_widget*>(this));
  try {
    if (!insert) {
      // The new containers are built beside the old ones, which stay until they stand.
      std::vector<std::unique_ptr<zvr_playlistcontainer>> fresh;
      const std::size_t count = contents.layout == t_playlist_file_layout::current ? contents.containers.size()
                                                                                   : contents.older_containers.size();
      for (std::size_t i = 0; i < count; ++i) {
        fresh.push_back(std::make_unique<zvr_playlistcontainer>(this));
        zvr_playlistcontainer& c = *fresh.back();
        if (contents.layout == t_playlist_file_layout::current)
          apply_playlist_file_container(c, contents.containers[i], false, 0, 0);
        else
          apply_playlist_file_older(c, contents.older_containers[i]);
        c.reset_play_state();
      }
      // Up to here a throw discards only the new containers and the old grid is still whole. The
      // rewind has to come first, while the old containers are still in the list.
      rewind();
      while (!containers.empty()) containers.pop_back();
      for (std::unique_ptr<zvr_playlistcontainer>& c : fresh) {
        containers.push_back(std::move(c));
        // The index is taken after the push, so the first container gets 0.
        containers.back()->set_parent(self, static_cast<int32_t>(containers.size()) - 1);
      }
    } else {
      // Inserting changes containers in place: a failure puts the copy back.
      const foreach_vector<zvr_playlistcontainer_state> before = create_undo_snapshot();
      // The inner handler only restores the grid and passes the exception on; the outer ones
      // restore the version and write the log entry.
      try {
        rewind();
        for (std::size_t i = 0; i < contents.containers.size(); ++i) {
          // One new container per pass is enough, as i grows by one. Each container of the file
          // goes into the one with the same index, at the same column and row.
          if (containers.size() < i + 1) add_container();
          apply_playlist_file_container(*containers[i], contents.containers[i], true, column, row);
        }
      } catch (...) {
        restore_undo_snapshot(before);
        throw;
      }
    }
  } catch (const std::exception& e) {
    file_version = previous_version;
    report_load_failure(from_bytes(document.Value()), e.what());
    return false;
  } catch (...) {
    // Exceptions of other types need the same rollback, or the failed file's version would stay
    // set.
    file_version = previous_version;
    report_load_failure(from_bytes(document.Value()), "unknown error");
    return false;
  }
  // The displays hear of the load only after every container is in place.
  for (const std::unique_ptr<zvr_playlistcontainer>& c : containers) notify_loaded(*c);
  active_container = 0;
  // The earlier rewind acted on the grid before the change; this one sets the loaded grid to its
  // start.
  rewind();
  return true;
}
