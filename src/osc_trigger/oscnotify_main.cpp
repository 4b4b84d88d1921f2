// oscnotify: sends one OSC message, for scripts and file-manager actions.
#include <cstdio>
#include <string>
#include <vector>

#include "osc_trigger/osc_notify.h"

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  std::string fault;
  const int code = run_oscnotify(arguments, "data.cfg", fault);
  if (code != 0) std::fprintf(stderr, "oscnotify: %s\n", fault.c_str());
  return code;
}
