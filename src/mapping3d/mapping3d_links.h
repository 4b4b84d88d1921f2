#pragma once
#include <functional>
#include <string>
#include <vector>

#include <wx/string.h>

class wxDialog;
class zvr_keystone2element;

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
  // Installs the current 3D view's "Reset View" handler (empty: one that does
  // nothing). Nothing while empty.
  std::function<void(std::function<void()> handler)> set_view_reset;
  // zvr_editor::remove_keystone_element: the element leaves the keystone
  // editor's list (its "Delete Element"). Nothing while empty.
  std::function<void(zvr_keystone2element* element)> remove_keystone_element;

  std::vector<std::string> unfilled() const;
};

t_mapping3d_links& mapping3d_links();
