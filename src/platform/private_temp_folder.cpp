#include "platform/private_temp_folder.h"

#include <unistd.h>

#include <memory>

#include "platform/locked_temp_folder.h"

namespace zvr_platform {
namespace {

const char* const k_prefix = "zvr-effects";

// Owns the folder for the life of the process.
class t_private_folder {
 public:
  t_private_folder() : folder_(std::make_unique<locked_temp_folder>(k_prefix)), owner_(getpid()) {
    if (!folder_->path().empty()) path_ = folder_->path() + "/";
  }
  ~t_private_folder() {
    // A forked child that exits normally leaves the parent's folder alone.
    if (getpid() != owner_) (void)folder_.release();
  }
  t_private_folder(const t_private_folder&) = delete;
  t_private_folder& operator=(const t_private_folder&) = delete;

  const std::string& path() const { return path_; }

 private:
  std::unique_ptr<locked_temp_folder> folder_;
  std::string path_;  // the folder's path with '/', empty when it could not be made
  pid_t owner_ = 0;
};

}  // namespace

const std::string& private_temp_folder() {
  static const t_private_folder folder;
  return folder.path();
}

void remove_stale_private_temp_folders() { remove_stale_temp_folders(k_prefix); }

}  // namespace zvr_platform
