/*
 * Runs oscdump as a child process whose standard output goes to a file, which text() reads back
 * whole at each call.
 */
#include "oscdump_listener.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

namespace zvr_test {

oscdump_listener::oscdump_listener(int port, const std::string& file) : file_(file) {
  pid_ = ::fork();
  if (pid_ == 0) {
    std::freopen(file.c_str(), "w", stdout);
    ::setvbuf(stdout, nullptr, _IONBF, 0);
    ::execlp("stdbuf", "stdbuf", "-oL", "oscdump", "-L", std::to_string(port).c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
}

oscdump_listener::~oscdump_listener() {
  // After a failed fork pid_ is -1, and kill with -1 would signal every process this one may
  // signal.
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }
}

std::string oscdump_listener::text() const {
  std::ifstream in(file_);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace zvr_test
