/*
 * Splits paths by their text alone, without looking at the disk.
 */
#include "filebrowser/file_name_parts.h"

t_file_name_parts split_file_name(const wxString& path) {
  t_file_name_parts parts;
  const size_t slash = path.rfind('/');
  parts.full_name = slash == wxString::npos ? path : path.substr(slash + 1);
  const size_t dot = parts.full_name.rfind('.');
  // "a.tar.gz" gives name "a.tar" and extension "gz"; "a." has an empty extension but still sets
  // has_ext, which keeps its dot distinguishable.
  if (dot == wxString::npos || dot == 0) {
    parts.name = parts.full_name;
    return parts;
  }
  parts.name = parts.full_name.substr(0, dot);
  parts.ext = parts.full_name.substr(dot + 1);
  parts.has_ext = true;
  return parts;
}

wxString parent_folder(const wxString& path) {
  const size_t slash = path.rfind('/');
  if (slash == wxString::npos) return wxString();
  if (slash == 0) return "/";
  return path.substr(0, slash);
}
