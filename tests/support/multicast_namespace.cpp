/*
 * Probes for root, the tools and a working unshare, then reruns the test executable through a
 * shell in a fresh network namespace and judges it by its exit status.
 */
#include "multicast_namespace.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

namespace zvr_test {

std::string multicast_namespace_unavailable() {
  if (geteuid() != 0) return "a network namespace needs root";
  if (std::system("command -v unshare >/dev/null && command -v ip >/dev/null") != 0) return "unshare or ip missing";
  if (std::system("unshare -n true") != 0) return "no network namespace here";
  return {};
}

bool run_again_in_multicast_namespace(const char* variable, const std::string& test) {
  char self[4096] = {};
  // readlink writes no terminator; the zeroed buffer and the byte held back supply it.
  if (readlink("/proc/self/exe", self, sizeof self - 1) <= 0) return false;
  // The word after the quoted script becomes sh's $0, so exec replaces the shell with this
  // executable.
  const std::string command = std::string(variable) +
                              "=1 unshare -n sh -c 'ip link set lo up && ip link set lo multicast on && "
                              "ip route add 224.0.0.0/4 dev lo && exec \"$0\" --gtest_filter=" +
                              test + "' " + self;
  const int status = std::system(command.c_str());
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace zvr_test
