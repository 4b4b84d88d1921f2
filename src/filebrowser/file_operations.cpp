#include <filesystem>
#include <system_error>
#include <vector>
#include <wx/filefn.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/textdlg.h>
#include "core/messagebox.h"
#include "core/modal_answers.h"
#include "core/text_codec.h"
#include "filebrowser/file_browser.h"
#include "filebrowser/file_name_parts.h"

namespace fs = std::filesystem;

namespace {

bool path_exists(const wxString& path) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(to_bytes(path), ec));
}

bool folder_exists(const wxString& path) {
  std::error_code ec;
  return !path.empty() && fs::is_directory(to_bytes(path), ec);
}

bool file_exists(const wxString& path) {
  std::error_code ec;
  const fs::file_status st = fs::symlink_status(to_bytes(path), ec);
  return fs::exists(st) && !fs::is_directory(st);
}

// A folder holding at least one entry, hidden ones included.
bool non_empty_folder(const wxString& path) {
  std::error_code ec;
  return folder_exists(path) && !fs::is_empty(to_bytes(path), ec) && !ec;
}

wxString join(const wxString& folder, const wxString& name) {
  if (!folder.empty() && folder.Last() == '/') return folder + name;
  return folder + "/" + name;
}

// The dot and the extension, or nothing for a name without one.
wxString dotted_ext(const t_file_name_parts& parts) { return parts.has_ext ? "." + parts.ext : wxString(); }

// A name typed for one folder entry: no separator, not empty, not a step.
bool plain_name(const wxString& name) {
  return !name.empty() && name != "." && name != ".." && name.Find('/') == wxNOT_FOUND;
}

// Moves without ever replacing what is there.
bool move_no_replace(const wxString& source, const wxString& target) {
  if (path_exists(target)) return false;
  wxLogNull quiet;  // failures show in the listing, not in a log box
  return wxRenameFile(source, target, false);
}

int ask(const wxString& message, long style) {
  zvr_messagebox box(nullptr, message, "Delete files", style);
  return box.ShowModal();
}

// OK and the text typed, or false on Cancel; a queued answer stands in for
// the operator.
bool ask_text(const wxString& message, const wxString& caption, const wxString& preset, wxString& entered) {
  int result = wxID_CANCEL;
  if (zvr_modal_answers::take_result(result, wxID_CANCEL, caption + ": " + message)) {
    // A queued answer carries the typed text as its file answer.
    if (result == wxID_OK && !zvr_modal_answers::take_file(entered)) entered = preset;
    return result == wxID_OK;
  }
  wxTextEntryDialog dialog(nullptr, message, caption, preset, wxOK | wxCANCEL | wxCENTRE);
  result = dialog.ShowModal();
  entered = dialog.GetValue();
  return result == wxID_OK;
}

// The counter of a rename template.
struct t_rename_template {
  wxString prefix, suffix;
  bool counted = false;
  unsigned long long start = 0;
  size_t width = 0;  // leading zeros up to this many digits

  wxString name(unsigned long long index) const {
    if (!counted) return prefix + suffix;
    wxString number = wxString::Format("%llu", start + index);
    while (number.length() < width) number = "0" + number;
    return prefix + number + suffix;
  }
};

// The run of characters that `in_run` accepts ending at the last of them.
bool last_run(const wxString& text, bool (*in_run)(wxUniChar), size_t& first, size_t& last) {
  for (size_t i = text.length(); i-- > 0;) {
    if (!in_run(text[i])) continue;
    last = i;
    first = i;
    while (first > 0 && in_run(text[first - 1])) --first;
    return true;
  }
  return false;
}

bool is_hash(wxUniChar c) { return c == '#'; }
bool is_digit(wxUniChar c) { return c >= '0' && c <= '9'; }

t_rename_template read_template(const wxString& typed, bool several) {
  t_rename_template t;
  size_t first = 0, last = 0;
  if (last_run(typed, is_hash, first, last)) {
    t.prefix = typed.substr(0, first);
    t.suffix = typed.substr(last + 1);
    t.counted = true;
  } else if (last_run(typed, is_digit, first, last)) {
    t.prefix = typed.substr(0, first);
    t.suffix = typed.substr(last + 1);
    t.counted = true;
    t.width = last - first + 1;
    // A run too long for a number starts at 0 and keeps its width.
    if (!typed.substr(first, t.width).ToULongLong(&t.start)) t.start = 0;
  } else {
    t.prefix = typed;
    t.counted = several;
  }
  return t;
}

}  // namespace

void move_path_into_directory(const wxString& source, const wxString& folder) {
  if (!folder_exists(folder)) return;
  move_no_replace(source, join(folder, split_file_name(source).full_name));
}

void zvr_filebrowser::paste_files(const wxString& target) {
  const wxString folder = folder_exists(target) ? target : path_field;
  for (const wxString& source : clipboard) {
    const t_file_name_parts parts = split_file_name(source);
    wxString destination = join(folder, parts.full_name);
    for (unsigned long long k = 0; path_exists(destination); ++k) {
      const wxString count = k > 0 ? wxString::Format("%llu", k) : wxString();
      destination = join(folder, parts.name + wxGetTranslation("(Copy)") + count + dotted_ext(parts));
    }
    if (paste_copies) {
      if (file_exists(source)) {  // folders are not copied
        wxLogNull quiet;
        wxCopyFile(source, destination, false);
      }
    } else {
      move_no_replace(source, destination);
    }
  }
  clipboard.clear();
  change_directory(path_field);
}

void zvr_filebrowser::delete_files(const wxString& entry_path) {
  if (!selection.count(entry_path)) select_path(entry_path);
  delete_selection();
}

void zvr_filebrowser::delete_selection() {
  bool any_non_empty = false, any_deletable = false;
  for (const wxString& path : selection) (non_empty_folder(path) ? any_non_empty : any_deletable) = true;
  if (any_non_empty) ask(wxGetTranslation("Cannot delete non-empty directories"), wxOK);
  if (any_deletable && ask(wxGetTranslation("Delete selected files and directories?"), wxYES_NO) == wxID_YES)
    remove_selected();
}

void zvr_filebrowser::remove_selected() {
  {
    wxLogNull quiet;
    for (const wxString& path : selection) {
      if (file_exists(path)) {
        wxRemoveFile(path);
      } else if (folder_exists(path) && !non_empty_folder(path)) {
        wxRmdir(path);
      }
    }
  }
  change_directory(path_field);
}

void zvr_filebrowser::rename_files(const wxString& entry_path) {
  if (!selection.count(entry_path)) select_path(entry_path);
  const bool folder = folder_exists(entry_path);
  const bool several = selection.size() > 1;
  wxString message = folder ? "Enter new directory name" : "Enter new file name";
  if (!folder && several) message = "Enter name template for multi-rename\n\nName_000.ext -> Name_000.ext, Name_001.ext ..";
  const wxString caption = folder ? "Rename Directory" : "Rename File";
  wxString typed;
  if (!ask_text(wxGetTranslation(message), wxGetTranslation(caption), split_file_name(entry_path).name, typed)) return;

  const int dot = typed.Find('.', true);
  if (dot > 0) typed = typed.substr(0, static_cast<size_t>(dot));  // each file keeps its own extension
  const t_rename_template name_template = read_template(typed, several);
  unsigned long long index = 0;
  for (const wxString& source : std::vector<wxString>(selection.begin(), selection.end())) {
    const wxString name = name_template.name(index++);
    // A typed separator or an empty name would move the file elsewhere or hide it.
    if (!plain_name(name)) continue;
    move_no_replace(source, join(path_field, name + dotted_ext(split_file_name(source))));
  }
  change_directory(path_field);
}

void zvr_filebrowser::create_directory() {
  wxString typed;
  if (!ask_text(wxGetTranslation("Create Directory"), wxGetTranslation("Enter name for new directory"),
                wxGetTranslation("New directory"), typed))
    return;
  if (plain_name(typed)) {
    wxLogNull quiet;
    wxMkdir(join(path_field, typed), 0777);
  }
  change_directory(path_field);
}
