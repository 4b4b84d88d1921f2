#pragma once
#include <memory>
#include <wx/frame.h>

class wxFileHistory;
class wxMouseCaptureLostEvent;
class zvrGLCanvas;

// The main window, as far as the start-up and the shut-down need it: the
// canvas, the recent show files and the close that takes the program down.
class zvrFrame : public wxFrame {
 public:
  // Recent show files: 9 entries, the first with this identifier.
  static constexpr int recent_files_count = 9;
  static constexpr int recent_files_first_id = 5051;

  zvrFrame(const wxString& title, const wxPoint& position, const wxSize& size);
  ~zvrFrame() override;

  wxFileHistory& file_history() { return *file_history_; }

  // Loads the show at path; an empty path means "defaultshowfile" under
  // "/windows/misc/", and with that empty too nothing is loaded. A path
  // ending in "zvs" is a set, one in "zvr" a show archive, anything else an
  // old XML showfile (show_commands.cpp).
  void load_showfile(const wxString& path);
  // Puts the path first in the recent files and writes them to "mru_showfile0" ...
  void add_to_recent_files(const wxString& path);
  // Saves the show to its file, asking for one when it has none yet; true
  // when it was written.
  bool save_show();

  // The close handler: asks, passes the settings password, stores the
  // window state, closes the output window, stops the frame clock, releases
  // the program's objects in a fixed order, saves the configuration and
  // closes the main window.
  void ShutdownGL(wxCloseEvent& event);

  zvrGLCanvas* canvas = nullptr;  // a child window, owned by the toolkit

 private:
  void on_exit(wxCommandEvent& event);
  // The newest user action's group of undo steps, undone or redone.
  void on_undo(wxCommandEvent& event);
  // Handled by the main canvas.
  void on_reload_effects(wxCommandEvent& event);
  void on_clear_all_caches(wxCommandEvent& event);
  // Runs the IO settings dialog (io_settings_command.cpp).
  void on_io_settings(wxCommandEvent& event);
  void on_mouse_capture_lost(wxMouseCaptureLostEvent& event);
  // "Lock": a locked window snaps back to its configured place and size;
  // held Alt lets it move.
  void on_move(wxMoveEvent& event);
  void on_redo(wxCommandEvent& event);
  // Unless the main window is minimised, its geometry as "lastposX",
  // "lastposY", "lastsizeX", "lastsizeY".
  void store_window_state();
  // "do_only_warps" and the main window's last geometry.
  void store_close_settings();
  // The close's questions: shut down at all (not in kiosk mode), the
  // settings password, and save unsaved changes of the show first. False:
  // the program keeps running.
  bool confirm_close();

  // ---- the show commands (show_commands.cpp) ----
  void on_new_show(wxCommandEvent& event);
  void on_load(wxCommandEvent& event);
  void on_save(wxCommandEvent& event);
  void on_save_as(wxCommandEvent& event);
  void on_load_showfile(wxCommandEvent& event);
  void on_edit_showfile(wxCommandEvent& event);
  void on_recent_file(wxCommandEvent& event);
  void on_open_movie(wxCommandEvent& event);
  void on_go_kiosk_mode(wxCommandEvent& event);
  void on_clear_set(wxCommandEvent& event);
  void on_import_set(wxCommandEvent& event);
  void on_copy(wxCommandEvent& event);
  void on_paste(wxCommandEvent& event);
  void on_log_window(wxCommandEvent& event);
  void on_open_config_directory(wxCommandEvent& event);
  // Loads an old XML showfile's parts; false when it cannot be read.
  bool load_xml_showfile(const wxString& path);
  // The settings-password gate; grants while there is none.
  bool gate_passes() const;

  std::unique_ptr<wxFileHistory> file_history_;

  wxDECLARE_EVENT_TABLE();
};
