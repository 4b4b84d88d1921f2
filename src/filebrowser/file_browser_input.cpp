// The browser panel's input: notifications of its entries, clicks, wheel,
// keys and the small commands entries and keys share.
#include "filebrowser/file_browser_panel.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <wx/intl.h>
#include <wx/menu.h>
#include "core/context_menu.h"
#include "core/process_state.h"
#include "core/text_codec.h"
#include "filebrowser/file_browser_entry.h"
#include "filebrowser/file_name_parts.h"
#include "filebrowser/filebrowser_links.h"
#include "widgets/key_event.h"
#include "widgets/value_ramp.h"
#include "widgets/widget_registry.h"

namespace {

// Turns entry notifications, wheel turns and keys into folder changes, selections and clipboard
// commands. Entries report through child_changed, which maps child ids to the path field,
// shortcuts and rows; a press or release there also registers the panel for the wheel and key
// events that reach the two receive methods, and forget_receivers ends this. Mouse and keys share
// select_path, change_directory and the cursor. The cursor counts the parent row as 0, so cursor i
// stands for listing[i - 1].
bool folder_exists(const wxString& path) {
  std::error_code ec;
  return !path.empty() && std::filesystem::is_directory(to_bytes(path), ec);
}

bool file_exists(const wxString& path) {
  std::error_code ec;
  return !path.empty() && std::filesystem::is_regular_file(to_bytes(path), ec);
}

}  // namespace

t_filebrowser_links& filebrowser_links() {
  static t_filebrowser_links links;
  return links;
}

void zvr_filebrowserpanel::forget_receivers() {
  zvr_mutual_exclusive_eventreceiver<wxMouseEvent>::mutual_receiver_unregister();
  zvr_mutual_exclusive_eventreceiver<zvr_wxkeyevent>::mutual_receiver_unregister();
}

void zvr_filebrowserpanel::child_changed(float child_index_value, float value, float extra, float kind_value) {
  zvr_panel::child_changed(child_index_value, value, extra, kind_value);
  const int kind = static_cast<int>(kind_value);
  const int id = static_cast<int>(child_index_value);
  if (kind == 0 || kind == 1 || kind == -2) {
    zvr_mutual_exclusive_eventreceiver<wxMouseEvent>::mutual_receiver_register_for_receiving();
    zvr_mutual_exclusive_eventreceiver<zvr_wxkeyevent>::mutual_receiver_register_for_receiving();
  }
  if (id == k_reload_id && kind == 1) {
    change_directory(path_field.text);
  } else if (id == k_parent_row_id && kind == 2) {
    go_up();
  } else if (id == k_path_field_id && kind == 13) {
    // Ids map straight to indexes, which works only while the shortcuts are numbered without gaps;
    // remove_shortcut renumbers them for this.
    change_directory(path_field.text);
  } else if (id >= k_first_shortcut_id && id < k_first_shortcut_id + static_cast<int>(shortcuts.size())) {
    const zvr_filebrowseritem* s = shortcuts[static_cast<size_t>(id - k_first_shortcut_id)].get();
    // The empty path of the root shortcut is turned into "/" here, because change_directory takes
    // an empty path as the home folder.
    if (kind == 2 && s && !file_exists(s->entry_path)) change_directory(s->entry_path.empty() ? wxString("/") : s->entry_path);
  } else if (id >= k_first_row_id && id < k_first_row_id + static_cast<int>(rows.size())) {
    const int k = id - k_first_row_id;
    const zvr_filebrowseritem* row = rows[static_cast<size_t>(k)].get();
    if (!row) return;
    if (kind == 2) {
      wxString candidate = path_field.text;
      // Avoids a doubled slash: "/" and "b" give "/b", while "/a" and "b" give "/a/b".
      if (!candidate.empty() && candidate.Last() != '/') candidate += "/";
      candidate += row->label;
      if (folder_exists(candidate)) {
        change_directory(candidate);
      } else if (split_file_name(candidate).has_ext && split_file_name(candidate).ext == "zvr") {
        if (const auto& load = filebrowser_links().load_showfile) load(candidate);
      }
    } else if (kind == 1) {
      const bool over_other = g_widgetregistry && g_widgetregistry->drop_target;
      // A release over another widget from a selected row leaves the selection whole, since the
      // entry's drop_on reads it right after this call. In other cases the selection follows the
      // row.
      if (!(over_other && selection.count(row->entry_path))) select_path(row->entry_path);
      // With first_row 10 and k 3 the cursor becomes 13, which is listing[12]. Setting the anchor
      // too makes a later shift and arrow extend from here.
      cursor = cursor_anchor = first_row + k;
    }
  }
}

void zvr_filebrowserpanel::select_path(const wxString& path) {
  select_path(path, alt_held && alt_held(), shift_held && shift_held());
}

void zvr_filebrowserpanel::select_path(const wxString& path, bool alt, bool shift) {
  if (alt) {
    // erase returns 0 when the path was not selected, so this toggles it.
    if (!selection.erase(path)) selection.insert(path);
  } else if (shift) {
    selection.clear();
    const auto from = std::find(listing.begin(), listing.end(), selection_anchor);
    const auto to = std::find(listing.begin(), listing.end(), path);
    // Both ends must be listed; the range never reaches past the listing's end.
    if (!selection_anchor.empty() && from != listing.end() && to != listing.end()) {
      // The anchor may lie below the clicked path, hence min and max; hi + 1 because the end of an
      // insert range is exclusive. In a, b, c, d with anchor d, a click on b selects b, c and d.
      const auto lo = std::min(from, to), hi = std::max(from, to);
      selection.insert(lo, hi + 1);
    }
  } else {
    selection = {path};
  }
  // Moves after a range selection too, so the next range starts from the path chosen last.
  selection_anchor = path;
}

void zvr_filebrowserpanel::go_up() {
  const wxString& here = path_field.text;
  // Text without a slash has no folder above it; the empty path leads to the home folder.
  if (here.Find('/') == wxNOT_FOUND) {
    change_directory(wxString());
  } else if (folder_exists(here)) {
    change_directory(parent_folder(here));
  }
}

void zvr_filebrowserpanel::reload() { change_directory(path_field.text); }

void zvr_filebrowserpanel::copy_selection(zvr_filebrowseritem* entry) {
  // The keys pass a null entry and take the selection as it stands; a menu on an unselected row
  // selects that row first.
  if (entry && !selection.count(entry->entry_path)) select_path(entry->entry_path);
  clipboard = selection;
  files.paste_copies = true;
}

void zvr_filebrowserpanel::cut_selection(zvr_filebrowseritem* entry) {
  if (entry && !selection.count(entry->entry_path)) select_path(entry->entry_path);
  clipboard = selection;
  files.paste_copies = false;
}

void zvr_filebrowserpanel::paste_into_entry(zvr_filebrowseritem& entry) { files.paste_files(entry.entry_path); }

std::unique_ptr<wxMenu> zvr_filebrowserpanel::make_context_menu() const {
  auto menu = std::make_unique<wxMenu>();
  // These ids overlap those of the entry menu, where 5999 is Copy and 6000 is Cut. They stay apart
  // because each menu is shown with its own handler.
  menu->Append(5999, wxGetTranslation("Paste"));
  menu->Enable(5999, !clipboard.empty());
  menu->Append(6000, wxGetTranslation("Create Directory"));
  return menu;
}

void zvr_filebrowserpanel::on_menu(wxCommandEvent& event) {
  if (event.GetId() == 5999)
    files.paste_files(wxString());
  else if (event.GetId() == 6000)
    files.create_directory();
}

void zvr_filebrowserpanel::on_mouse(const t_widget_mouse_event& event) {
  zvr_widget::on_mouse(event);
  if (event.kind == 7) {
    const std::unique_ptr<wxMenu> menu = make_context_menu();
    popup_context_menu(this, menu.get());
  } else if (event.kind == 5) {
    // A press elsewhere: the panel lets go of the wheel and keys, and
    // closes when asked to and the pointer has left it.
    forget_receivers();
    if (auto_close_toggle.getValue() > 0.5f && get_hover_time() == 0) close();
  }
}

int32_t zvr_filebrowserpanel::receive(wxMouseEvent& event) {
  const int rotation = event.GetWheelRotation();
  if (rotation != 0 && get_hover_time() != 0 && is_open()) {
    const float v = scrollbar.getValue();
    // Only the sign of the rotation counts, so each event moves by 0.1. The value 1 is the top of
    // the list, and the clamp turns 0.95 + 0.1 into 1.
    scroll_to(std::clamp(rotation > 0 ? v + 0.1f : v - 0.1f, 0.0f, 1.0f));
  }
  return 0;
}

int32_t zvr_filebrowserpanel::receive(zvr_wxkeyevent& event) {
  if (!is_open() || event.kind != 2) return 0;
  const bool alt = event.AltDown();
  const bool shift = event.ShiftDown();
  const int n = static_cast<int>(listing.size());
  switch (event.GetKeyCode()) {
    case WXK_BACK:
      go_up();
      break;
    case WXK_RETURN: {
      // The cursor covers the whole listing, the rows only the part from first_row on. A cursor
      // scrolled out of that part opens nothing.
      const int index = cursor - first_row;
      if (index >= 0 && index < static_cast<int>(rows.size())) {
        const zvr_filebrowseritem* row = rows[static_cast<size_t>(index)].get();
        if (row && row->is_directory) change_directory(row->entry_path);
      }
      break;
    }
    case WXK_ESCAPE:
      close();
      break;
    case WXK_SPACE:
      if (cursor >= 1 && cursor <= n) select_path(listing[static_cast<size_t>(cursor - 1)], alt, shift);
      break;
    case 'a':
      if (alt) selection = std::set<wxString>(listing.begin(), listing.end());
      break;
    case 'c':
      if (alt) copy_selection(nullptr);
      break;
    case 'v':
      // The current folder may itself be on the clipboard; pasting it here would put it into
      // itself.
      if (alt && !clipboard.empty() && !clipboard.count(path_field.text)) files.paste_files(path_field.text);
      break;
    case 'x':
      if (alt) cut_selection(nullptr);
      break;
    case WXK_UP:
      // move_cursor takes extend before keep_selection, so shift extends the range and alt moves
      // the cursor without touching the selection.
      move_cursor(true, shift, alt);
      break;
    case WXK_DOWN:
      move_cursor(false, shift, alt);
      break;
    default:
      break;
  }
  return 0;
}
