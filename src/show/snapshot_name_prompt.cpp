/*
 * Names a new patch: answers waiting in a queue are used up first, oldest first, and the wx text
 * dialog opens only once the queue is empty.
 */
#include "show/snapshot_name_prompt.h"

#include <deque>

#include <wx/intl.h>
#include <wx/textdlg.h>

#include "core/process_state.h"

namespace {
std::deque<wxString>& answers() {
  static std::deque<wxString> queue;
  return queue;
}
wxString& offered() {
  static wxString text;
  return text;
}
}  // namespace

namespace zvr_patch_name_answers {
void queue(const wxString& answer) { answers().push_back(answer); }
void clear() {
  answers().clear();
  offered().clear();
}
std::size_t pending() { return answers().size(); }
wxString last_offered() { return offered(); }
}  // namespace zvr_patch_name_answers

wxString zvr_ask_patch_name(const wxString& default_name) {
  offered() = default_name;
  if (!answers().empty()) {
    const wxString answer = answers().front();
    answers().pop_front();
    return answer;
  }
  // The exchange hands back the earlier flag, so a prompt opened while other modal UI is up leaves
  // it set on closing.
  const bool was_open = zvr_modal_ui_open.exchange(true);
  const wxString answer =
      wxGetTextFromUser(_("New Patch Name"), _("Enter Patch Name"), default_name, zvr_main_window(), -1, -1, true);
  zvr_modal_ui_open = was_open;
  return answer;
}
