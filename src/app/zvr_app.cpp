#include "app/zvr_app.h"

#include <GL/glew.h>

#include <stdexcept>
#include <string>
#include <vector>
#include <wx/filesys.h>
#include <wx/fs_arc.h>
#include <wx/fs_inet.h>
#include <wx/glcanvas.h>
#include <wx/msgout.h>
#include <wx/splash.h>
#include <wx/utils.h>

#include "app/drop_target.h"
#include "gl/opengl_extensions.h"
#include "app/gl_canvas.h"
#include "app/main_frame.h"
#include "ui/editor.h"
#include "app/output_window.h"
#include "core/config.h"
#include "core/desktop_tools.h"
#include "core/gl_state_cache.h"
#include "core/logging.h"
#include "core/modal_answers.h"
#include "core/monitors.h"
#include "core/process_state.h"
#include "core/singleton.h"
#include "core/splash.h"
#include "core/translations.h"
#include "platform/lazy_library.h"
#include "platform/lazy_library_probe.h"
#include "platform/private_temp_folder.h"
#include "ui/show_staging.h"
#include "widgets/status_line.h"

namespace {

zvrApp* g_app = nullptr;

// The extension list of the current context, also for a core-profile context.
std::string current_gl_extensions() {
  if (const GLubyte* all = glGetString(GL_EXTENSIONS)) return reinterpret_cast<const char*>(all);
  std::string list;
  GLint n = 0;
  glGetIntegerv(GL_NUM_EXTENSIONS, &n);
  if (!glGetStringi) return list;
  for (GLint i = 0; i < n; ++i) {
    if (const GLubyte* name = glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(i))) {
      list += reinterpret_cast<const char*>(name);
      list += ' ';
    }
  }
  return list;
}

void reset_error_counts() {
  SingletonAccessor<zvr_config> cfg;
  cfg->set_int("/stability/", "lasterrcount", 0);
  cfg->set_int("/stability/", "allerrcount", 0);
  cfg->set_string("/stability/", "lasterror", "noerror");
  // The store is not yet held for the run, so only a save keeps the resets.
  cfg->save();
}

}  // namespace

zvrApp* zvr_app() { return g_app; }

wxAppConsole* zvr_create_application() {
  wxAppConsole::CheckBuildOptions(WX_BUILD_OPTIONS_SIGNATURE, "zorvander");
  return new zvrApp;
}

zvrApp::zvrApp() { g_app = this; }

zvrApp::~zvrApp() {
  library_probe_.reset();
  glcontext_.reset();
  if (g_app == this) g_app = nullptr;
}

void zvrApp::MacOpenFile(const wxString& path) { file_to_open_ = path; }

wxGLContext* zvrApp::get_glcontext() {
  if (!glcontext_) {
    if (!main_frame_ || !main_frame_->canvas) return nullptr;
    wxGLContextAttrs attributes;
    attributes.PlatformDefaults().CompatibilityProfile().OGLVersion(3, 3).EndList();
    glcontext_ = std::make_unique<wxGLContext>(main_frame_->canvas, nullptr, &attributes);
  }
  return glcontext_.get();
}

void zvrApp::release_glcontext() { glcontext_.reset(); }

void zvrApp::announce(const char* step) const {
  if (!announce_steps_) return;
  int answer = 0;
  if (zvr_modal_answers::take_result(answer, wxID_OK, wxString("Init protocol: ") + step)) return;
  wxSafeShowMessage("Init protocol", step);
}

bool zvrApp::OnInit() {
  // What fails while starting (a port another instance holds) is told, not
  // asked about: nobody may be at the screen of a restart.
  const zvr_startup_report_scope startup_reports;
  // The command line stands for the desktop's open-file request: zorvander [show file].
  const wxArrayString& arguments = argv.GetArguments();
  if (arguments.size() > 1) MacOpenFile(arguments[1]);
  {
    SingletonAccessor<zvr_config> cfg;
    announce_steps_ = cfg->get_bool("/stability/", "show_message_during_startup", false);
  }

  announce("remove error counts");
  reset_error_counts();
  // What runs that died left in the temporary folder (a tmpfs may hold it in
  // memory); a live instance's own folders stay.
  zvr_show_staging::remove_leftovers();
  zvr_platform::remove_stale_private_temp_folders();
  announce("ensure single instance");
  announce("set_crash_handlers");
  announce("set process priority");
  announce("set screen saver");
  set_screensaver_idle(false);
  announce("set exception handler");
  announce("set locale");
  setup_translations();
  announce("splash");
  splash_ = show_splash();
  log_watch_splash(splash_);  // so that errors of other threads are demoted as well
  announce("add handlers to wxfs");
  wxFileSystem::AddHandler(new wxArchiveFSHandler);
  wxFileSystem::AddHandler(new wxInternetFSHandler);
  // The desktop keeps its own keyboard navigation and has no application menu.
  announce("set up keyboard");
  title_ = build_title();

  announce("create main frame");
  create_main_frame();
  announce("set menu, accelerators, droptarget");
  create_menu_bar();
  announce("create log window");
  create_log_window();
  zvr_config::log_load_notice();
  start_library_probe();
  announce("load icon");
  announce("create main gl");
  announce("create second frame");
  announce("create second gl canvas");
  create_canvases();
  announce("set cursor");
  create_output_cursor();

  announce("set up opengl and main widgets");
  if (!start_opengl()) return false;

  apply_main_window_geometry();
  {
    SingletonAccessor<zvr_config> cfg;
    output_frame_->Show(cfg->get_bool("/windows/out/", "showoutwin", true));
  }
  main_frame_->SetFocus();
  announce("set up kiosk mode");
  setup_kiosk_mode();
  announce("check monitor framerate");
  check_monitor_framerate();
  zvr_startup_complete = true;
  announce("set up out win size");
  apply_output_window_geometry();
  announce("load files");
  main_frame_->load_showfile(file_to_open_);
  announce("do startup io");
  run_startup_io();
  // What the start-up built or loaded is the show as it stands on disk.
  if (editor_instance) editor_instance->mark_unchanged();
  announce("clear splash");
  splash_ = nullptr;  // it closes by its own time-out or a click
  announce("set vsync");
  main_frame_->canvas->apply_vsync(main_frame_->canvas);
  tell_startup_reports(startup_reports.reports());
  announce("return true");
  return true;
}

void zvrApp::tell_startup_reports(const std::vector<wxString>& reports) {
  if (reports.empty()) return;
  wxString line = "Start-up: " + reports.front();
  line.Trim();
  if (reports.size() > 1) line += wxString::Format(" (and %zu more in the log)", reports.size() - 1);
  zvr_status_line_info(line);
}

void zvrApp::start_library_probe() {
  library_probe_ = std::make_unique<zvr_platform::lazy_library_probe>(
      zvr_platform::lazy_library_probe::default_path(),
      [](const std::vector<zvr_platform::t_lazy_library_failure>& failures) {
        if (failures.empty()) return;
        std::string line;
        for (const zvr_platform::t_lazy_library_failure& failure : failures) {
          std::string text = "LZ001: cannot load library " + failure.soname + ": " + failure.reason;
          const std::string users = lazy_library_users(failure.soname);
          if (!users.empty()) text += ": " + users + " cannot run";
          // From this thread the record goes to the log window, never into a box.
          log_error(text);
          line += (line.empty() ? "" : "; ") + text;
        }
        // The status line belongs to the main thread; the event loop runs this after the start-up.
        if (wxTheApp) {
          const wxString status = wxString::FromUTF8(line.c_str());
          wxTheApp->CallAfter([status] { zvr_status_line_info(status); });
        }
      });
}

bool zvrApp::start_opengl() {
  zvrGLCanvas* canvas = main_frame_->canvas;
  main_frame_->SetEvtHandlerEnabled(false);
  canvas->SetEvtHandlerEnabled(false);
  try {
    main_frame_->Show();
    wxGLContext* context = get_glcontext();
    if (!context || !context->IsOK() || !canvas->SetCurrent(*context))
      throw std::runtime_error("the OpenGL context cannot be made current");
    gl_state_cache_reset();
    // The splash closes itself on a key or click: look it up, never trust the pointer.
    if (wxWindow* splash = wxWindow::FindWindowById(zvr_splash_window_id)) splash->SetFocus();

    std::string loader_error;
    const GLenum glew = glewInit();
    if (glew != GLEW_OK) loader_error = reinterpret_cast<const char*>(glewGetErrorString(glew));
    const std::string report =
        zvr_gl_extension_report(loader_error, zvr_missing_gl_extensions(current_gl_extensions()));
    if (!report.empty()) log_error(report);

    canvas->InitGL();
  } catch (...) {
    return false;
  }
  main_frame_->SetEvtHandlerEnabled(true);
  canvas->SetEvtHandlerEnabled(true);
  return true;
}

void zvrApp::CleanUp() {
  release_glcontext();
  wxApp::CleanUp();
}

int zvrApp::OnExit() {
  library_probe_.reset();
  while (Pending()) {
    Dispatch();
    wxMilliSleep(1);
  }
  set_screensaver_idle(true);
  release_translations();
  wxApp::OnExit();
  return 0;
}
