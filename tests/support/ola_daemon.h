#pragma once
#include <initializer_list>
#include <string>
#include <sys/types.h>

#include "test_environment.h"

namespace zvr_test {

// Whether the shell finds the tool.
bool on_path(const char* tool);

// Why this machine cannot run olad in a network namespace of the test's
// own (root, the tools, the olad user, unshare); empty when it can.
std::string ola_namespace_unavailable(std::initializer_list<const char*> tools);
// Runs this test executable again, filtered to `test`, in a new network
// namespace with only loopback up and `variable`=1 set; `environment`
// (as "env -u DISPLAY ") goes before. True when that run passed.
bool run_again_in_namespace(const std::string& environment, const char* variable, const std::string& test);

// olad as the olad user (it refuses root), with a settings folder of its
// own that turns its Art-Net plug-in on for loopback; stopped by its id,
// and the folder removed, when this goes. The folder is under /tmp: olad's
// user cannot enter the test's private scratch folder. Only in a network
// namespace the test made, so that none of olad's plug-ins reaches a real
// network.
class ola_artnet_daemon {
 public:
  // `folder_prefix` as "/tmp/zvr-dmx-ola-".
  explicit ola_artnet_daemon(const std::string& folder_prefix);
  ~ola_artnet_daemon();
  ola_artnet_daemon(const ola_artnet_daemon&) = delete;
  ola_artnet_daemon& operator=(const ola_artnet_daemon&) = delete;

  // Empty when olad was started; else the step that failed.
  const std::string& why_not() const { return why_; }
  // OLA's Art-Net device number once olad lists it; empty after the timeout.
  std::string artnet_device(int timeout_ms) const;

 private:
  std::string folder_;
  pid_t pid_ = -1;
  std::string why_;
};

}  // namespace zvr_test
