#pragma once
#include <wx/arrstr.h>
#include <wx/dnd.h>
#include <wx/string.h>

// Files dropped on the main window or the main canvas.
class zvr_droptarget : public wxFileDropTarget {
 public:
  enum class drop_action { load_show, open_at_widget };

  // A show file: the extension ".zvr" or ".zvrshowfile" (any case).
  static bool is_show_file(const wxString& path);
  // One show file loads as the show (zvrFrame::load_showfile); anything
  // else goes to the widget under the drop point.
  static drop_action classify(const wxArrayString& paths);

  // Never accepts the drop as the toolkit's own (returns false).
  bool OnDropFiles(wxCoord x, wxCoord y, const wxArrayString& paths) override;
};
