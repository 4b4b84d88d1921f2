#pragma once
// Helpers of the global script functions that tests reach without the engine.
#include <cstdint>

#include <wx/string.h>

// The first IPv4 address (host order) of a name or dotted address; false
// when it does not resolve. Blocks while the system looks it up.
bool script_resolve_ipv4(const wxString& host, uint32_t& address);
