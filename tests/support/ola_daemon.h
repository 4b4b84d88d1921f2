#pragma once
#include <string>
#include <sys/types.h>

namespace zvr_test {

// A shell command's standard output and error together.
std::string run_output(const std::string& command);
// Whether the shell finds the tool.
bool on_path(const char* tool);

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
