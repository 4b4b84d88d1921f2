#pragma once
#include <wx/string.h>

// The names in a path's last component as the file browser splits it: the
// extension is the text after the last dot, and a name whose only dot is
// its first character (".DS_Store") has none. A path ending in the
// separator has an empty name.
struct t_file_name_parts {
  wxString full_name;  // the last component
  wxString name;       // without the extension
  wxString ext;        // without the dot
  bool has_ext = false;
};

t_file_name_parts split_file_name(const wxString& path);
// The folder of a path (without the last separator); "/" for the root.
wxString parent_folder(const wxString& path);
