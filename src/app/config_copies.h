#pragma once
#include <wx/string.h>

// Copies one file of the configuration folder to another name there. The
// copy goes to a temporary file that is renamed over the target only once it
// is complete, so a copy that stops early (read or write error, full disk)
// leaves the old target as it was. Silent: nothing is reported.
void zvr_copy_config_file(const wxString& source_name, const wxString& target_name);

// The process-exit handler: removes the crash marker, keeps the start-up copy
// of the configuration as the last known good start-up copy and "config.xml"
// as the last known good shut-down copy.
void zvr_on_process_exit() noexcept;
