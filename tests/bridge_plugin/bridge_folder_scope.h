#pragma once
// A private bridge folder for one test: ZVR_BRIDGE_DIR points at a fresh
// folder of the scratch area while this lives, so that tests running at the
// same time never share a segment.
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "test_environment.h"

namespace zvr_bptest {

class t_bridge_folder_scope {
 public:
  t_bridge_folder_scope() {
    std::string pattern = zvr_test::scratch_directory() + "/bridge-XXXXXX";
    if (mkdtemp(pattern.data()) != nullptr) path_ = pattern + "/";
    setenv("ZVR_BRIDGE_DIR", path_.c_str(), 1);
  }
  ~t_bridge_folder_scope() {
    unsetenv("ZVR_BRIDGE_DIR");
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  t_bridge_folder_scope(const t_bridge_folder_scope&) = delete;
  t_bridge_folder_scope& operator=(const t_bridge_folder_scope&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace zvr_bptest
