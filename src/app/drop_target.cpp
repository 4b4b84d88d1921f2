#include "app/drop_target.h"

#include <wx/filename.h>

#include "core/logging.h"
#include "core/process_state.h"
#include "media/globalmediacache.h"

bool zvr_droptarget::is_show_file(const wxString& path) {
  const wxString ext = wxFileName(path).GetExt().Lower();
  return ext == "zvr" || ext == "zvrshowfile";
}

zvr_droptarget::drop_action zvr_droptarget::classify(const wxArrayString& paths) {
  if (paths.size() == 1 && is_show_file(paths[0])) return drop_action::load_show;
  return drop_action::open_at_widget;
}

void zvr_droptarget::note_show_file_not_loaded(const wxString& path) {
  // Literal: a path may hold printf conversions.
  log_info_text("Show file not loaded (show files cannot be loaded yet): " + path);
}

bool zvr_droptarget::OnDropFiles(wxCoord x, wxCoord y, const wxArrayString& paths) {
  try {
    switch (classify(paths)) {
      case drop_action::load_show:
        // To be loaded by the show editor's file-saveable load of a given path.
        note_show_file_not_loaded(paths[0]);
        break;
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
