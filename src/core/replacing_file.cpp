#include "core/replacing_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <fstream>

namespace {

const char* const k_partial_marker = ".zvr-partial.";

// Partial files of one process made on several threads need their own names.
std::atomic<unsigned> partial_counter{0};

std::string folder_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string name_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The process's file-creation mask, read without changing it (umask(2)
// would change it for every thread for a moment).
mode_t current_umask() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.compare(0, 6, "Umask:") == 0) return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
  return 022;
}

// Whether the descriptor still names the file at the path (a clean-up of
// another process may have removed it between its creation and its lock).
bool still_linked(int fd, const std::string& path) {
  struct stat by_fd {}, by_path {};
  if (::fstat(fd, &by_fd) != 0 || ::lstat(path.c_str(), &by_path) != 0) return false;
  return by_fd.st_dev == by_path.st_dev && by_fd.st_ino == by_path.st_ino;
}

}  // namespace

bool zvr_is_partial_of(const std::string& entry_name, const std::string& target_name) {
  const std::string prefix = target_name + k_partial_marker;
  return entry_name.size() > prefix.size() && entry_name.compare(0, prefix.size(), prefix) == 0;
}

void zvr_remove_partial_leftovers(const std::string& target) {
  if (target.empty()) return;
  const std::string folder = folder_of(target);
  const std::string name = name_of(target);
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return;
  while (const dirent* entry = ::readdir(dir)) {
    if (!zvr_is_partial_of(entry->d_name, name)) continue;
    const std::string path = folder + "/" + entry->d_name;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) continue;
    // A live writer holds its lock until it renamed or removed the file.
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && still_linked(fd, path)) ::unlink(path.c_str());
    ::close(fd);
  }
  ::closedir(dir);
}

bool zvr_sync_folder_of(const std::string& path) {
  const int fd = ::open(folder_of(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

zvr_replacing_file::zvr_replacing_file(const std::string& target) : target_(target) {
  if (target_.empty()) return;
  // A folder in the target's place could never be renamed over: fail now, not after the writing.
  struct stat existing {};
  if (::stat(target_.c_str(), &existing) == 0 && S_ISDIR(existing.st_mode)) return;
  zvr_remove_partial_leftovers(target_);
  for (int attempt = 0; attempt < 4 && !stream_; ++attempt) {
    partial_ = target_ + k_partial_marker + std::to_string(::getpid()) + "." + std::to_string(++partial_counter);
    const int fd = ::open(partial_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      break;
    }
    if (::flock(fd, LOCK_EX) != 0) {
      // Made by us (O_EXCL) and never locked: nobody else's to keep.
      if (still_linked(fd, partial_)) ::unlink(partial_.c_str());
      ::close(fd);
      continue;
    }
    if (!still_linked(fd, partial_)) {
      ::close(fd);
      continue;
    }
    stream_ = ::fdopen(fd, "wb");
    if (!stream_) {
      ::unlink(partial_.c_str());
      ::close(fd);
    }
  }
  if (!stream_) partial_.clear();
}

zvr_replacing_file::~zvr_replacing_file() { discard(); }

mode_t zvr_replacing_file::mode_for_target() const {
  struct stat existing {};
  if (::stat(target_.c_str(), &existing) == 0) return existing.st_mode & 07777;
  return 0666 & ~current_umask();
}

namespace {
thread_local int t_scratch_writes = 0;  // the zvr_scratch_writes_scope of this thread
}  // namespace

zvr_scratch_writes_scope::zvr_scratch_writes_scope() { ++t_scratch_writes; }
zvr_scratch_writes_scope::~zvr_scratch_writes_scope() { --t_scratch_writes; }

bool zvr_replacing_file::commit(mode_t mode) {
  if (!stream_) return false;
  const bool sync = t_scratch_writes == 0;
  const int fd = ::fileno(stream_);
  bool ok = std::fflush(stream_) == 0 && std::ferror(stream_) == 0;
  ok = ok && ::fchmod(fd, mode) == 0 && (!sync || ::fsync(fd) == 0);
  // Renamed while the lock is held: a clean-up never takes a file about to be the target.
  ok = ok && std::rename(partial_.c_str(), target_.c_str()) == 0;
  if (!ok) ::unlink(partial_.c_str());
  ok = (std::fclose(stream_) == 0) && ok;
  stream_ = nullptr;
  partial_.clear();
  if (ok && sync) zvr_sync_folder_of(target_);
  return ok;
}

void zvr_replacing_file::discard() {
  if (!stream_) return;
  ::unlink(partial_.c_str());
  std::fclose(stream_);
  stream_ = nullptr;
  partial_.clear();
}
