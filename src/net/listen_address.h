#pragma once

// The address the program's network receivers listen on (the OSC input and
// the CITP peer): an IPv4 address of this machine, such as 127.0.0.1 to
// keep them to the machine itself. Empty or "0.0.0.0", the default, is
// every interface.
constexpr const char* zvr_listen_address_section = "/network/";
constexpr const char* zvr_listen_address_key = "listen_address";
