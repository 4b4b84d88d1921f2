#pragma once
#include <wx/arrstr.h>
#include <wx/dnd.h>

class zvrse_frame;

// Files dropped on the job grid become Waiting Fast jobs, in the order given,
// without a probe: a file may be in the list more than once.
class zvrse_droptarget : public wxFileDropTarget {
 public:
  // The window that owns the job panel this target is attached to.
  explicit zvrse_droptarget(zvrse_frame& frame) : frame_(frame) {}

  bool OnDropFiles(wxCoord x, wxCoord y, const wxArrayString& paths) override;

 private:
  zvrse_frame& frame_;
};
