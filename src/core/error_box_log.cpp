/*
 * Lowers the level of unattended warnings and errors before the GUI log sees them.
 */
#include "core/error_box_log.h"

#include <wx/thread.h>

#include "core/action_origin.h"

void zvr_error_box_log::DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo& info) {
  const bool unattended = action_is_remote() || info.threadId != wxThread::GetMainId();
  // Smaller level values are more severe, so this takes in errors as well as warnings.
  const wxLogLevel shown = level <= wxLOG_Warning && unattended ? wxLogLevel(wxLOG_Status) : level;
  wxLogGui::DoLogRecord(shown, msg, info);
}
