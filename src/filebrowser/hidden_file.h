#pragma once
#include <vector>
#include <wx/string.h>

// The rule of is_hidden_file over two "/"-separated lists, kept apart from
// the settings so it can be checked with lists of its own.
class t_hidden_file_filter {
 public:
  t_hidden_file_filter(const wxString& forbidden_extensions, const wxString& forbidden_names);
  // The extension, or the name without the extension, is listed (exact,
  // case-sensitive).
  bool hides(const wxString& path) const;

 private:
  std::vector<wxString> extensions_;
  std::vector<wxString> names_;
};
