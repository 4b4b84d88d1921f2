#pragma once
#include <sys/types.h>

#include <string>

namespace zvr_test {

// liblo's oscdump on a port of loopback, its lines in a file, for as long as this lives.
class oscdump_listener {
 public:
  oscdump_listener(int port, const std::string& file);
  ~oscdump_listener();
  oscdump_listener(const oscdump_listener&) = delete;
  oscdump_listener& operator=(const oscdump_listener&) = delete;
  // What oscdump printed so far.
  std::string text() const;

 private:
  std::string file_;
  pid_t pid_ = -1;
};

}  // namespace zvr_test
