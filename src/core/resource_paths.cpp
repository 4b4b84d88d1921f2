#include "core/resource_paths.h"

#include <sys/stat.h>

#include <cerrno>

#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/stdpaths.h>
#include <wx/tokenzr.h>

#include "core/logging.h"
#include "core/text_codec.h"
#include "platform/resources_dir.h"

wxString resource_path(const wxString& relative) {
  // Thread-safe once: the first use is the configuration store's, during
  // static initialisation, before any other thread exists.
  static const wxString folder = from_bytes(zvr_platform::resources_directory());
  return folder + relative;
}

bool path_stays_inside(const wxString& relative) {
  if (relative.StartsWith("/")) return false;
  int depth = 0;
  wxStringTokenizer parts(relative, "/", wxTOKEN_STRTOK);
  while (parts.HasMoreTokens()) {
    const wxString part = parts.GetNextToken();
    if (part == ".") continue;
    depth += part == ".." ? -1 : 1;
    if (depth < 0) return false;
  }
  return true;
}

bool make_user_data_folder() {
  const wxString folder = wxStandardPaths::Get().GetUserLocalDataDir();
  if (wxDirExists(folder)) return true;
  // Its parents (the home folder) are the system's: only the last step is ours.
  const wxCharBuffer path = folder.fn_str();
  return (::mkdir(path.data(), 0700) == 0 || errno == EEXIST) && wxDirExists(folder);
}

wxString user_data_subdirectory(const wxString& name) {
  const wxString sep = wxFileName::GetPathSeparator();
  const wxString folder = wxStandardPaths::Get().GetUserLocalDataDir() + sep + name + sep;
  if (!wxDirExists(folder) && make_user_data_folder()) wxFileName::Mkdir(folder, 0755, wxPATH_MKDIR_FULL);
  if (!wxDirExists(folder)) {
    log_info("S001:Thumbnail directory does not exist ( cannot create? )");
    return wxString();
  }
  return folder;
}
