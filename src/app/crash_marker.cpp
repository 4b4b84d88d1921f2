#include "app/crash_marker.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Written once at start, read by the exit handler.
std::string& marker_path() {
  static std::string path;
  return path;
}

std::string working_directory() {
  std::string buf(PATH_MAX, '\0');
  while (::getcwd(buf.data(), buf.size()) == nullptr) {
    if (errno != ERANGE || buf.size() > (1u << 20)) return std::string();
    buf.resize(buf.size() * 2);
  }
  buf.resize(std::char_traits<char>::length(buf.c_str()));
  return buf;
}

}  // namespace

bool zvr_start_crash_marker(bool enabled) {
  marker_path().clear();
  if (!enabled) return false;
  const std::string cwd = working_directory();
  if (cwd.empty()) return false;
  marker_path() = cwd + "/" + ".zvr_running";
  std::printf("%s\n", marker_path().c_str());
  std::fflush(stdout);
  struct stat st;
  const bool existed = ::lstat(marker_path().c_str(), &st) == 0;
  // Never through a symbolic link someone placed there; readable by all,
  // writable by the owner only.
  const int fd = ::open(marker_path().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd >= 0) {
    ::fchmod(fd, 0644);  // also a marker left by an older run
    ::close(fd);
  }
  return existed;
}

const std::string& zvr_crash_marker_path() { return marker_path(); }

void zvr_remove_crash_marker() {
  if (!marker_path().empty()) ::unlink(marker_path().c_str());
}
