#pragma once
#include <wx/log.h>

// The end of the program's log chain: the toolkit's GUI log (errors and
// warnings gathered into a box at the next flush, status records on the main
// window's status line), except that an error or warning made where nobody
// may be asked (core/action_origin.h: the frame's own work among them) or on
// another thread goes to the status line: a box there would stop the show,
// and the frames its event loop runs would re-enter what raised it.
class zvr_error_box_log : public wxLogGui {
 protected:
  void DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo& info) override;
};
