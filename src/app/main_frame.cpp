#include "app/main_frame.h"

#include <wx/filehistory.h>
#include <wx/menu.h>
#include <wx/utils.h>

#include "app/drop_target.h"
#include "app/gl_canvas.h"
#include "app/lasting_references.h"
#include "app/main_objects.h"
#include "app/menu_ids.h"
#include "app/output_window.h"
#include "app/zvr_app.h"
#include "core/config.h"
#include "core/heapmanager.h"
#include "core/process_state.h"
#include "core/singleton.h"
#include "core/splash.h"
#include "show/set.h"
#include "ui/settings_gate.h"
#include "widgets/undo_group.h"

wxBEGIN_EVENT_TABLE(zvrFrame, wxFrame)
  EVT_CLOSE(zvrFrame::ShutdownGL)
  EVT_MENU(zvr_menu_id::exit, zvrFrame::on_exit)
  EVT_MENU(zvr_menu_id::undo, zvrFrame::on_undo)
  EVT_MENU(zvr_menu_id::redo, zvrFrame::on_redo)
  EVT_MENU(zvr_menu_id::reload_effects, zvrFrame::on_reload_effects)
  EVT_MENU(zvr_menu_id::clear_all_caches, zvrFrame::on_clear_all_caches)
  EVT_MENU(zvr_menu_id::settings_io, zvrFrame::on_io_settings)
  EVT_MOUSE_CAPTURE_LOST(zvrFrame::on_mouse_capture_lost)
wxEND_EVENT_TABLE()

zvrFrame::zvrFrame(const wxString& title, const wxPoint& position, const wxSize& size)
    : wxFrame(nullptr, wxID_ANY, title, position, size, wxDEFAULT_FRAME_STYLE),
      file_history_(std::make_unique<wxFileHistory>(recent_files_count, recent_files_first_id)) {}

zvrFrame::~zvrFrame() = default;

void zvrFrame::load_showfile(const wxString& path) {
  wxString file = path;
  if (file.empty()) {
    SingletonAccessor<zvr_config> cfg;
    file = cfg->get_string("/windows/misc/", "defaultshowfile", "");
  }
  if (file.empty()) return;
  // Set files by their last letters, a dot or not.
  if (file.EndsWith("zvs")) {
    if (g_set) g_set->reset_and_load(file);
    return;
  }
  // The show editor will load the rest; until then the user is told.
  zvr_droptarget::note_show_file_not_loaded(file);
}

void zvrFrame::on_exit(wxCommandEvent&) { Close(); }

void zvrFrame::on_mouse_capture_lost(wxMouseCaptureLostEvent& event) {
  if (canvas) canvas->OnMouseCaptureLost(event);
}

void zvrFrame::on_reload_effects(wxCommandEvent& event) {
  if (canvas && settings_gate_passes("Reload Effects")) canvas->OnReloadEffects(event);
}

void zvrFrame::on_clear_all_caches(wxCommandEvent& event) {
  if (canvas && settings_gate_passes("Clear all caches")) canvas->ClearAllCaches(event);
}

void zvrFrame::on_undo(wxCommandEvent&) {
  if (!settings_gate_passes("Undo")) return;
  const wxBusyCursor busy;
  undo_last_group();
}

void zvrFrame::on_redo(wxCommandEvent&) {
  if (!settings_gate_passes("Redo")) return;
  const wxBusyCursor busy;
  redo_last_group();
}

void zvrFrame::store_window_state() {
  if (IsIconized() || IsMaximized()) return;  // keep the last normal geometry
  SingletonAccessor<zvr_config> cfg;
  const wxRect r = GetRect();
  cfg->set_int("/windows/main/", "lastposX", r.x);
  cfg->set_int("/windows/main/", "lastposY", r.y);
  cfg->set_int("/windows/main/", "lastsizeX", r.width);
  cfg->set_int("/windows/main/", "lastsizeY", r.height);
}

void zvrFrame::ShutdownGL(wxCloseEvent& event) {
  if (zvr_shutting_down) return;
  // Behind the settings password, unless the close cannot be refused.
  if (event.CanVeto() && !settings_gate_passes("Exit")) {
    event.Veto();
    return;
  }
  store_window_state();
  zvr_shutting_down = true;
  if (g_heapmanager) g_heapmanager->set_shutting_down(true);
  if (canvas) canvas->stop_frame_clock();
  zvrApp* app = zvr_app();
  wxGLContext* context = app ? app->get_glcontext() : nullptr;
  // Widgets and fonts free GL names as they go.
  if (context && zvr_canvas_drawable(canvas)) canvas->SetCurrent(*context);
  zvr_destroy_main_objects();

  {
    SingletonAccessor<zvr_config> cfg;
    cfg->set_int("/stability/", "runcount", cfg->get_int("/stability/", "runcount", 0) + 1);
    if (wxMenuBar* bar = GetMenuBar()) {
      if (wxMenuItem* item = bar->FindItem(zvr_menu_id::do_only_warps))
        cfg->set_bool("/io/dialog_timewarp", "do_only_warps", item->IsChecked());
    }
    cfg->save();
  }
  zvr_release_lasting_references();
  // Before its windows go: unbinding flushes to the window last drawn on.
  if (app) app->release_glcontext();

  zvrSlaveframe* output = app ? app->output_frame() : nullptr;
  if (app) app->forget_windows();
  if (output) output->Destroy();
  // A splash without time-out (after a crashed run) would keep the program alive.
  if (wxWindow* splash = wxWindow::FindWindowById(zvr_splash_window_id)) splash->Destroy();
  Destroy();
}
