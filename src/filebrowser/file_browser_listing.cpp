// What the browser panel lists: folders, rows, shortcuts and the keyboard cursor.
#include "filebrowser/file_browser_panel.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <wx/utils.h>
#include "core/process_state.h"
#include "core/text_codec.h"
#include "filebrowser/file_browser_entry.h"
#include "filebrowser/file_info_store.h"
#include "widgets/value_ramp.h"
#include "widgets/widget_registry.h"

namespace {

// Keeps the panel's listing, its entry widgets and the keyboard cursor. change_directory clears
// the old state and starts the reader; take_listing moves what has been read into the listing and
// can be called again as more arrives. Subfolders stay ahead of files, with listed_folders as the
// border between them. Cursor positions count the parent row as 0 and so lie one above the
// listing's indexes. Entry widgets go to the registry's delete_later instead of being deleted on
// the spot.
bool folder_exists(const wxString& path) {
  std::error_code ec;
  return !path.empty() && std::filesystem::is_directory(to_bytes(path), ec);
}

// The folder above; "/" for one directly under the root and for the root.
wxString folder_above(const wxString& path) {
  const int slash = path.Find('/', true);
  // "/a/b" gives "/a"; "/a" has its slash at 0 and a path without one gives -1, and both end at
  // "/".
  if (slash <= 0) return "/";
  return path.substr(0, static_cast<size_t>(slash));
}

void discard(std::vector<zvr_wptr<zvr_filebrowseritem>>& entries) {
  while (!entries.empty()) {
    zvr_wptr<zvr_widget> entry(entries.back().get());
    if (g_widgetregistry && entry) g_widgetregistry->delete_later(entry);
    entries.pop_back();
  }
}

}  // namespace

void zvr_filebrowserpanel::scroll_to(float target) {
  const double now = static_cast<double>(frame_time_ms.load());
  const double v = scrollbar.getValue();
  scrollbar.get_value_ramp().set(3, now, v, v, 100.0, std::clamp(static_cast<double>(target), 0.0, 1.0));
}

void zvr_filebrowserpanel::change_directory(const wxString& requested) {
  // Stored under the path still in the field, so this must come before the field changes. A
  // scrollbar at 0.75 stores 0.25, and coming back scrolls to 1 - 0.25 = 0.75.
  remembered_scroll_[path_field.text] = 1.0f - scrollbar.getValue();
  // Has to be a copy: reload passes path_field.text itself, which is written further down.
  wxString path = requested.empty() ? wxGetHomeDir() : requested;
  const auto known = remembered_scroll_.find(path);
  const float depth = known == remembered_scroll_.end() ? 0.0f : std::clamp(known->second, 0.0f, 1.0f);
  scroll_to(1.0f - depth);
  files.get_fileinfo(zvr_fileinfo_store::k_clear_request);
  selection_anchor.clear();
  selection.clear();
  listing.clear();
  listed_folders = 0;
  first_row = 0;
  cursor = 0;
  // A missing folder leaves an empty list, while the path field and the parent row keep their
  // values. Without the stop, a later take_listing could add entries of the former folder.
  if (!folder_exists(path)) {
    reader_.stop();
    return;
  }
  if (path.length() > 1 && path.Last() == '/') path.RemoveLast();
  path_field.text = path;
  files.path_field = path;
  if (!rows.empty() && rows[0]) rows[0]->set_path(folder_above(path), true);
  reader_.start(path);
  take_listing();
  rows_dirty = true;
  rows_reset_ = true;
}

void zvr_filebrowserpanel::take_listing() {
  std::vector<wxString> folders, found_files;
  if (!reader_.take(folders, found_files)) return;
  const int shown_end = first_row + std::max(0, visible_row_count());
  // Subfolders stand before the files: they go in at the end of the folders.
  if (!folders.empty()) {
    const size_t at = listed_folders;
    listing.insert(listing.begin() + static_cast<std::ptrdiff_t>(at), folders.begin(), folders.end());
    listed_folders += folders.size();
    const int moved = static_cast<int>(folders.size());
    // Keeps the cursor on its entry. With 3 folders listed and 2 more arriving, a cursor at 5 (a
    // file, listing[4]) moves to 7, while one at 3 (the last folder) stays. A negative anchor is
    // never moved.
    if (cursor > static_cast<int>(at)) cursor += moved;
    if (cursor_anchor > static_cast<int>(at)) cursor_anchor += moved;
    if (static_cast<int>(at) < shown_end) rows_dirty = true;
  }
  if (!found_files.empty()) {
    // Tested before the insert, while the size is still the place of the first new file; rows need
    // refilling only if that place is in view.
    if (static_cast<int>(listing.size()) < shown_end) rows_dirty = true;
    listing.insert(listing.end(), found_files.begin(), found_files.end());
  }
}

bool zvr_filebrowserpanel::listing_complete() const { return reader_.done(); }

void zvr_filebrowserpanel::reset_rows(bool create_parent_row) {
  discard(rows);
  discard(shortcuts);
  if (!create_parent_row) return;
  zvr_widgetregistry_active_widget_restorer keep_capture;
  auto* parent_row = new zvr_filebrowseritem(false);
  rows.emplace_back(parent_row);
  parent_row->set_parent(zvr_wptr<zvr_widget>(this), k_parent_row_id);
}

void zvr_filebrowserpanel::add_shortcut(const wxString& path) {
  for (const zvr_wptr<zvr_filebrowseritem>& s : shortcuts)
    if (s && s->entry_path == path) return;
  if (shortcuts.size() >= k_max_shortcuts) return;
  zvr_widgetregistry_active_widget_restorer keep_capture;
  auto* entry = new zvr_filebrowseritem(true);
  shortcuts.emplace_back(entry);
  // The id follows from the size after the append, so the first shortcut gets k_first_shortcut_id
  // itself.
  entry->set_parent(zvr_wptr<zvr_widget>(this), k_first_shortcut_id + static_cast<int>(shortcuts.size()) - 1);
  entry->set_path(path, false);
}

void zvr_filebrowserpanel::remove_shortcut(const wxString& path) {
  for (size_t i = 0; i < shortcuts.size(); ++i) {
    if (!shortcuts[i] || shortcuts[i]->entry_path != path) continue;
    zvr_wptr<zvr_widget> entry(shortcuts[i].get());
    if (g_widgetregistry) g_widgetregistry->delete_later(entry);
    shortcuts.erase(shortcuts.begin() + static_cast<std::ptrdiff_t>(i));
    break;
  }
  // Closes the gap in the ids, as child_changed uses id minus k_first_shortcut_id as the index
  // into this list.
  for (size_t i = 0; i < shortcuts.size(); ++i)
    if (shortcuts[i]) shortcuts[i]->set_parent(zvr_wptr<zvr_widget>(this), k_first_shortcut_id + static_cast<int>(i));
}

void zvr_filebrowserpanel::move_cursor(bool up, bool extend, bool keep_selection) {
  const int n = static_cast<int>(listing.size());
  // A negative anchor means that no range is open; the first extending step then starts one at the
  // present cursor.
  if (!extend)
    cursor_anchor = -33;
  else if (cursor_anchor < 0)
    cursor_anchor = cursor;
  cursor = std::clamp(cursor + (up ? -1 : 1), 0, n);

  const int r = visible_row_count();
  if (r <= n && n + 1 - r > 0) {
    const int f = first_listed(scrollbar.getValue());
    // Scrolls only when the cursor leaves the rows in view. With 100 entries and 20 visible rows,
    // cursor 42 gives 40 / 81, about 0.49, and so a scrollbar target of about 0.51.
    if (cursor < f + 1 || cursor > f + r - 1)
      scroll_to(1.0f - std::clamp(static_cast<float>(cursor - 2) / static_cast<float>(n + 1 - r), 0.0f, 1.0f));
  }

  if (extend) {
    selection.clear();
    // Turns cursor positions into listing indexes: anchor 3 and cursor 5 select listing[2] to
    // listing[4]. A range that reaches the parent row has lo at -1 and selects nothing.
    const int lo = std::min(cursor, cursor_anchor) - 1, hi = std::max(cursor, cursor_anchor) - 1;
    if (lo >= 0 && hi < n)
      for (int i = lo; i <= hi; ++i) selection.insert(listing[static_cast<size_t>(i)]);
  } else if (!keep_selection) {
    selection.clear();
    if (cursor >= 1) selection.insert(listing[static_cast<size_t>(cursor - 1)]);
  }
}

int zvr_filebrowserpanel::visible_row_count() const {
  const float h = zvr_filebrowseritem::row_height(detail_level());
  const float height = box.y2 - box.y1;
  // The shortcuts and four more lines take a quarter unit each. Height 10 with 4 shortcuts leaves
  // 8 units: 32 rows at level 0, 14 at level 1, 8 at level 2. A very low panel gives a negative
  // count, which take_listing raises to 0.
  return static_cast<int>((height - static_cast<float>(shortcuts.size() + 4) * 0.25f) / (0.25f * h));
}
