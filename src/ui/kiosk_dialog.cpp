// The show editor's side of kiosk mode: the overlay's dialog and the lock
// on the keyboard.
#include <wx/app.h>
#include <wx/event.h>
#include <wx/intl.h>

#include "core/modal_answers.h"
#include "core/process_state.h"
#include "io/io_keyboard.h"
#include "ui/editor.h"
#include "ui/kiosk_mode_dialog.h"

void zvr_editor::run_kiosk_dialog() {
  wxWindow* parent = zvr_main_window();
  if (!parent && wxTheApp) parent = wxTheApp->GetTopWindow();
  zvr_dialog_kioskmode dialog(parent);
  // A queued answer stands for the operator: OK is "End Kiosk Mode" with
  // the password field as it is, anything else the close box.
  int answer = wxID_CANCEL;
  if (zvr_modal_answers::take_result(answer, wxID_CANCEL, wxGetTranslation("Kiosk Mode"))) {
    wxCommandEvent end(wxEVT_BUTTON, zvr_dialog_kioskmode::end_kiosk_mode_id);
    if (answer == wxID_OK) dialog.on_end_kiosk_mode(end);
  } else {
    dialog.ShowModal();
  }
  set_kiosk_mode(!dialog.leave_kiosk_mode);
}

void zvr_editor::set_kiosk_mode(bool on) {
  in_kiosk_mode = on;
  // The keyboard posts no events while the show is locked.
  if (g_iokeyboard) g_iokeyboard->kiosk_mode = on;
}
