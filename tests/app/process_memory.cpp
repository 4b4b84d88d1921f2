/*
 * Reads a numeric field of the process's own status and resets its recorded peak memory, both
 * through Linux's proc files, reporting failure by return value.
 */
#include "process_memory.h"

#include <fstream>

namespace zvr_test {

long status_kb(const std::string& field) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind(field + ":", 0) == 0) return std::stol(line.substr(field.size() + 1));
  return -1;
}

bool reset_peak() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
  clear.flush();
  return static_cast<bool>(clear);
}

}  // namespace zvr_test
