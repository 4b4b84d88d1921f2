#pragma once
#include <functional>
#include <vector>

#include <wx/dialog.h>

#include "ui/kiosk_mode_file.h"

class wxButton;
class wxChoice;
class wxCommandEvent;
class wxTextCtrl;

// "Kiosk Mode": the prepared shows of "kioskmode.xml" (in the working
// folder, read at each opening), Select to start one behind the settings
// password, and End Kiosk Mode with the password typed here. Main thread.
class zvr_dialog_kioskmode : public wxDialog {
 public:
  static constexpr int show_choice_id = 6999;
  static constexpr int select_id = 7001;
  static constexpr int end_kiosk_mode_id = 7003;

  explicit zvr_dialog_kioskmode(wxWindow* parent);
  // A queued modal answer ends the run without a window (the form hook
  // first), as the settings dialogs do.
  int ShowModal() override;
  static std::function<void(zvr_dialog_kioskmode&)>& form_hook();

  virtual void on_show_choice(wxCommandEvent& event);
  virtual void on_end_kiosk_mode(wxCommandEvent& event);
  virtual void on_select_show(wxCommandEvent& event);

  std::vector<t_kiosk_mode_entry> entries;
  bool leave_kiosk_mode = false;  // set only by End Kiosk Mode
  wxChoice* show_choice = nullptr;
  wxTextCtrl* description = nullptr;
  wxButton* select_button = nullptr;
  wxTextCtrl* password_field = nullptr;
  wxButton* end_button = nullptr;

 private:
  void load_entries();
  void close_with(int code);
};

// The editor's kiosk button: builds, runs and destroys the dialog. True
// when kiosk mode is to stay on (the opposite of the leave flag).
bool run_kiosk_mode_dialog(wxWindow* parent);
