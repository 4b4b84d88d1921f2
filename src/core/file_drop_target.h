#pragma once
#include <wx/arrstr.h>
#include <wx/dnd.h>
#include <wx/event.h>

class wxWindow;

// Sent (id -1) to a drop target's window when files were dropped; the
// receiver reads the names from the drop target.
wxDECLARE_EVENT(zvrEVT_FILES_DROPPED, wxCommandEvent);

// Keeps the names of the last dropped files and tells its target window.
class zvr_filedroptarget : public wxFileDropTarget {
 public:
  explicit zvr_filedroptarget(wxWindow* target = nullptr) : target(target) {}

  // Stores the names, processes zvrEVT_FILES_DROPPED at once through the
  // target's event handler when there is a target, and accepts the drop.
  bool OnDropFiles(wxCoord x, wxCoord y, const wxArrayString& filenames) override;

  wxArrayString files;  // the last dropped names
  wxWindow* target;     // may be null; not owned
};
