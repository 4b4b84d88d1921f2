#include "app/crash_marker.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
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

// The process id a marker names; 0 for an empty or unreadable one (an older
// run's marker was empty).
long marker_owner(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return 0;
  char text[32] = {};
  const ssize_t n = ::read(fd, text, sizeof text - 1);
  ::close(fd);
  if (n <= 0) return 0;
  char* end = nullptr;
  const long pid = std::strtol(text, &end, 10);
  return end != text && pid > 0 ? pid : 0;
}

std::string executable_of(const std::string& proc_entry) {
  std::string buf(PATH_MAX, '\0');
  const ssize_t n = ::readlink(proc_entry.c_str(), buf.data(), buf.size());
  if (n <= 0) return std::string();
  buf.resize(static_cast<std::size_t>(n));
  return buf;
}

// Another process of this same program, still running: a reused id of an
// unrelated process does not count, a marker of a crashed run stays one.
bool another_live_instance(long pid) {
  if (pid <= 0 || pid == static_cast<long>(::getpid())) return false;
  if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno != EPERM) return false;
  const std::string mine = executable_of("/proc/self/exe");
  return !mine.empty() && executable_of("/proc/" + std::to_string(pid) + "/exe") == mine;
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
  // The marker of an instance still running beside this one is its own: this
  // run neither takes it over nor counts it as a crash, and keeps none.
  if (existed && S_ISREG(st.st_mode) && another_live_instance(marker_owner(marker_path()))) {
    marker_path().clear();
    return false;
  }
  // Never through a symbolic link someone placed there; readable by all,
  // writable by the owner only.
  const int fd = ::open(marker_path().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd >= 0) {
    ::fchmod(fd, 0644);  // also a marker left by an older run
    const std::string owner = std::to_string(static_cast<long>(::getpid())) + "\n";
    if (::write(fd, owner.data(), owner.size()) < 0) {
      // An empty marker still tells the next start of a crash.
    }
    ::close(fd);
  }
  return existed;
}

const std::string& zvr_crash_marker_path() { return marker_path(); }

void zvr_remove_crash_marker() {
  if (marker_path().empty()) return;
  // Only this process's own: another instance may have taken the path since.
  const long owner = marker_owner(marker_path());
  if (owner == 0 || owner == static_cast<long>(::getpid())) ::unlink(marker_path().c_str());
}
