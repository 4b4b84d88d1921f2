#pragma once
#include <wx/string.h>

// The playlist's "Go to cue" question: a cue number or the start of a row
// comment. False when the operator cancelled. A queued modal answer (the
// result, then the typed text as a file answer) is taken instead of showing
// the dialog. Main thread.
bool ask_go_to_cue(wxString& entered);
