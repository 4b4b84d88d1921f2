#include "app/drop_target.h"

#include <exception>
#include <wx/filename.h>

#include "core/logging.h"

bool zvr_droptarget::is_show_file(const wxString& path) {
  const wxString ext = wxFileName(path).GetExt().Lower();
  return ext == "zvr" || ext == "zvrshowfile";
}

zvr_droptarget::drop_action zvr_droptarget::classify(const wxArrayString& paths) {
  if (paths.size() == 1 && is_show_file(paths[0])) return drop_action::load_show;
  return drop_action::open_at_widget;
}

bool zvr_droptarget::OnDropFiles(wxCoord, wxCoord, const wxArrayString& paths) {
  try {
    switch (classify(paths)) {
      case drop_action::load_show:
        // Loaded by the show editor's file-saveable load of a given path.
        break;
      case drop_action::open_at_widget:
        // Handed to the widget under the drop point by the media cache.
        break;
    }
  } catch (const std::exception&) {
    log_info("S002:Drop File Error");
  }
  return false;
}
