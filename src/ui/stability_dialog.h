#pragma once
#include <functional>

#include "ui/settings_dialog.h"

class wxButton;
class wxCheckBox;
class wxChoice;
class wxNotebook;
class wxPanel;
class wxSlider;
class wxStaticText;
class wxTextCtrl;

// "Stability and Performance": log level, power, watchdog program, frame
// rate, VSync, antialiasing, disk lookahead and SSD reading, and the
// settings password, which its button sets at once. Main thread.
class zvr_dialogperfstab : public zvr_settings_dialog {
 public:
  zvr_dialogperfstab(wxWindow* parent, const wxString& title);

  virtual void on_set_password(wxCommandEvent& event);
  // A checked SSD box limits the lookahead to 2 at any check box change.
  virtual void on_optimize_ssd(wxCommandEvent& event);
  // The program and directory fields follow the watchdog box.
  void on_watchdog(wxCommandEvent& event);

  wxStaticText* loglevel_label = nullptr;
  wxChoice* loglevel_choice = nullptr;
  wxCheckBox* crashmail_check = nullptr;
  wxCheckBox* power_check = nullptr;
  wxButton* password_button = nullptr;
  wxCheckBox* watchdog_check = nullptr;
  wxTextCtrl* program_field = nullptr;
  wxTextCtrl* directory_field = nullptr;
  wxPanel* stability_page = nullptr;
  wxStaticText* vsync_label = nullptr;
  wxCheckBox* vsync_check = nullptr;
  wxStaticText* framerate_label = nullptr;
  wxSlider* framerate_slider = nullptr;
  wxStaticText* antialiasing_label = nullptr;
  wxSlider* antialiasing_slider = nullptr;
  wxStaticText* lookahead_label = nullptr;
  wxSlider* lookahead_slider = nullptr;
  wxStaticText* ssd_label = nullptr;
  wxCheckBox* ssd_check = nullptr;
  wxPanel* performance_page = nullptr;
  wxNotebook* notebook = nullptr;
  wxButton* ok_button = nullptr;
  wxButton* cancel_button = nullptr;
};

// The password prompt of the dialog's button: a hidden entry prefilled with
// "password_prompt_text". Its own seam: a queued answer ends it after the
// test's hook typed (or did not type) into it.
class zvr_password_prompt : public wxDialog {
 public:
  zvr_password_prompt(wxWindow* parent, const wxString& prefilled);
  int ShowModal() override;
  static std::function<void(zvr_password_prompt&)>& form_hook();

  // Whether the operator changed the prefilled text at all.
  bool touched() const { return touched_; }

  wxTextCtrl* entry = nullptr;

 private:
  bool touched_ = false;
};

// The menu command: fill, run modally, on OK store every value and the
// position, then apply the swap interval. The modal result.
int run_stability_settings(wxWindow* parent, const std::function<void()>& apply_vsync);
