#pragma once
#include <wx/string.h>

// The one place modal dialogs ask before they block: a test queues the
// operator's answers ahead (the button pressed, the file chosen). With no
// answer queued the real dialog is shown.
namespace zvr_modal_answers {

void queue_result(int modal_result);
void queue_file(const wxString& path);  // an empty path means "cancelled"
void clear();

// True and the answer when one is queued (taken from the front).
bool take_result(int& modal_result);
bool take_file(wxString& path);

size_t pending_results();
size_t pending_files();

}  // namespace zvr_modal_answers
