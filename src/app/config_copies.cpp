#include "app/config_copies.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "app/crash_marker.h"
#include "core/config.h"
#include "core/text_codec.h"

namespace {

// Closes a descriptor on every way out.
class scoped_fd {
 public:
  explicit scoped_fd(int fd) : fd_(fd) {}
  ~scoped_fd() { close(); }
  scoped_fd(const scoped_fd&) = delete;
  scoped_fd& operator=(const scoped_fd&) = delete;
  int get() const { return fd_; }
  bool ok() const { return fd_ >= 0; }
  // The result of close(2): a write error may show only here.
  bool close() {
    if (fd_ < 0) return true;
    const bool ok = ::close(fd_) == 0;
    fd_ = -1;
    return ok;
  }

 private:
  int fd_;
};

bool write_all(int fd, const char* data, size_t n) {
  while (n > 0) {
    const ssize_t w = ::write(fd, data, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

std::string config_file_path(const wxString& name) { return to_bytes(config_directory_path() + name); }

}  // namespace

void zvr_copy_config_file(const wxString& source_name, const wxString& target_name) {
  const std::string source = config_file_path(source_name);
  const std::string target = config_file_path(target_name);
  scoped_fd in(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
  if (!in.ok()) return;

  const std::string temp = target + ".partial." + std::to_string(::getpid());
  ::unlink(temp.c_str());  // a leftover of a run that died mid-copy
  scoped_fd out(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
  if (!out.ok()) return;

  bool complete = true;
  char buffer[16384];
  while (true) {
    const ssize_t r = ::read(in.get(), buffer, sizeof buffer);
    if (r == 0) break;
    if (r < 0) {
      if (errno == EINTR) continue;
      complete = false;
      break;
    }
    if (!write_all(out.get(), buffer, static_cast<size_t>(r))) {
      complete = false;
      break;
    }
  }
  if (complete && ::fsync(out.get()) != 0) complete = false;
  if (!out.close()) complete = false;
  if (!complete || ::rename(temp.c_str(), target.c_str()) != 0) ::unlink(temp.c_str());
}

void zvr_on_process_exit() noexcept {
  zvr_remove_crash_marker();
  zvr_copy_config_file("config_startup_copy.xml", "config-last-known-good-startup.xml");
  ::unlink(config_file_path("config_startup_copy.xml").c_str());
  zvr_copy_config_file("config.xml", "config-last-known-good-shutdown.xml");
}
