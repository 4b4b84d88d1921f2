// The editor's services to the rest of the show: new clips, the media paths
// of the show's files, the keystone file.
#include "ui/editor.h"

#include <wx/filename.h>

#include "clips/clip.h"
#include "core/action_origin.h"
#include "core/logging.h"
#include "ui/editor_clips.h"

namespace {

// Splits at "/" and counts one up per component, one down per "..": false
// as soon as the path would climb above where it starts.
bool path_stays_inside(const wxString& path) {
  int32_t depth = 0;
  wxString part;
  for (std::size_t i = 0; i <= path.length(); ++i) {
    if (i == path.length() || path[i] == '/') {
      if (part == "..")
        --depth;
      else if (!part.empty())
        ++depth;
      if (depth < 0) return false;
      part.clear();
    } else {
      part += path[i];
    }
  }
  return true;
}

}  // namespace

zvr_wptr<zvr_clip> zvr_editor::new_clip(zvr_cached_media* medium) {
  const zvr_wptr<zvr_clip> clip = zvr_new_editor_clip(medium);
  if (clip) show_changed = true;
  return clip;
}

wxString zvr_editor::make_path_relative(const wxString& path) const {
  if (!wxFileName::FileExists(path)) return path;
  wxFileName name(path);
  if (!name.MakeRelativeTo(show_folder.GetFullPath())) return path;
  return name.GetFullPath();
}

wxString zvr_editor::resolve_path(const wxString& stored) const {
  // An absolute path names its file; the show folder never stands before it.
  if (wxFileName(stored).IsAbsolute()) return stored;
  const wxString joined = show_folder.GetFullPath() + stored;
  if (path_stays_inside(joined) && wxFileName::FileExists(joined)) return joined;
  return stored;
}

void zvr_editor::load_keystone_file(const wxString& path) {
  // A path that names no file is reported: a remote sender must never open
  // a dialog on the show machine, and the operator gets the reason too.
  if (!wxFileName::FileExists(path)) {
    log_error("S039: Keystone file not loaded, it does not exist: " + path);
    return;
  }
  if (!links.load_keystone_file) {
    log_error("S039: Keystone file not loaded, there is no keystone editor yet: " + path);
    return;
  }
  links.load_keystone_file(path);
}
