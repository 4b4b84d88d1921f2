#pragma once
#include <wx/arrstr.h>

// The entries of the (disabled) SDI Output page's choices, by stored index.
// Their inner spaces are part of them.
wxArrayString sdi_signal_format_names();
wxArrayString sdi_data_format_names();
