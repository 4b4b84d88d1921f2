#pragma once
#include <cstddef>

#include <wx/string.h>

// The name asked for a new patch ("New Patch Name"), centred on the main
// window; empty for a cancel. An answer queued ahead is taken instead of
// showing the prompt (the test seam); the frame cycle pauses while the real
// prompt is up. Main thread.
wxString zvr_ask_patch_name(const wxString& default_name);

namespace zvr_patch_name_answers {
void queue(const wxString& answer);  // an empty answer means "cancelled"
// The name offered by the last prompt, queued answer or not.
wxString last_offered();
void clear();
std::size_t pending();
}  // namespace zvr_patch_name_answers
