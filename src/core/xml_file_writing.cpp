#include "core/xml_file_writing.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include <tinyxml.h>

namespace {

// The process's file-creation mask, read without changing it (umask(2)
// would change it for every thread for a moment).
mode_t current_umask() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.compare(0, 6, "Umask:") == 0) return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
  return 022;
}

}  // namespace

bool write_xml_replacing(const TiXmlDocument& document, const std::string& target) {
  if (target.empty()) return false;
  std::string temp = target + ".XXXXXX";
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) return false;
  // The mode a plain rewrite would leave: the old file's, else a new file's.
  struct stat existing {};
  const bool replaces = ::stat(target.c_str(), &existing) == 0;
  ::fchmod(fd, replaces ? (existing.st_mode & 07777) : (0666 & ~current_umask()));
  FILE* out = ::fdopen(fd, "w");
  if (!out) {
    ::close(fd);
    ::unlink(temp.c_str());
    return false;
  }
  bool ok = document.SaveFile(out);
  ok = std::fflush(out) == 0 && ok && ::fsync(fd) == 0;
  ok = (std::fclose(out) == 0) && ok;
  if (ok) ok = std::rename(temp.c_str(), target.c_str()) == 0;
  if (!ok) ::unlink(temp.c_str());
  return ok;
}
