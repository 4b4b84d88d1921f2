// Media files that moved: the operator names the folder they are in now,
// and later files from the same old folder are looked for there first.
#include <wx/dirdlg.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/thread.h>

#include "core/config.h"
#include "core/modal_answers.h"
#include "core/process_state.h"
#include "core/resource_paths.h"
#include "core/singleton.h"
#include "media/globalmediacache.h"

namespace {

// A path counts as missing when it climbs above its start or names a file
// with an extension that does not exist.
bool is_missing(const wxString& path) {
  if (path.empty()) return false;
  const wxFileName file(path);
  if (!file.HasExt()) return false;
  // The depth rule is about the path's own components, so an absolute path
  // is measured from its root.
  wxString relative = path;
  relative.Replace("\\", "/");
  while (relative.StartsWith("/")) relative.Remove(0, 1);
  if (!path_stays_inside(relative)) return true;
  return !file.FileExists();
}

wxString choose_folder(const wxString& message, const wxString& start) {
  wxString chosen;
  if (zvr_modal_answers::take_file(chosen, message)) return chosen;
  wxDirDialog dialog(zvr_main_window(), message, start);
  if (dialog.ShowModal() == wxID_OK) return dialog.GetPath();
  return wxString();
}

}  // namespace

bool zvr_globalmediacache::resolve_missing_path(wxString& path) {
  if (!is_missing(path)) return false;
  if (!wxThread::IsMain()) return false;
  SingletonAccessor<zvr_config> cfg;
  if (!cfg->get_bool("/media/general/", "check_and_ask_for_alternative_path", false)) return false;

  wxFileName file(path);
  const wxString old_folder = file.GetPath(wxPATH_GET_VOLUME);
  const auto known = replacement_folders.find(old_folder);
  if (known != replacement_folders.end() &&
      wxFileName(known->second, file.GetFullName()).FileExists()) {
    file.SetPath(known->second);
    path = file.GetFullPath();
    return true;
  }

  const wxString chosen = choose_folder(_("Replacement path for") + " " + file.GetFullName(), old_folder);
  if (chosen.empty() || !wxFileName(chosen, file.GetFullName()).FileExists()) return false;
  replacement_folders[old_folder] = chosen;
  file.SetPath(chosen);
  path = file.GetFullPath();
  return true;
}
