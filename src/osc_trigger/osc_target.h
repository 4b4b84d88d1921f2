#pragma once
#include <string>

// The receiver named by oscnotify's configuration file ("data.cfg", libconfig
// syntax): the top-level settings "server" and "port", both strings. A port
// written as a number, a missing or unreadable file, or a file without both
// settings names no receiver.
struct t_osc_target {
  bool found = false;
  std::string host;
  std::string port;
};

t_osc_target read_osc_target_file(const std::string& path);
// The same from the file's text.
t_osc_target read_osc_target_text(const std::string& text);
