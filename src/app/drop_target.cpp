/*
 * Sorts a file drop by its path list, then hands it either to the main window or to the global
 * media cache; an exception from either ends in one log line.
 */
#include "app/drop_target.h"

#include <wx/filename.h>

#include "app/main_frame.h"
#include "core/logging.h"
#include "core/process_state.h"
#include "media/globalmediacache.h"

bool zvr_droptarget::is_show_file(const wxString& path) {
  // GetExt gives the extension without its dot, so "Demo.ZVR" compares as "zvr".
  const wxString ext = wxFileName(path).GetExt().Lower();
  return ext == "zvr" || ext == "zvrshowfile";
}

zvr_droptarget::drop_action zvr_droptarget::classify(const wxArrayString& paths) {
  // Two show files dropped together, or an empty list, fall through to open_at_widget.
  if (paths.size() == 1 && is_show_file(paths[0])) return drop_action::load_show;
  return drop_action::open_at_widget;
}

bool zvr_droptarget::OnDropFiles(wxCoord x, wxCoord y, const wxArrayString& paths) {
  try {
    switch (classify(paths)) {
      case drop_action::load_show:
        if (auto* frame = dynamic_cast<zvrFrame*>(zvr_main_window())) frame->load_showfile(paths[0]);
        break;
      // On a canvas 600 high, a drop at y = 100 is passed on as 500.
      case drop_action::open_at_widget:
        // Widget coordinates count from the bottom.
        if (g_globalmediacache) g_globalmediacache->open_files_at(x, paths, canvas_height - y);
        break;
    }
  } catch (...) {
    log_info("S002:Drop File Error");
  }
  return false;
}
