#pragma once
#include <functional>

#include <wx/string.h>

// The status line of the lower-left panel (zvr_linksunten), which the widget
// base writes as the pointer moves over widgets. The panel installs its sink
// while it exists and removes it (empty function) when it goes. Main thread.
using t_status_line_sink = std::function<void(const wxString& status_text)>;
void zvr_set_status_line_sink(t_status_line_sink sink);
// The panel exists.
bool zvr_status_line_available();
// zvr_linksunten::info: the panel's status text becomes "[ " + text + " ]";
// nothing without a panel.
void zvr_status_line_info(const wxString& text);
