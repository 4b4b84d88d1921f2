/*
 * Gets a receiver name from a first-in, first-out queue of prepared answers, or from a modal text
 * dialog when the queue is empty.
 */
#include "preload/timeline_sequence_prompt.h"

#include <deque>

#include <wx/intl.h>
#include <wx/textdlg.h>

#include "core/process_state.h"

namespace {
std::deque<wxString>& answers() {
  static std::deque<wxString> queue;
  return queue;
}
}  // namespace

namespace zvr_receiver_name_answers {
void queue(const wxString& answer) { answers().push_back(answer); }
void clear() { answers().clear(); }
std::size_t pending() { return answers().size(); }
}  // namespace zvr_receiver_name_answers

wxString zvr_ask_receiver_name() {
  if (!answers().empty()) {
    // Copied, not referenced: pop_front destroys the element that front returns.
    const wxString answer = answers().front();
    answers().pop_front();
    return answer;
  }
  return wxGetTextFromUser(_("New receiver"), _("Enter new receiver"), "Layer 3 - ScaleXY ", zvr_main_window(), -1,
                           -1, true);
}
