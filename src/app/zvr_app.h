#pragma once
#include <memory>
#include <vector>
#include <wx/app.h>
#include <wx/cursor.h>
#include <wx/string.h>

#include "core/modal_dialog_guard.h"

class wxGLContext;
class wxMenu;
class wxWindow;
class zvrFrame;
class zvrSlaveframe;
class zvr_logwindow;
namespace zvr_platform {
class lazy_library_probe;
}

// The application object of the main program: runs the start-up in its fixed
// order, owns the shared OpenGL context, builds the window title and answers
// the render size.
class zvrApp : public wxApp {
 public:
  zvrApp();
  ~zvrApp() override;

  bool OnInit() override;
  int OnExit() override;
  // Lets go of the GL context before the toolkit destroys the remaining windows.
  void CleanUp() override;

  // The file the start-up loads as the show (the command line's show file);
  // replaces any earlier one and opens nothing by itself.
  void MacOpenFile(const wxString& path);
  const wxString& file_to_open() const { return file_to_open_; }

  // The one context every canvas draws with; made on the first call for the
  // main canvas (OpenGL 3.3, compatibility profile).
  wxGLContext* get_glcontext();
  // Deletes the context while its windows still exist (the main window's
  // close, after the last drawing); no context is current afterwards.
  void release_glcontext();

  wxString build_title();
  // After the start-up: the title followed by " " (saved) or "*" (modified).
  void update_title_mark(bool saved);
  // Each frame: the mark follows the show editor's unsaved changes, whatever
  // made them (an undo step, a preload place, the set).
  void follow_unsaved_changes(bool unsaved);
  void set_show_title(const wxString& show_name);
  // The show's name and the window's title, to come back to when a show
  // save or load fails after its members named their staged files.
  struct t_title {
    wxString show_name;
    wxString window_title;
  };
  t_title kept_title() const;
  void restore_title(const t_title& title);

  // Pixel size of the composed output, at least 1 x 1.
  void get_render_size(int& width, int& height) const;

  wxMenu* capture_menu() const { return capture_menu_; }
  zvrFrame* main_frame() const { return main_frame_; }
  zvrSlaveframe* output_frame() const { return output_frame_; }
  zvr_logwindow* log_window() const { return log_window_; }
  const wxCursor& output_cursor() const { return output_cursor_; }
  const wxString& title() const { return title_; }

  // Start-up steps, called by OnInit only; public so that a test can run one
  // step on its own.
  void create_main_frame();
  void create_menu_bar();
  void create_log_window();
  void create_canvases();
  void create_output_cursor();
  void apply_main_window_geometry();
  void setup_kiosk_mode();
  void apply_output_window_geometry();
  void run_startup_io();

  // The main window's close forgets the windows it destroys.
  void forget_windows();
  // The output window alone, when the close takes it down first.
  void forget_output_window();

 private:
  // Shows the "Init protocol" box for one step when start-up messages are on.
  void announce(const char* step) const;
  // Starts the check of the lazily loaded libraries off the main thread; it
  // tells each that cannot be loaded in the log window and the status line.
  void start_library_probe();
  // The start-up's error reports, on the status line (they are in the log).
  static void tell_startup_reports(const std::vector<wxString>& reports);
  // Steps 13 and 14: the GL context, the extension check and the main objects.
  bool start_opengl();

  // Owned by the menu bar.
  wxMenu* capture_menu_ = nullptr;
  // Not owned; only during start-up.
  wxWindow* splash_ = nullptr;
  wxCursor output_cursor_;
  wxString file_to_open_;
  // Owned by the toolkit.
  zvrFrame* main_frame_ = nullptr;
  zvrSlaveframe* output_frame_ = nullptr;
  wxString show_name_;
  bool title_marks_unsaved_ = false;  // the window's title ends with "*"
  // The active log target; the toolkit deletes it.
  zvr_logwindow* log_window_ = nullptr;

  wxString title_;
  bool announce_steps_ = false;
  std::unique_ptr<wxGLContext> glcontext_;
  // From the log window's creation to the exit, which cancels it if it still runs.
  std::unique_ptr<zvr_platform::lazy_library_probe> library_probe_;
  // Every modal dialog of the program passes it while the object lives.
  zvr_modal_dialog_guard dialog_guard_;
};

// The process's application object, or null when there is none.
zvrApp* zvr_app();

// The factory the toolkit calls to make the application object.
wxAppConsole* zvr_create_application();
