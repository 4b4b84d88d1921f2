#pragma once
#include <vector>

#include <wx/string.h>

class zvr_logwindow;

// The log window's lines, as it shows them.
std::vector<wxString> log_lines(zvr_logwindow* log);
