#include "platform/locked_temp_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

namespace zvr_platform {
namespace {

std::string temp_base() {
  const char* tmp = std::getenv("TMPDIR");
  return tmp && *tmp ? tmp : "/tmp";
}

// Whether the descriptor still names the folder at the path: a clean-up of
// another process may have taken it between its making and its lock.
bool still_linked(int fd, const std::string& path) {
  struct stat by_fd {}, by_path {};
  if (::fstat(fd, &by_fd) != 0 || ::lstat(path.c_str(), &by_path) != 0) return false;
  return by_fd.st_dev == by_path.st_dev && by_fd.st_ino == by_path.st_ino;
}

}  // namespace

locked_temp_folder::locked_temp_folder(const std::string& prefix) {
  const std::string pattern = temp_base() + "/" + prefix + "-XXXXXX";
  for (int attempt = 0; attempt < 4 && path_.empty(); ++attempt) {
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (!::mkdtemp(name.data())) return;
    const std::string made(name.data());
    const int fd = ::open(made.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) continue;  // already taken by a clean-up
    if (::flock(fd, LOCK_EX) != 0 || !still_linked(fd, made)) {
      ::close(fd);
      ::rmdir(made.c_str());
      continue;
    }
    path_ = made;
    lock_fd_ = fd;
  }
}

locked_temp_folder::~locked_temp_folder() {
  if (path_.empty()) return;
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
  ::close(lock_fd_);  // after the removal: no clean-up takes it meanwhile
}

void remove_stale_temp_folders(const std::string& prefix) {
  const std::string base = temp_base();
  const std::string start = prefix + "-";
  DIR* dir = ::opendir(base.c_str());
  if (!dir) return;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name.compare(0, start.size(), start) != 0 || name.size() == start.size()) continue;
    const std::string path = base + "/" + name;
    struct stat state {};
    if (::lstat(path.c_str(), &state) != 0 || !S_ISDIR(state.st_mode) || state.st_uid != ::geteuid()) continue;
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) continue;
    // A live maker holds its lock until its folder is gone; this one is held
    // until the removal is done, so a maker that just made it starts anew.
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && still_linked(fd, path)) {
      std::error_code ec;
      std::filesystem::remove_all(path, ec);
    }
    ::close(fd);
  }
  ::closedir(dir);
}

}  // namespace zvr_platform
