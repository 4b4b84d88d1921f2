/*
 * Gets a cue as free text, from a queued answer or a dialog, and leaves its meaning to the caller.
 */
#include "playlist/go_to_cue_dialog.h"

#include <wx/defs.h>
#include <wx/intl.h>
#include <wx/textdlg.h>

#include "core/modal_answers.h"

bool ask_go_to_cue(wxString& entered) {
  int result = wxID_CANCEL;
  entered.clear();
  if (zvr_modal_answers::take_result(result, wxID_CANCEL, wxGetTranslation("Go to cue"))) {
    if (result == wxID_OK && !zvr_modal_answers::take_file(entered)) entered.clear();
    return result == wxID_OK;
  }
  wxTextEntryDialog dialog(nullptr, wxGetTranslation("Enter cue number or name"), wxGetTranslation("Go to cue"), "",
                           wxTextEntryDialogStyle | wxCENTRE);
  result = dialog.ShowModal();
  // The field is read after a cancel too, so `entered` counts only when the result is true.
  entered = dialog.GetValue();
  return result == wxID_OK;
}
