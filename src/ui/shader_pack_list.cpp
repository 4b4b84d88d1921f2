/*
 * Keeps a pack's state in its file name, where a leading "_" means inactive, and in a mark file
 * beside a download not yet activated. The dialog lists and toggles names through these functions,
 * and apply_pack_names carries the toggles out as renames. The download side uses the byte-string
 * functions at the end, so both sides build the same mark path.
 */
#include "ui/shader_pack_list.h"

#include <cstdio>

#include <wx/dir.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/log.h>

#include "core/logging.h"
#include "core/replacing_file.h"

namespace {

std::string bytes(const wxString& s) { return std::string(s.utf8_str()); }

wxString active_form(const wxString& name) { return name.StartsWith("_") ? name.Mid(1) : name; }

// An active name never counts as marked, even while a newer download of the same pack waits under
// "_".
bool is_marked(const wxString& folder, const wxString& name) {
  return name.StartsWith("_") &&
         wxFileExists(wxString::FromUTF8(unverified_mark_path(bytes(folder), bytes(active_form(name))).c_str()));
}

}  // namespace

wxString shader_pack_state(const wxString& name) {
  // Tested first, so a name such as "_sys.fxpack" is inactive, not system.
  if (name.StartsWith("_")) return "inactive";
  if (name.StartsWith("sys")) return "system";
  if (name == "0-No-Effect.fxpack") return "system";
  return "active";
}

wxString shader_pack_listed_state(const wxString& folder, const wxString& name) {
  if (is_marked(folder, name)) return "inactive, unverified download";
  return shader_pack_state(name);
}

bool toggle_pack_name(const wxString& name, wxString& toggled) {
  if (name.Contains("sys")) {
    log_error("Please do not delete or alter this system shader");
    return false;
  }
  toggled = name.StartsWith("_") ? name.Mid(1) : "_" + name;
  return true;
}

std::vector<wxString> list_shader_packs(const wxString& folder) {
  std::vector<wxString> names;
  const wxLogNull quiet;  // no folder: no packs
  wxDir dir(folder);
  if (!dir.IsOpened()) return names;
  wxString entry;
  // The mask leaves the marks out, as they end in ".unverified".
  for (bool more = dir.GetFirst(&entry, "*.fxpack", wxDIR_FILES); more; more = dir.GetNext(&entry))
    names.push_back(entry);
  return names;
}

void apply_pack_names(const wxString& folder, const std::vector<t_pack_list_row>& rows) {
  const wxString dir = folder.EndsWith("/") ? folder : folder + "/";
  const wxLogNull quiet;  // a failed rename leaves the file as it was
  for (const t_pack_list_row& r : rows) {
    const wxString& row = r.name;
    const wxString other = row.StartsWith("_") ? row.Mid(1) : "_" + row;
    // True only when the row was toggled from "_a.fxpack" to "a.fxpack" and the mark is there. For
    // a row listed and left as "a.fxpack", a download that came in meanwhile stays inactive.
    const bool activating_download = r.listed == other && !row.StartsWith("_") && is_marked(dir, other);
    // A file already under the wanted name needs no rename. An activated download goes on, to
    // replace the older active copy.
    if (wxFileExists(dir + row) && !activating_download) continue;
    // The pack may have gone from the folder since it was listed.
    if (!wxFileExists(dir + other)) continue;
    // The operator's activation is the check a download waits for.
    if (wxRenameFile(dir + other, dir + row, true) && activating_download)
      remove_unverified_mark(bytes(dir), bytes(row));
  }
}

// Leaves a name that already has its "_" alone, so active and inactive names lead to the same
// file.
std::string inactive_pack_name(const std::string& name) { return name.rfind('_', 0) == 0 ? name : "_" + name; }

// "/fx/" with "a.fxpack" or "_a.fxpack" gives "/fx/_a.fxpack.unverified". The folder must end with
// its separator, as none is added here.
std::string unverified_mark_path(const std::string& folder, const std::string& name) {
  return folder + inactive_pack_name(name) + ".unverified";
}

bool write_unverified_mark(const std::string& folder, const std::string& name, const std::string& sha256) {
  zvr_replacing_file mark(unverified_mark_path(folder, name));
  if (!mark.is_open()) return false;
  const std::string line = sha256 + "\n";
  // A short write returns before commit, and the caller then gives up the pack as well.
  if (std::fwrite(line.data(), 1, line.size(), mark.stream()) != line.size()) return false;
  return mark.commit(0644);
}

void remove_unverified_mark(const std::string& folder, const std::string& name) {
  std::remove(unverified_mark_path(folder, name).c_str());
}
