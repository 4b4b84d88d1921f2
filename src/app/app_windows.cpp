#include <typeinfo>
#include <wx/app.h>
#include <wx/filehistory.h>
#include <wx/image.h>
#include <wx/intl.h>
#include <wx/log.h>

#include "app/drop_target.h"
#include "gl/render_output.h"
#include "app/gl_canvas.h"
#include "app/main_frame.h"
#include "app/output_window.h"
#include "app/zvr_app.h"
#include "core/config.h"
#include "core/desktop_tools.h"
#include "core/error_box_log.h"
#include "core/logwindow.h"
#include "core/process_state.h"
#include "core/singleton.h"
#include "io/io_links.h"
#include "io/io_timer.h"

namespace {

struct t_window_geometry {
  int x, y, width, height;
};

t_window_geometry stored_main_geometry(zvr_config& cfg) {
  if (cfg.get_bool("/windows/main/", "rememberorspecify", true))
    return {cfg.get_int("/windows/main/", "posX", 100), cfg.get_int("/windows/main/", "posY", 100),
            cfg.get_int("/windows/main/", "sizeX", 1024), cfg.get_int("/windows/main/", "sizeY", 650)};
  return {cfg.get_int("/windows/main/", "lastposX", 100), cfg.get_int("/windows/main/", "lastposY", 100),
          cfg.get_int("/windows/main/", "lastsizeX", 1024), cfg.get_int("/windows/main/", "lastsizeY", 650)};
}

wxGLAttributes canvas_attributes() {
  wxGLAttributes attributes;
  attributes.PlatformDefaults().MinRGBA(8, 8, 8, 8).DoubleBuffer().EndList();
  return attributes;
}

}  // namespace

void zvrApp::create_main_frame() {
  SingletonAccessor<zvr_config> cfg;
  const t_window_geometry g = stored_main_geometry(*cfg);
  main_frame_ = new zvrFrame(title_, wxPoint(g.x, g.y), wxSize(g.width - 1, g.height));
  // From the oldest entry to the newest, so that entry 0 ends up first.
  for (int i = 9; i >= 0; --i) {
    const wxString key = wxString::Format("mru_showfile%d", i);
    const wxString file = cfg->get_string("/filesaving/lastfile/", key.utf8_str(), "");
    if (!file.empty()) main_frame_->file_history().AddFileToHistory(file);
  }
  zvr_set_main_window(main_frame_);
  // The parent of dialogs that ask the running application for its top
  // window. Otherwise the splash, made first, would be that for its seconds,
  // and a dialog open when it closes would go with it.
  if (wxTheApp) wxTheApp->SetTopWindow(main_frame_);
}

void zvrApp::create_log_window() {
  // The program's own end of the chain (status line, error box) in place of
  // the toolkit's: the log window passes every record on to it. A target a
  // test or an embedding program set stays.
  wxLog* current = wxLog::GetActiveTarget();
  if (!current || typeid(*current) == typeid(wxLogGui)) {
    if (current) current->Flush();
    delete wxLog::SetActiveTarget(new zvr_error_box_log);
  }
  log_window_ = new zvr_logwindow(main_frame_);
  // Information-level records are dropped from here on.
  wxLog::SetLogLevel(wxLOG_Status);
}

void zvrApp::create_canvases() {
  const wxGLAttributes attributes = canvas_attributes();
  auto* canvas = new zvrGLCanvas(main_frame_, attributes);
  main_frame_->canvas = canvas;
  zvr_set_main_canvas(canvas);
  main_frame_->SetDropTarget(new zvr_droptarget);
  canvas->SetDropTarget(new zvr_droptarget);

  bool removedecoration = false;
  {
    SingletonAccessor<zvr_config> cfg;
    removedecoration = cfg->get_bool("/windows/out/", "removedecoration", false);
  }
  const long style = removedecoration ? long(wxBORDER_NONE) : long(wxCAPTION | wxCLIP_CHILDREN | wxMINIMIZE_BOX);
  output_frame_ = new zvrSlaveframe(wxGetTranslation("Zorvander Output Window"), style);
  output_frame_->canvas = new zvrGLSlaveCanvas(output_frame_, attributes);
  zvr_set_output_window(output_frame_);
}

void zvrApp::create_output_cursor() {
  bool tiny = true;
  {
    SingletonAccessor<zvr_config> cfg;
    tiny = cfg->get_bool("/windows/out/", "hideorusetinyoutwincursor", true);
  }
  wxImage image(32, 32);  // all black
  if (tiny) {
    image.SetRGB(0, 0, 255, 255, 255);
    image.SetRGB(0, 1, 10, 10, 10);
  }
  image.SetMaskColour(0, 0, 0);
  output_cursor_ = wxCursor(image);
  if (output_frame_) output_frame_->SetCursor(output_cursor_);
}

void zvrApp::apply_main_window_geometry() {
  SingletonAccessor<zvr_config> cfg;
  if (cfg->get_bool("/windows/main/", "rememberorspecify", true)) {
    main_frame_->SetClientSize(cfg->get_int("/windows/main/", "sizeX", 1024),
                               cfg->get_int("/windows/main/", "sizeY", 650));
    main_frame_->Move(cfg->get_int("/windows/main/", "posX", 100), cfg->get_int("/windows/main/", "posY", 100));
  } else {
    const t_window_geometry g = stored_main_geometry(*cfg);
    main_frame_->SetSize(g.x, g.y, g.width, g.height);
  }
}

void zvrApp::setup_kiosk_mode() {
  int x = 100, y = 100;
  {
    SingletonAccessor<zvr_config> cfg;
    if (!cfg->get_bool("/windows/misc/", "kiosk_mode", false)) return;
    x = cfg->get_int("/windows/main/", "posX", 100);
    y = cfg->get_int("/windows/main/", "posY", 100);
  }
  main_frame_->WarpPointer(x, y);
  set_screensaver_idle(false);
  if (output_frame_) output_frame_->SetFocus();
}

void zvrApp::apply_output_window_geometry() {
  if (!output_frame_) return;
  SingletonAccessor<zvr_config> cfg;
  output_frame_->Move(cfg->get_int("/windows/out/", "posX", 50), cfg->get_int("/windows/out/", "posY", 50));
  output_frame_->SetClientSize(cfg->get_int("/windows/out/", "sizeX", 640), cfg->get_int("/windows/out/", "sizeY", 360));
}

void zvrApp::run_startup_io() {
  // After the show file: its map lines and receivers exist by now.
  run_startup_io_command();
  zvr_post_timer_system_start();
}

void zvrApp::forget_output_window() {
  zvr_set_output_window(nullptr);
  output_frame_ = nullptr;
}

void zvrApp::forget_windows() {
  zvr_set_main_canvas(nullptr);
  zvr_set_main_window(nullptr);
  capture_menu_ = nullptr;
  main_frame_ = nullptr;
  zvr_set_output_window(nullptr);
  output_frame_ = nullptr;
  log_window_ = nullptr;
}
