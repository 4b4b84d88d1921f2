#include "filebrowser/hidden_file.h"

#include <algorithm>
#include <wx/tokenzr.h>
#include "core/config.h"
#include "core/singleton.h"
#include "filebrowser/file_info.h"
#include "filebrowser/file_name_parts.h"

namespace {

std::vector<wxString> split_list(const wxString& text) {
  std::vector<wxString> items;
  wxStringTokenizer tokens(text, "/", wxTOKEN_STRTOK);  // empty items skipped
  while (tokens.HasMoreTokens()) items.push_back(tokens.GetNextToken());
  return items;
}

bool listed(const std::vector<wxString>& list, const wxString& value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

}  // namespace

t_hidden_file_filter::t_hidden_file_filter(const wxString& forbidden_extensions, const wxString& forbidden_names)
    : extensions_(split_list(forbidden_extensions)), names_(split_list(forbidden_names)) {}

bool t_hidden_file_filter::hides(const wxString& path) const {
  const t_file_name_parts parts = split_file_name(path);
  if (parts.full_name.empty()) return false;
  return (parts.has_ext && listed(extensions_, parts.ext)) || listed(names_, parts.name);
}

bool is_hidden_file(const wxString& path) {
  // Filled once for the program's run; the file-information thread and the
  // media server's thread may be the first callers together.
  static const t_hidden_file_filter filter = [] {
    SingletonAccessor<zvr_config> cfg;
    const wxString extensions = cfg->get_string("/filebrowser/", "config_forbidden_extensions", "swf/db/c/txt/zvrkeystone2");
    const wxString names = cfg->get_string("/filebrowser/", "config_forbidden_filenames", ".DS_Store/Thumbs.db");
    // Copies that share no buffer with the store.
    return t_hidden_file_filter(wxString(extensions.wc_str()), wxString(names.wc_str()));
  }();
  return filter.hides(path);
}
