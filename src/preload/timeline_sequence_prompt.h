#pragma once
#include <cstddef>

#include <wx/string.h>

// Asks the operator for a custom receiver's name ("New receiver" /
// "Enter new receiver", preset "Layer 3 - ScaleXY "). Tests queue the
// answers ahead; with none queued the dialog is shown. An empty answer is
// a cancelled entry.
wxString zvr_ask_receiver_name();

namespace zvr_receiver_name_answers {
void queue(const wxString& answer);
void clear();
std::size_t pending();
}  // namespace zvr_receiver_name_answers
