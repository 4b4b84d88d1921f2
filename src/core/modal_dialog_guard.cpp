/*
 * Hooks into the toolkit's modal dialogs: Enter either answers a dialog in place of the operator
 * or records it as shown, and Exit takes the record away. Each guard lists its own dialogs, while
 * g_operator_dialogs sums over all guards and feeds nobody_to_ask, so list and count must change
 * together.
 */
#include "core/modal_dialog_guard.h"

#include <wx/dialog.h>
#include <wx/msgdlg.h>

#include "core/action_origin.h"
#include "core/logging.h"

namespace {

// Operator dialogs up under every guard (main thread only).
int g_operator_dialogs = 0;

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

// Takes back dialogs still listed, which would otherwise count as up for good.
zvr_modal_dialog_guard::~zvr_modal_dialog_guard() { g_operator_dialogs -= static_cast<int>(shown_.size()); }

bool zvr_modal_dialog_guard::nobody_to_ask() {
  return action_is_remote() || (frame_work_running() && g_operator_dialogs > 0);
}

int zvr_modal_dialog_guard::operator_dialogs_up() { return g_operator_dialogs; }

int zvr_modal_dialog_guard::unattended_answer(wxDialog* dialog) {
  if (const auto* box = dynamic_cast<const wxMessageDialogBase*>(dialog)) {
    const long style = box->GetMessageDialogStyle();
    // Cancel is tested first: a box with Yes, No and Cancel answers Cancel, one with Yes and No
    // answers No.
    if (style & wxCANCEL) return wxID_CANCEL;
    if (style & wxYES_NO) return wxID_NO;  // nobody agreed
    return wxID_OK;
  }
  return wxID_CANCEL;
}

int zvr_modal_dialog_guard::Enter(wxDialog* dialog) {
  if (!dialog) return wxID_NONE;
  if (nobody_to_ask()) {
    const int answer = unattended_answer(dialog);
    wxString what = "\"" + dialog->GetTitle() + "\"";
    if (const auto* box = dynamic_cast<const wxMessageDialogBase*>(dialog)) what += ": " + box->GetMessage();
    what.Replace("\n", " ");
    // Without a remote action, nobody_to_ask can only have been true because of frame work, so the
    // frame is named.
    const zvr_action_origin who = action_is_remote() ? current_action_origin() : zvr_action_origin::frame;
    log_info_text("S090: " + action_origin_name(who) + " would have opened the dialog " + what +
                  "; not shown, answered " + answer_name(answer));
    return answer;
  }
  shown_.push_back(dialog);
  ++g_operator_dialogs;
  // wxID_NONE tells the toolkit to go on and show the dialog; another value becomes ShowModal's
  // result.
  return wxID_NONE;
}

void zvr_modal_dialog_guard::Exit(wxDialog* dialog) {
  for (auto it = shown_.rbegin(); it != shown_.rend(); ++it) {
    if (*it != dialog) continue;
    // A reverse iterator's base() lies one element further on, hence std::next: for the last of
    // two dialogs this erases index 1.
    shown_.erase(std::next(it).base());
    --g_operator_dialogs;
    return;
  }
}
