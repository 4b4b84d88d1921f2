/*
 * Checks the log level first, so a disabled debug level builds no record.
 */
#include "media/media_debug_log.h"

#include <wx/log.h>

void media_log_debug(const char* function, const wxString& text) {
  if (!wxLog::IsLevelEnabled(wxLOG_Debug, wxASCII_STR(wxLOG_COMPONENT))) return;
  wxLogRecordInfo info("zvr_media", 0, function, wxLOG_COMPONENT);
  wxLog::OnLog(wxLOG_Debug, text, info);
}
