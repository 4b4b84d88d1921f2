/*
 * Collects the text of each wxTextCtrl directly under the log's frame, split at newlines; the
 * frame must exist.
 */
#include "log_window_lines.h"

#include <wx/frame.h>
#include <wx/textctrl.h>

#include "core/logwindow.h"

std::vector<wxString> log_lines(zvr_logwindow* log) {
  std::vector<wxString> lines;
  for (wxWindow* child : log->GetFrame()->GetChildren())
    if (auto* text = dynamic_cast<wxTextCtrl*>(child))
      for (const wxString& l : wxSplit(text->GetValue(), '\n')) lines.push_back(l);
  return lines;
}
