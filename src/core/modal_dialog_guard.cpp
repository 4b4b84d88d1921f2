#include "core/modal_dialog_guard.h"

#include <wx/dialog.h>
#include <wx/msgdlg.h>

#include "core/action_origin.h"
#include "core/logging.h"
#include "core/process_state.h"

namespace {

const char* const k_keep_painting = "zvr_modaldialog_but_keep_painting";

wxString answer_name(int answer) {
  switch (answer) {
    case wxID_OK:
      return "Ok";
    case wxID_NO:
      return "No";
    default:
      return "Cancel";
  }
}

}  // namespace

zvr_modal_dialog_guard::zvr_modal_dialog_guard() { Register(); }

zvr_modal_dialog_guard::~zvr_modal_dialog_guard() {
  // A guard going while its dialogs are up leaves the frames as it found them.
  if (!shown_.empty()) zvr_modal_ui_open = shown_.front().second;
}

int zvr_modal_dialog_guard::unattended_answer(wxDialog* dialog) {
  if (const auto* box = dynamic_cast<const wxMessageDialogBase*>(dialog)) {
    const long style = box->GetMessageDialogStyle();
    if (style & wxCANCEL) return wxID_CANCEL;
    if (style & wxYES_NO) return wxID_NO;  // nobody agreed
    return wxID_OK;
  }
  return wxID_CANCEL;
}

int zvr_modal_dialog_guard::Enter(wxDialog* dialog) {
  if (!dialog) return wxID_NONE;
  if (action_is_remote()) {
    const int answer = unattended_answer(dialog);
    wxString what = "\"" + dialog->GetTitle() + "\"";
    if (const auto* box = dynamic_cast<const wxMessageDialogBase*>(dialog)) what += ": " + box->GetMessage();
    what.Replace("\n", " ");
    log_info_text("S090: " + action_origin_name(current_action_origin()) + " would have opened the dialog " + what +
                  "; not shown, answered " + answer_name(answer));
    return answer;
  }
  const bool was_paused = zvr_modal_ui_open.load();
  if (dialog->GetName() != k_keep_painting) zvr_modal_ui_open = true;
  shown_.emplace_back(dialog, was_paused);
  return wxID_NONE;
}

void zvr_modal_dialog_guard::Exit(wxDialog* dialog) {
  for (auto it = shown_.rbegin(); it != shown_.rend(); ++it) {
    if (it->first != dialog) continue;
    zvr_modal_ui_open = it->second;
    shown_.erase(std::next(it).base());
    return;
  }
}
