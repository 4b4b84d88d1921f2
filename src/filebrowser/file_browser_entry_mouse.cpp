// A browser entry's mouse: notifications to the panel, drops onto other
// widgets, moves into a folder and the context menu.
#include "filebrowser/file_browser_entry.h"

#include <filesystem>
#include <memory>
#include <system_error>
#include <wx/intl.h>
#include <wx/menu.h>
#include <wx/textdlg.h>
#include <wx/utils.h>
#include "core/context_menu.h"
#include "core/desktop_tools.h"
#include "core/messagebox.h"
#include "core/modal_answers.h"
#include "core/text_codec.h"
#include "filebrowser/file_browser_panel.h"
#include "widgets/widget_registry.h"

namespace {

// Turns mouse events on an entry into panel notifications, drops and menu commands. on_mouse
// records at the press what the drag carries, tells the parent, and only then opens the context
// menu or, on release, passes the drop target to drop_on. That order matters, because the panel
// updates its selection in child_changed and drop_on reads it. A drop on the deletion area uses
// the set from the press, other drops the panel's selection. Menu commands come back through
// on_menu to run_command.
bool folder_exists(const wxString& path) {
  std::error_code ec;
  return !path.empty() && std::filesystem::is_directory(to_bytes(path), ec);
}

bool file_exists(const wxString& path) {
  std::error_code ec;
  return !path.empty() && std::filesystem::is_regular_file(to_bytes(path), ec);
}

// Type ids of the widgets that take dropped paths through drop_files:
// layer manager, show editor, preload clip and button, playlist cell,
// preload bank, browser row and shortcut, clip.
bool takes_files(int32_t type) {
  // 53 and 54 are this class's own k_row_type and k_shortcut_type. A shortcut is offered the paths
  // too, but its drop_files returns without moving them.
  switch (type) {
    case 4: case 9: case 13: case 14: case 26: case 41: case 53: case 54: case 58:
      return true;
    default:
      return false;
  }
}

constexpr int32_t k_deletion_area_type = 3;

}  // namespace

void zvr_filebrowseritem::on_mouse(const t_widget_mouse_event& event) {
  zvr_widget::on_mouse(event);
  zvr_filebrowserpanel* panel = zvr_filebrowserpanel::instance;
  // What a drag from here carries, fixed at the press: a row in the
  // selection carries the selection, another row itself alone.
  if (event.kind == 0) {
    dragged.clear();
    if (panel && !shortcut && !is_parent && !entry_path.empty())
      dragged = panel->selection.count(entry_path) ? panel->selection : std::set<wxString>{entry_path};
  }
  // The parent's handler runs arbitrary panel code during the notification, so the entry is
  // checked through this pointer before its members are used again.
  const zvr_wptr<zvr_filebrowseritem> self(this);
  if (zvr_widget* p = parent.get())
    p->child_changed(static_cast<float>(child_index), getValue(), 0.0f, static_cast<float>(event.kind));
  if (!self) return;
  if (event.kind == 7) {
    show_context_menu();
  } else if (event.kind == 1) {
    zvr_widget* target = g_widgetregistry ? g_widgetregistry->drop_target.get() : nullptr;
    if (target && target != this) drop_on(*target);
  }
}

void zvr_filebrowseritem::drop_on(zvr_widget& target) {
  zvr_filebrowserpanel* panel = zvr_filebrowserpanel::instance;
  if (!panel) return;
  const int32_t type = target.get_type_id();
  if (type == k_deletion_area_type) {
    // Only what this press dragged, and never from a shortcut or the parent row.
    const std::set<wxString> doomed = dragged;
    // The set handed over is a copy, so it survives a set_path on this row, which clears
    // `dragged`.
    panel->delete_dropped(doomed);
    return;
  }
  // A shortcut or the parent row carries nothing into the show.
  if (shortcut || is_parent) return;
  // A release on an unselected row has already made the panel select it in child_changed, so this
  // holds that row too. It is copied because a drop on a browser row reloads the panel, and
  // change_directory clears the selection.
  const std::set<wxString> copy = panel->selection;
  if (copy.empty() || !takes_files(type)) return;
  target.drop_files(copy);
}

bool zvr_filebrowseritem::drop_files(const std::set<wxString>& files) {
  if (shortcut || !folder_exists(entry_path)) return true;
  const wxString question = wxGetTranslation("Do you want to move these items?");
  zvr_messagebox box(nullptr, question, question, wxYES_NO);
  if (box.ShowModal() != wxID_YES) return true;
  // A folder that is among the dropped paths cannot be moved into itself, so the whole drop is
  // given up, not just that path.
  if (files.count(entry_path)) return true;
  const wxString folder = entry_path;  // the reload below gives this row another path
  for (const wxString& path : files) move_path_into_directory(path, folder);
  if (zvr_filebrowserpanel* panel = zvr_filebrowserpanel::instance) panel->reload();
  return true;
}

std::unique_ptr<wxMenu> zvr_filebrowseritem::make_context_menu() const {
  const zvr_filebrowserpanel* panel = zvr_filebrowserpanel::instance;
  auto menu = std::make_unique<wxMenu>();
  if (!panel) return menu;
  if (shortcut) {
    if (!entry_path.empty()) menu->Append(6007, wxGetTranslation("Edit Path"));
    // Offered from two shortcuts up, so this menu cannot remove the last one.
    if (panel->shortcuts.size() >= 2) menu->Append(6003, wxGetTranslation("Remove"));
    // AppendSubMenu hands the submenu to its parent menu, which deletes it; it must not be deleted
    // here.
    auto* add = new wxMenu;
    add->Append(6008, wxGetTranslation("Home"), wxGetTranslation("Add home directory to shortcuts"));
    menu->AppendSubMenu(add, wxGetTranslation("Add Shortcut"), wxGetTranslation("Add Shortcut"));
  } else {
    menu->Append(6000, wxGetTranslation("Cut"));
    menu->Append(5999, wxGetTranslation("Copy"));
    menu->Append(6001, wxGetTranslation("Paste"));
    // Keeps a folder from being pasted into itself: with "/a/b" on the clipboard, Paste is grey on
    // the folder "/a/b" and active on "/a/c". A regular file stays a valid place even when it is
    // on the clipboard.
    menu->Enable(6001, !panel->clipboard.empty() && (file_exists(entry_path) || !panel->clipboard.count(entry_path)));
    menu->AppendSeparator();
    menu->Append(6002, wxGetTranslation("Rename"));
    menu->Append(6003, wxGetTranslation("Delete"));
    if (folder_exists(entry_path)) {
      menu->AppendSeparator();
      menu->Append(6005, wxGetTranslation("Add to shortcuts"));
      menu->Append(6006, wxGetTranslation("Open in Finder"));
    }
  }
  return menu;
}

void zvr_filebrowseritem::show_context_menu() {
  const std::unique_ptr<wxMenu> menu = make_context_menu();
  popup_context_menu(this, menu.get());
}

void zvr_filebrowseritem::on_menu(wxCommandEvent& event) { run_command(event.GetId()); }

void zvr_filebrowseritem::run_command(int id) {
  zvr_filebrowserpanel* panel = zvr_filebrowserpanel::instance;
  if (!panel) return;
  const zvr_wptr<zvr_filebrowseritem> self(this);  // held for the call
  switch (id) {
    case 5999:
      panel->copy_selection(this);
      break;
    case 6000:
      panel->cut_selection(this);
      break;
    case 6001:
      panel->paste_into_entry(*this);
      break;
    case 6002:
      panel->files.rename_files(entry_path);
      break;
    case 6003:
      if (shortcut) {
        // remove_shortcut queues this very entry for deletion, so it gets a copy of the path
        // rather than the entry's own member.
        const wxString path = entry_path;
        panel->remove_shortcut(path);
      } else {
        // A menu opened on a row outside the selection first selects that row, as copy_selection
        // and cut_selection also do.
        if (!panel->selection.count(entry_path)) panel->select_path(entry_path);
        panel->files.delete_files(entry_path);
      }
      break;
    case 6005:
      panel->add_shortcut(entry_path);
      break;
    case 6006:
      if (!shortcut && folder_exists(entry_path)) shell_open(entry_path);
      break;
    case 6007: {
      int result = wxID_CANCEL;
      wxString typed = entry_path;
      // An answer supplied here replaces the dialog, which is then not shown. `typed` starts as
      // the present path and is used only on OK.
      if (zvr_modal_answers::take_result(result, wxID_CANCEL, wxGetTranslation("Edit path for shortcut"))) {
        if (result == wxID_OK) zvr_modal_answers::take_file(typed);
      } else {
        wxTextEntryDialog dialog(nullptr, wxGetTranslation("Edit Path"), wxGetTranslation("Edit path for shortcut"),
                                 entry_path, wxOK | wxCANCEL | wxCENTRE);
        result = dialog.ShowModal();
        typed = dialog.GetValue();
      }
      // set_path also renews the label and the folder flag. Empty text is accepted: the shortcut
      // becomes "This Mac" and opens "/".
      if (result == wxID_OK) set_path(typed, false);
      break;
    }
    case 6008:
      panel->add_shortcut(wxGetHomeDir());
      break;
    default:
      break;
  }
}
