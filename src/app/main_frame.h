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
  // "/windows/misc/", and with that empty too nothing is loaded.
  void load_showfile(const wxString& path);

  // The close handler: stores the window state, stops the frame clock, saves
  // the configuration, releases what the start-up holds and closes both windows.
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
  void on_redo(wxCommandEvent& event);
  void store_window_state();

  std::unique_ptr<wxFileHistory> file_history_;

  wxDECLARE_EVENT_TABLE();
};
