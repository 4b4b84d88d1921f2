#pragma once
#include <wx/string.h>

// Copies one file of the configuration folder to another name there, when
// it reads as settings (zvr_read_settings_file): a damaged or unreadable
// source leaves the target as it was. The copy replaces the target whole
// (zvr_replacing_file), so a copy that stops early leaves the old target.
// Silent: nothing is reported.
void zvr_copy_config_file(const wxString& source_name, const wxString& target_name);

// The process-exit handler: removes the crash marker, keeps the start-up copy
// of the configuration as the last known good start-up copy and "config.xml"
// as the last known good shut-down copy.
void zvr_on_process_exit() noexcept;
