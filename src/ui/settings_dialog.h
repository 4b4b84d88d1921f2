#pragma once
#include <functional>

#include <wx/dialog.h>

class wxButton;

#include "core/frame_work_pause.h"

// The settings dialogs' common ground: the modal run asks the queued modal
// answers first (core/modal_answers.h). With one queued, the dialog is not
// shown; the test's form hook fills its controls as the operator would and
// the answer ends the run. Main thread.
class zvr_settings_dialog : public wxDialog {
 public:
  using wxDialog::wxDialog;
  int ShowModal() override;
  // OK first evaluates a formula still standing in a spin's field.
  bool TransferDataFromWindow() override;

  // Test seam: called with the dialog before a queued answer is returned.
  static std::function<void(wxDialog&)>& form_hook();

 protected:
  // Lays the body out over a centred OK / Cancel row (OK the default) and
  // fits the dialog to it; the buttons come back through ok and cancel.
  void lay_out_with_ok_cancel(wxWindow* body, wxButton*& ok, wxButton*& cancel);

  // The answer taken without a window when a remote action (OSC, a cue)
  // opened the dialog and nobody is there to answer it.
  int remote_answer_ = wxID_CANCEL;
};

// Stores the dialog's position under "/dialog" + name + "/" "posx", "posy".
void store_dialog_position(const wxDialog& dialog, const char* name);
