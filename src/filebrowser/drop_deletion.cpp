// A drop of browser entries on the lower-left panel's deletion area.
#include "filebrowser/file_browser_panel.h"

#include <filesystem>
#include <system_error>
#include <wx/intl.h>
#include <wx/log.h>
#include "core/logging.h"
#include "core/messagebox.h"
#include "core/text_codec.h"

namespace fs = std::filesystem;

namespace {

constexpr size_t k_names_shown = 12;

bool still_there(const wxString& path) {
  std::error_code ec;
  // symlink_status does not follow links, so a link whose target is gone still counts as there.
  return fs::exists(fs::symlink_status(to_bytes(path), ec));
}

// Files, links and empty folders; a folder with anything in it stays.
bool deletable(const wxString& path) {
  std::error_code ec;
  const fs::file_status st = fs::symlink_status(to_bytes(path), ec);
  if (ec || !fs::exists(st)) return false;
  // A link to a folder is not a directory here, so it can be deleted whatever its target holds.
  if (!fs::is_directory(st)) return true;
  // A folder that cannot be listed counts as not empty and is kept.
  return fs::is_empty(to_bytes(path), ec) && !ec;
}

// For 14 paths this gives 12 names and then "... and 2 more".
wxString names_of(const std::vector<wxString>& paths) {
  wxString text;
  for (size_t i = 0; i < paths.size() && i < k_names_shown; ++i) {
    const int slash = paths[i].Find('/', true);
    text << "\n" << (slash == wxNOT_FOUND ? paths[i] : paths[i].substr(static_cast<size_t>(slash) + 1));
  }
  if (paths.size() > k_names_shown)
    text << "\n" << wxString::Format(wxGetTranslation("... and %zu more"), paths.size() - k_names_shown);
  return text;
}

bool ask_yes(const wxString& message) {
  zvr_messagebox box(nullptr, message, wxGetTranslation("Delete files"), wxYES_NO);
  return box.ShowModal() == wxID_YES;
}

}  // namespace

// Asks once before the trash and a second time before deleting for good. Between the two it looks
// at the disk to see what the trash left behind, so a partial success needs no report from
// move_to_trash.
void zvr_filebrowserpanel::delete_dropped(const std::set<wxString>& dragged) {
  std::vector<wxString> doomed;
  size_t kept_folders = 0;
  for (const wxString& path : dragged) {
    // A path that has vanished since the drag falls in neither group and is passed over.
    if (deletable(path))
      doomed.push_back(path);
    else if (still_there(path))
      ++kept_folders;
  }
  if (doomed.empty()) {
    reload();
    return;
  }
  wxString question = wxGetTranslation("Delete these files?") + "\n" + names_of(doomed);
  if (kept_folders > 0) question << "\n\n" << wxGetTranslation("Folders that are not empty are kept.");
  if (!ask_yes(question)) return;

  // With no handler set every path stays, and the second question covers them all.
  if (move_to_trash) move_to_trash(doomed);
  std::vector<wxString> left;
  for (const wxString& path : doomed)
    if (still_there(path)) left.push_back(path);
  if (!left.empty()) {
    log_info_text(wxString::Format("ME050: file browser: no trash took %zu of the dropped files", left.size()));
    const wxString again = wxGetTranslation("There is no trash for these files. Delete them for good?") + "\n" + names_of(left);
    if (ask_yes(again)) {
      wxLogNull quiet;
      for (const wxString& path : left) {
        std::error_code ec;
        // Removes a folder only while it is empty, so one filled since the check above stays and
        // is logged as ME051.
        fs::remove(to_bytes(path), ec);
        if (ec) log_error(wxString::Format("ME051: file browser: cannot delete %s: ", path) + wxString::FromUTF8(ec.message().c_str()));
      }
    }
  }
  // Reached after a No to the second question too, since the trash may have taken some of the
  // files by then.
  reload();
}
