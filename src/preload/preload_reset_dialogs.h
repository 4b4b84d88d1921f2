#pragma once
#include <cstdint>

#include <wx/dialog.h>
#include <wx/string.h>

#include "preload/preload_clip.h"

class wxButton;
class wxCommandEvent;
class wxRadioBox;
class wxSpinCtrl;
class wxStaticText;
class wxWindow;

// "Reset clip?": asks, for one preload place, what a new medium does to its
// loaded or edited settings. The layout base; its handlers only skip.
class reset_this : public wxDialog {
 public:
  explicit reset_this(wxWindow* parent);
  ~reset_this() override;

 protected:
  virtual void on_reset_settings(wxCommandEvent& event);
  virtual void on_keep_settings(wxCommandEvent& event);
  virtual void on_skip_preload(wxCommandEvent& event);
  virtual void on_cancel_all(wxCommandEvent& event);

 public:
  wxStaticText* message_text = nullptr;
  wxButton* reset_settings_button = nullptr;
  wxButton* keep_settings_button = nullptr;
  wxButton* skip_preload_button = nullptr;
  wxButton* cancel_all_button = nullptr;
};

// The answers: 0 reset, 1 keep, 2 skip, 3 cancel all; the close box gives
// something else, which the caller takes as keep.
class zvr_dialog_preload_reset_this : public reset_this {
 public:
  static constexpr int reset_settings = 0;
  static constexpr int keep_settings = 1;
  static constexpr int skip_preload = 2;
  static constexpr int cancel_all = 3;

  // The text names the place (place_index from 0).
  zvr_dialog_preload_reset_this(wxWindow* parent, int32_t place_index);
  // A queued modal answer is returned without showing the dialog.
  int ShowModal() override;

 protected:
  void on_reset_settings(wxCommandEvent& event) override;
  void on_keep_settings(wxCommandEvent& event) override;
  void on_skip_preload(wxCommandEvent& event) override;
  void on_cancel_all(wxCommandEvent& event) override;
};

// "Import Multiple Clips": the place an import starts at and the policy for
// every place it fills. The layout base.
class reset_all : public wxDialog {
 public:
  explicit reset_all(wxWindow* parent);
  ~reset_all() override;

  wxStaticText* start_text = nullptr;
  wxSpinCtrl* start_spin = nullptr;
  wxRadioBox* policy_choice = nullptr;
  wxButton* ok_button = nullptr;
  wxButton* cancel_button = nullptr;
};

class zvr_dialog_preload_reset_all : public reset_all {
 public:
  explicit zvr_dialog_preload_reset_all(wxWindow* parent);
  // A queued modal answer is returned without showing the dialog; a queued
  // form (zvr_preload_import_answers) is entered into the controls first.
  int ShowModal() override;
};

// The text "Preload N: Reset clip?" for the place with index place_index.
wxString preload_reset_question(int32_t place_index);

// The radio selection of "Import Multiple Clips" as a policy (0 reset,
// 1 keep, 2 ask); anything else is taken as ask.
t_preload_reset_policy preload_policy_of_selection(int selection);

// Asks "Reset clip?" for the place; the dialog's result (0 to 3, or another
// value for the close box).
int ask_preload_reset(int32_t place_index);

// Asks "Import Multiple Clips" for a bank of place_count places, starting
// the spin at start_place (from 0). True on Ok, with the chosen start
// place (from 0) and policy; false (nothing changed) otherwise.
bool ask_preload_import(int32_t place_count, int32_t& start_place, t_preload_reset_policy& policy);

// What a test enters into "Import Multiple Clips" before its queued answer
// is taken (zvr_modal_answers::queue_result with wxID_OK). Main thread.
namespace zvr_preload_import_answers {
// The spin value (1 means place 0) and the radio selection (0, 1, 2).
void queue_form(int32_t spin_value, int radio_selection);
void clear();
}  // namespace zvr_preload_import_answers
