#pragma once
#include <string>
#include <vector>

#include "osc_trigger/osc_target.h"

// oscnotify: one OSC message over UDP, built from the command line. With a
// receiver from the configuration file the arguments are address, type tag
// and value; without one, host and port come first. The tag is one of "i"
// (32-bit integer), "f" (32-bit float) and "s" (string).
struct t_osc_request {
  std::string host;
  std::string port;
  std::string address;
  char tag = 0;
  std::string value;
};

// The request of the arguments after the program's name, or a coded
// message ("N001: ...") in `fault` and false.
bool make_osc_request(const t_osc_target& target, const std::vector<std::string>& arguments, t_osc_request& request,
                      std::string& fault);

// Sends it; false with a coded message when the value does not fit the tag,
// the host cannot be resolved or the datagram cannot be sent.
bool send_osc_request(const t_osc_request& request, std::string& fault);

// The whole tool: 0 only when the message went out, else 1 with the reason
// in `fault`.
int run_oscnotify(const std::vector<std::string>& arguments, const std::string& config_path, std::string& fault);
