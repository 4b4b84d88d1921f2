#include "platform/private_temp_folder.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace zvr_platform {
namespace {

// Owns the folder for the life of the process.
class t_private_folder {
 public:
  t_private_folder() {
    std::error_code ec;
    std::filesystem::path base = std::filesystem::temp_directory_path(ec);
    if (ec) base = "/tmp";
    std::string pattern = (base / "zvr-effects-XXXXXX").string();
    // mkdtemp makes the folder with mode 0700 under a fresh name.
    if (mkdtemp(pattern.data())) path_ = pattern + "/";
    owner_ = getpid();
  }
  ~t_private_folder() {
    // A forked child that exits normally leaves the parent's folder alone.
    if (path_.empty() || getpid() != owner_) return;
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  t_private_folder(const t_private_folder&) = delete;
  t_private_folder& operator=(const t_private_folder&) = delete;

  const std::string& path() const { return path_; }

 private:
  std::string path_;
  pid_t owner_ = 0;
};

}  // namespace

const std::string& private_temp_folder() {
  static const t_private_folder folder;
  return folder.path();
}

}  // namespace zvr_platform
