#pragma once
#include <wx/defs.h>
#include <wx/string.h>

// The one place modal dialogs ask before they block: a test queues the
// operator's answers ahead (the button pressed, the file chosen). With no
// answer queued the real dialog is shown, unless the action asking is remote
// (core/action_origin.h), or a frame's work asks while the operator has a
// dialog up: then nobody is there to answer, and the default answer is taken
// and logged without a window.
namespace zvr_modal_answers {

void queue_result(int modal_result);
void queue_file(const wxString& path);  // an empty path means "cancelled"
void clear();

// True and the answer when one is queued (taken from the front). With none
// queued for a remote action: true and remote_default (take_file: an empty
// path, "cancelled"), and the question is logged.
// `question` is what the log line names (the dialog's title or message).
bool take_result(int& modal_result, int remote_default = wxID_CANCEL, const wxString& question = wxString());
// The same, naming the default answer as its button reads.
bool take_result(int& modal_result, int remote_default, const wxString& question, const wxString& answer_name);
bool take_file(wxString& path, const wxString& question = wxString());

size_t pending_results();
size_t pending_files();

}  // namespace zvr_modal_answers
