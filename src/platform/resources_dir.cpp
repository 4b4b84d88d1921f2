/*
 * Derives both folders from the executable's own link in /proc, so the working directory matters
 * only when that link cannot be read.
 */
#include "platform/resources_dir.h"

#include <climits>
#include <cstdlib>
#include <unistd.h>

namespace zvr_platform {

namespace {
std::string with_slash(std::string p) {
  if (p.empty() || p.back() != '/') p += '/';
  return p;
}
}  // namespace

std::string executable_directory() {
  char buf[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof(buf) - 1);
  if (n <= 0) return "./";
  std::string path(buf, static_cast<size_t>(n));
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? "./" : path.substr(0, slash + 1);
}

std::string resources_directory() {
  if (const char* env = std::getenv("ZVR_RESOURCES"); env && *env) return with_slash(env);
  std::string exe = executable_directory();  // ".../bin/"
  // Without the final '/', rfind meets the slash before the last folder: "/opt/app/bin/" gives
  // "/opt/app" and so "/opt/app/resources/".
  exe.pop_back();
  const auto slash = exe.rfind('/');
  const std::string parent = slash == std::string::npos ? "." : exe.substr(0, slash);
  return with_slash(parent + "/resources");
}

}  // namespace zvr_platform
