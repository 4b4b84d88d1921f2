#include "app/main_frame.h"

#include <functional>

#include <wx/filehistory.h>
#include <wx/log.h>
#include <wx/menu.h>
#include <wx/utils.h>

#include "core/undoable.h"

#include "app/drop_target.h"
#include "app/gl_canvas.h"
#include "app/lasting_references.h"
#include "app/main_objects.h"
#include "app/menu_ids.h"
#include "app/output_window.h"
#include "app/zvr_app.h"
#include "core/config.h"
#include "core/logging.h"
#include "core/messagebox.h"
#include "core/heapmanager.h"
#include "core/process_state.h"
#include "core/singleton.h"
#include "core/splash.h"
#include "show/set.h"
#include "ui/editor.h"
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
  EVT_MOVE(zvrFrame::on_move)
  EVT_MENU(zvr_menu_id::new_show, zvrFrame::on_new_show)
  EVT_MENU(zvr_menu_id::load_show, zvrFrame::on_load)
  EVT_MENU(zvr_menu_id::save_show, zvrFrame::on_save)
  EVT_MENU(zvr_menu_id::save_show_as, zvrFrame::on_save_as)
  EVT_MENU(zvr_menu_id::load_showfile, zvrFrame::on_load_showfile)
  EVT_MENU(zvr_menu_id::edit_showfile, zvrFrame::on_edit_showfile)
  EVT_MENU(zvr_menu_id::create_showfile, zvrFrame::on_edit_showfile)
  EVT_MENU_RANGE(zvrFrame::recent_files_first_id, zvrFrame::recent_files_first_id + zvrFrame::recent_files_count - 1,
                 zvrFrame::on_recent_file)
  EVT_MENU(zvr_menu_id::open_movie, zvrFrame::on_open_movie)
  EVT_MENU(zvr_menu_id::go_kiosk_mode, zvrFrame::on_go_kiosk_mode)
  EVT_MENU(zvr_menu_id::clear_set, zvrFrame::on_clear_set)
  EVT_MENU(zvr_menu_id::import_set, zvrFrame::on_import_set)
  EVT_MENU(zvr_menu_id::copy, zvrFrame::on_copy)
  EVT_MENU(zvr_menu_id::paste, zvrFrame::on_paste)
  EVT_MENU(zvr_menu_id::log_window, zvrFrame::on_log_window)
  EVT_MENU(zvr_menu_id::open_config_directory, zvrFrame::on_open_config_directory)
wxEND_EVENT_TABLE()

zvrFrame::zvrFrame(const wxString& title, const wxPoint& position, const wxSize& size)
    : wxFrame(nullptr, wxID_ANY, title, position, size, wxDEFAULT_FRAME_STYLE),
      file_history_(std::make_unique<wxFileHistory>(recent_files_count, recent_files_first_id)) {
  // Oldest first, so that "mru_showfile0" ends up on top.
  SingletonAccessor<zvr_config> cfg;
  for (int i = recent_files_count; i-- > 0;) {
    const wxString path = cfg->get_string("/filesaving/lastfile/", wxString::Format("mru_showfile%d", i), "");
    if (!path.empty()) file_history_->AddFileToHistory(path);
  }
}

zvrFrame::~zvrFrame() = default;

void zvrFrame::on_exit(wxCommandEvent&) { Close(); }

void zvrFrame::on_mouse_capture_lost(wxMouseCaptureLostEvent& event) {
  if (canvas) canvas->OnMouseCaptureLost(event);
}

void zvrFrame::on_move(wxMoveEvent&) {
  if (!zvr_startup_complete || zvr_shutting_down || wxGetKeyState(WXK_ALT)) return;
  wxSize size;
  wxPoint place;
  {
    SingletonAccessor<zvr_config> cfg;
    if (!cfg->get_bool("/windows/main/", "lock_window", false)) return;
    size = wxSize(cfg->get_int("/windows/main/", "sizeX", 1024), cfg->get_int("/windows/main/", "sizeY", 650));
    place = wxPoint(cfg->get_int("/windows/main/", "posX", 100), cfg->get_int("/windows/main/", "posY", 100));
  }
  SetClientSize(size);
  if (GetPosition() != place) Move(place);
}

// Reloading the effects and clearing the caches lose no show work: no password.
void zvrFrame::on_reload_effects(wxCommandEvent& event) {
  if (canvas) canvas->OnReloadEffects(event);
}

void zvrFrame::on_clear_all_caches(wxCommandEvent& event) {
  if (canvas) canvas->ClearAllCaches(event);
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
  // Only the remembered geometry: the specified places ("posX", "posY" of
  // both windows) are the operator's own and change only in the settings.
  if (IsIconized()) return;  // a minimised window keeps the last geometry
  SingletonAccessor<zvr_config> cfg;
  const wxRect r = GetRect();
  cfg->set_int("/windows/main/", "lastposX", r.x);
  cfg->set_int("/windows/main/", "lastposY", r.y);
  cfg->set_int("/windows/main/", "lastsizeX", r.width);
  cfg->set_int("/windows/main/", "lastsizeY", r.height);
}

bool zvrFrame::confirm_close() {
  bool kiosk = false;
  {
    SingletonAccessor<zvr_config> cfg;
    kiosk = cfg->get_bool("/windows/misc/", "kiosk_mode", false);
  }
  if (!kiosk) {
    zvr_messagebox ask(this, wxGetTranslation("Do you want to shut down ") + "?", wxGetTranslation("Shutdown"),
                       wxYES_NO);
    if (ask.ShowModal() != wxID_YES) return false;
  }
  if (!settings_gate_passes("Exit")) return false;
  zvr_editor* editor = editor_instance;
  if (kiosk || !editor || !editor->unsaved_changes()) return true;
  zvr_messagebox save(this, wxGetTranslation("The show has unsaved changes. Do you want to save them?"),
                      wxGetTranslation("Save current show"), wxYES_NO | wxCANCEL);
  const int answer = save.ShowModal();
  if (answer == wxID_CANCEL) return false;
  // A save that did not happen keeps the program running with the show.
  return answer == wxID_NO || save_show();
}

void zvrFrame::store_close_settings() {
  SingletonAccessor<zvr_config> cfg;
  if (wxMenuBar* bar = GetMenuBar()) {
    if (wxMenuItem* item = bar->FindItem(zvr_menu_id::do_only_warps))
      cfg->set_bool("/io/dialog_timewarp", "do_only_warps", item->IsChecked());
  }
  store_window_state();
}

void zvrFrame::ShutdownGL(wxCloseEvent& event) {
  if (zvr_shutting_down) return;
  // A close that may be refused asks and passes the settings password
  // first; a forced one (the toolkit's session end) does not.
  if (event.CanVeto() && !confirm_close()) {
    event.Veto();
    return;
  }
  store_close_settings();
  // Before the canvas exists there is nothing to take down: the window stays.
  if (!canvas) {
    if (event.CanVeto()) event.Veto();
    return;
  }
  zvr_shutting_down = true;
  if (g_heapmanager) g_heapmanager->set_shutting_down(true);
  SetDropTarget(nullptr);
  canvas->SetDropTarget(nullptr);
  zvrApp* app = zvr_app();
  if (zvrSlaveframe* output = app ? app->output_frame() : nullptr) {
    app->forget_output_window();
    output->Disable();
    output->Hide();
    output->Destroy();
  }
  Iconize(true);

  // Widgets and fonts free GL names as they go: the context stays current
  // on the main canvas (it exists even while the window is minimised).
  wxGLContext* context = app ? app->get_glcontext() : nullptr;
  if (context && canvas->GetXWindow() != 0) canvas->SetCurrent(*context);
  // Joined: no frame tick runs from here on.
  canvas->stop_frame_clock();
  wxMilliSleep(200);
  {
    // No undo step is stored while the show's objects go.
    zvr_undo_detail::restore_guard no_undo;
    {
      SingletonAccessor<zvr_config> cfg;
      cfg->set_int("/stability/", "runcount", cfg->get_int("/stability/", "runcount", 0) + 1);
    }
    // A step that throws is recorded and the next one still runs: the
    // program must go down whole.
    const auto step = [](int line, const std::function<void()>& release) {
      try {
        release();
      } catch (...) {
        if (wxLog::IsLevelEnabled(wxLOG_Debug, wxASCII_STR(wxLOG_COMPONENT))) {
          const wxLogRecordInfo info(__FILE__, line, "ShutdownGL", wxLOG_COMPONENT);
          wxLog::OnLog(wxLOG_Debug, wxString::Format("severe exception at %s (%i)", __FILE__, line), info);
        }
      }
    };
    step(__LINE__, zvr_stop_osc_module);
    step(__LINE__, zvr_release_io_devices);
    step(__LINE__, zvr_release_resolver_reference);
    step(__LINE__, zvr_destroy_widgets);
    step(__LINE__, zvr_destroy_effects);
    step(__LINE__, zvr_release_skin);
    step(__LINE__, zvr_destroy_media_cache);
    step(__LINE__, zvr_destroy_text_renderer);
    // Saved before the audio manager goes: nothing the sound library does
    // while its stream and server end can cost the run's settings.
    step(__LINE__, [] {
      zvr_store_audio_settings();
      SingletonAccessor<zvr_config> cfg;
      if (!cfg->save())
        log_error("S038: The configuration could not be written at shut-down: " + config_directory_path() + "config.xml");
    });
    step(__LINE__, zvr_release_audio_manager);
    step(__LINE__, zvr_release_lasting_references);
  }
  // Before its windows go: unbinding flushes to the window last drawn on.
  if (app) {
    app->release_glcontext();
    app->forget_windows();
  }
  // A splash without time-out (after a crashed run) would keep the program alive.
  if (wxWindow* splash = wxWindow::FindWindowById(zvr_splash_window_id)) splash->Destroy();
  canvas->Destroy();
  canvas = nullptr;
  Destroy();
}
