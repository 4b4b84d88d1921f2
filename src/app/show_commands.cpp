// The main window's commands on the show as a whole: New, Load, Save, Save
// as, the recent files, the showfile loader; and the editor's commands of the
// File and Set menus (Open Movie, kiosk mode, Copy and Paste, Clear and Import Set) and the
// log window and configuration folder of the Settings menu.
#include <functional>

#include <tinyxml.h>
#include <wx/filedlg.h>
#include <wx/filehistory.h>
#include <wx/filename.h>
#include <wx/intl.h>

#include "app/main_frame.h"
#include "app/menu_ids.h"
#include "app/zvr_app.h"
#include "preload/preload_bank.h"
#include "core/action_origin.h"
#include "core/config.h"
#include "core/desktop_tools.h"
#include "core/logging.h"
#include "core/logwindow.h"
#include "core/messagebox.h"
#include "core/modal_answers.h"
#include "core/process_state.h"
#include "core/singleton.h"
#include "core/splash.h"
#include "core/text_codec.h"
#include "core/xml_file_reading.h"
#include "io/io_base.h"
#include "media/globalmediacache.h"
#include "playlist/playlist.h"
#include "playlist/playlist_links.h"
#include "show/set.h"
#include "ui/editor.h"
#include "ui/showfile_progress.h"
#include "widgets/widget_registry.h"

namespace {

const char* const k_recent_section = "/filesaving/lastfile/";

wxString recent_key(std::size_t index) { return wxString::Format("mru_showfile%zu", index); }

}  // namespace

bool zvrFrame::gate_passes() const {
  // The settings-password gate is not part of the program yet: every command passes.
  return !editor_instance || !editor_instance->links.settings_gate || editor_instance->links.settings_gate();
}

void zvrFrame::add_to_recent_files(const wxString& path) {
  if (path.empty()) return;
  file_history_->AddFileToHistory(path);
  SingletonAccessor<zvr_config> cfg;
  for (std::size_t i = 0; i < file_history_->GetCount(); ++i)
    cfg->set_string(k_recent_section, recent_key(i), file_history_->GetHistoryFile(i));
}

bool zvrFrame::save_show() {
  zvr_editor* editor = editor_instance;
  if (!editor) return false;
  // However it was asked for (key, menu, the question of New Show), a save
  // that fails is told to the operator, not only to the log.
  const zvr_operator_request_scope asked;
  if (editor->never_saved || !editor->current_file.FileExists()) {
    if (!editor->show_file_dialog(false)) return false;
  }
  if (!editor->save_file(editor->current_file)) return false;
  editor->never_saved = false;
  // Only Load and Save as put a show on the recent files.
  if (zvrApp* app = zvr_app()) app->update_title_mark(true);
  return true;
}

void zvrFrame::load_showfile(const wxString& path) {
  wxString file = path;
  if (file.empty()) {
    SingletonAccessor<zvr_config> cfg;
    file = cfg->get_string("/windows/misc/", "defaultshowfile", "");
  }
  if (file.empty()) return;
  // By their last letters, a dot or not, in this case only.
  if (file.EndsWith("zvs")) {
    if (g_set) g_set->reset_and_load(file);
    return;
  }
  if (file.EndsWith("zvr")) {
    zvr_editor* editor = editor_instance;
    if (!editor) return;
    if (!wxFileName::FileExists(file)) {
      // Asking would block the show machine for a sender that is not at it.
      log_error("S041: Show not loaded, the file does not exist: " + file);
      return;
    }
    // Nobody is at the screen for a remote load, and the show plays on:
    // the file is read off the frame, the members load at a later frame.
    if (action_is_remote()) {
      editor->load_file_in_background(wxFileName(file), [](bool loaded) {
        if (!loaded || !editor_instance) return;
        if (zvrApp* app = zvr_app()) app->update_title_mark(true);
      });
      return;
    }
    // A show opened by its path (a peer, the browser, the recent files, the
    // start-up) leaves the recent files as they are: only Load and Save as add.
    if (editor->load_from_path(file)) {
      if (zvrApp* app = zvr_app()) app->update_title_mark(true);
    }
    return;
  }
  load_xml_showfile(file);
}

bool zvrFrame::load_xml_showfile(const wxString& path) {
  TiXmlDocument doc;
  const TiXmlElement* members = nullptr;
  if (zvr_load_xml_file(doc, to_bytes(path))) {
    const TiXmlElement* root = doc.FirstChildElement("zvr_showfile");
    members = root ? root->FirstChildElement("showfilemembers") : nullptr;
  }
  if (!members) {
    log_error("S042: Showfile not loaded, it cannot be read or is no showfile: " + path);
    return false;
  }
  auto part = [members](const char* name) {
    const char* v = members->Attribute(name);
    return v ? from_bytes(v) : wxString();
  };
  // Modeless and repainted by hand: the parts load on this thread.
  zvr_progressdialog* progress = new zvr_progressdialog(wxTheApp ? wxTheApp->GetTopWindow() : nullptr);
  progress->set_title_line(wxGetTranslation("Load showfile ") + " " + wxFileName(path).GetFullName());
  progress->refresh_now();
  progress->set_range(7);
  progress->refresh_now();
  // Not over the splash of the start-up.
  if (!wxWindow::FindWindowById(zvr_splash_window_id)) progress->Show();
  // A part that fails does not stop the next ones; each reports itself.
  auto step = [progress](const char* label, const wxString& file, const std::function<void()>& load) {
    progress->set_step_line(wxGetTranslation(label));
    progress->advance();
    progress->refresh_now();
    if (!file.empty()) load();
  };
  auto load_part = [](zvr_filesaveable* role, const wxString& file) {
    if (role) role->load_from_path(file);
  };
  const wxString set_file = part("setfile"), preload_file = part("preloadfile"), keystone_file = part("keystonefile"),
                 playlist_file = part("playlistfile"), midi_file = part("midifile"), dmx_file = part("dmxfile"),
                 keyboard_file = part("keyboardfile");
  step("Set", set_file, [&] {
    if (g_set) g_set->reset_and_load(set_file);
  });
  step("Preload", preload_file, [&] { load_part(zvr_preloadbank::instance, preload_file); });
  step("Keystone", keystone_file, [&] {
    if (editor_instance) editor_instance->load_keystone_file(keystone_file);
  });
  step("Playlist", playlist_file,
       [&] { zvr_with_playlist([&](zvr_playlist& playlist) { load_part(&playlist, playlist_file); }); });
  step("Midi Map", midi_file, [&] { load_part(find_io_device("midi"), midi_file); });
  step("DMX Map", dmx_file, [&] { load_part(find_io_device("dmx"), dmx_file); });
  step("Keyboard Map", keyboard_file, [&] { load_part(find_io_device("keyboard"), keyboard_file); });
  // Deleted when the loop is idle again: until then it can still be read.
  progress->Destroy();
  return true;
}

void zvrFrame::on_new_show(wxCommandEvent&) {
  if (!gate_passes() || !editor_instance) return;
  zvr_messagebox ask(this, wxGetTranslation("Do you want to save the current show?"),
                     wxGetTranslation("Save current show"), wxYES_NO | wxCANCEL);
  const int answer = ask.ShowModal();
  if (answer == wxID_CANCEL) return;
  // A save that did not happen keeps the show: nothing is cleared then.
  if (answer == wxID_YES && !save_show()) return;
  for (int id : {zvr_menu_id::clear_preload, zvr_menu_id::clear_playlist, zvr_menu_id::clear_set,
                 zvr_menu_id::reset_keystone}) {
    wxCommandEvent clear(wxEVT_MENU, id);
    ProcessWindowEvent(clear);
  }
  // The next Save asks for a file: the cleared show is not the old one.
  editor_instance->never_saved = true;
}

void zvrFrame::on_load(wxCommandEvent&) {
  if (!gate_passes() || !editor_instance) return;
  if (editor_instance->load()) {
    add_to_recent_files(editor_instance->current_file.GetFullPath());
    if (zvrApp* app = zvr_app()) app->update_title_mark(true);
  }
}

void zvrFrame::on_save(wxCommandEvent&) {
  if (gate_passes()) save_show();
}

void zvrFrame::on_save_as(wxCommandEvent&) {
  zvr_editor* editor = editor_instance;
  if (!gate_passes() || !editor) return;
  const zvr_operator_request_scope asked;
  const wxFileName before = editor->current_file;
  if (!editor->show_file_dialog(false)) return;
  if (editor->save_file(editor->current_file)) {
    editor->never_saved = false;
    add_to_recent_files(editor->current_file.GetFullPath());
    if (zvrApp* app = zvr_app()) app->update_title_mark(true);
  } else {
    // A file that was not written never becomes the show's.
    editor->current_file = before;
  }
}

void zvrFrame::on_load_showfile(wxCommandEvent&) {
  if (!gate_passes()) return;
  wxString path;
  if (!zvr_modal_answers::take_file(path, wxGetTranslation("Load Showfile"))) {
    wxFileDialog dialog(this, wxGetTranslation("Load Showfile"), "", "", "*.zvrshowfile", wxFD_OPEN);
    dialog.Centre(wxBOTH);
    if (dialog.ShowModal() != wxID_OK) return;
    path = dialog.GetPath();
  }
  if (!path.empty()) load_showfile(path);
}

void zvrFrame::on_edit_showfile(wxCommandEvent&) {
  zvr_messagebox note(this, wxGetTranslation("Please use the new *.zvr showfiles. Simply save under a new name."),
                      wxGetTranslation("Please update your show"), wxOK);
  note.ShowModal();
}

void zvrFrame::on_recent_file(wxCommandEvent& event) {
  if (!gate_passes()) return;
  const std::size_t index = static_cast<std::size_t>(event.GetId() - recent_files_first_id);
  if (index >= file_history_->GetCount()) return;
  const wxString path = file_history_->GetHistoryFile(index);
  if (path.empty()) return;
  // A show that is gone is looked for with the open dialog: the operator
  // chose it and is at the screen (a remote load of a missing show only logs).
  if (path.EndsWith("zvr") && !wxFileName::FileExists(path) && !action_is_remote() && editor_instance) {
    if (editor_instance->load_from_path(path))
      if (zvrApp* app = zvr_app()) app->update_title_mark(true);
    return;
  }
  load_showfile(path);
}

void zvrFrame::on_open_movie(wxCommandEvent&) {
  if (!gate_passes()) return;
  if (g_globalmediacache) g_globalmediacache->load();
  if (editor_instance) editor_instance->current_tab = zvr_editor::live_editor_page;
}

void zvrFrame::on_go_kiosk_mode(wxCommandEvent&) {
  if (gate_passes() && editor_instance) editor_instance->set_kiosk_mode(true);
}

void zvrFrame::on_clear_set(wxCommandEvent&) {
  if (gate_passes() && g_set) g_set->delete_all_patches();
}

void zvrFrame::on_import_set(wxCommandEvent&) {
  if (gate_passes() && g_set) g_set->load();
}

void zvrFrame::on_copy(wxCommandEvent&) {
  if (!g_widgetregistry) return;
  g_widgetregistry->copy_source = g_widgetregistry->pressed_widget;
  if (zvr_widget* pressed = g_widgetregistry->pressed_widget.get()) pressed->notify_hook();
}

void zvrFrame::on_paste(wxCommandEvent&) {
  if (!g_widgetregistry) return;
  if (zvr_widget* pressed = g_widgetregistry->pressed_widget.get()) pressed->take_dragged_value();
}

void zvrFrame::on_log_window(wxCommandEvent&) {
  if (!gate_passes()) return;
  zvrApp* app = zvr_app();
  if (zvr_logwindow* log = app ? app->log_window() : nullptr) log->Show();
}

void zvrFrame::on_open_config_directory(wxCommandEvent&) {
  // An argument list, never a shell command: the path may hold anything.
  if (gate_passes()) shell_open(config_directory_path());
}
