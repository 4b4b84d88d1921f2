#pragma once
#include <vector>

#include <wx/dialog.h>
#include <wx/string.h>

#include "core/monitors.h"

class wxChoice;
class wxTextCtrl;

// The small modal question before a 3D element is made: which display's
// part of the output it covers (and renders at the size of), and the OBJ or
// SVG file of the object. Main thread.
class zvr_dialog_keystoneelement3D : public wxDialog {
 public:
  static constexpr int browse_id = 6999;
  zvr_dialog_keystoneelement3D();
  // The monitor entries in place of the placeholder, the choice at least as
  // large as the toolkit draws the longest, and the dialog fitted again.
  void set_monitor_entries(const std::vector<wxString>& entries);

  wxChoice* monitor_choice = nullptr;
  wxTextCtrl* file_field = nullptr;

 private:
  void on_browse(wxCommandEvent& event);
  void on_text(wxCommandEvent& event) { event.Skip(); }
};

// The choice's entry per display: "n: WxH at XxY " and, for the first
// display, the render size in place of its own and "(Dummy, use rendering size)".
std::vector<wxString> creation_monitor_entries(const std::vector<zvr_monitorinfo>& monitors, int render_width,
                                               int render_height);

// Shows the dialog with the default display (the first one when the index
// names none) and file. On OK: the display's rectangle (x, y, width, height;
// the render size for the first display), the render rectangle (0, 0,
// width, height), the file (also stored as the next default) and true.
// Cancel writes nothing. A queued modal answer stands for the operator.
bool show_keystone3D_creation_dialog(int default_monitor, const wxString& default_file, int monitor_rect[4],
                                     int render_rect[4], wxString& file);
bool show_keystone3D_creation_dialog(int default_monitor, const wxString& default_file, int monitor_rect[4],
                                     int render_rect[4], wxString& file, const std::vector<zvr_monitorinfo>& monitors);
