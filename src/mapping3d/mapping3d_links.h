#pragma once
#include <functional>
#include <string>
#include <vector>

#include <wx/string.h>

class wxDialog;

// What the 3D objects reach of the show editor and the application shell.
// An empty entry answers as documented. Main thread.
struct t_mapping3d_links {
  // zvr_editor::make_path_relative / resolve_path; the path unchanged while empty.
  std::function<wxString(const wxString& path)> make_path_relative;
  std::function<wxString(const wxString& path)> resolve_path;
  // zvr_editor::track_dialog: a 3D dialog enters (true) or leaves the
  // editor's registry of open 3D dialogs. Nothing while empty.
  std::function<void(wxDialog* dialog, bool add)> track_dialog;
  // The "Reset View" command: the current 3D view's handler. Nothing while empty.
  std::function<void()> reset_view;

  std::vector<std::string> unfilled() const;
};

t_mapping3d_links& mapping3d_links();
