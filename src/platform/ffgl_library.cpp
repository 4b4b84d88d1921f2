/*
 * Loads plug-in binaries and hands out shared handles to them. A path is resolved to its file's
 * device and inode, looked up among the binaries in use, and opened and initialised only when no
 * live handle is found. The table holds weak references, so it does not keep a binary loaded by
 * itself.
 */
#include "platform/ffgl_library.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <utility>

namespace zvr_platform {

namespace {

// Binaries in use, by file identity as the dynamic loader shares them (two
// paths to one file are one library); an entry expires with its last user.
// Main thread only.
using t_file_identity = std::pair<dev_t, ino_t>;
std::map<t_file_identity, std::weak_ptr<ffgl_library>>& open_libraries() {
  static std::map<t_file_identity, std::weak_ptr<ffgl_library>> libraries;
  return libraries;
}

}  // namespace

ffgl_library::ffgl_library(void* handle, ffgl::t_entry_point entry, std::string path)
    : handle_(handle), entry_(entry), path_(std::move(path)) {}

ffgl_library::~ffgl_library() {
  // After a failed initialise entry_ is null, so this answers fail without reaching the plug-in
  // and only the close remains.
  call(ffgl::deinitialise, ffgl_number(0), nullptr);
  dlclose(handle_);
}

std::shared_ptr<ffgl_library> ffgl_library::open(const std::string& path, std::string& error) {
  error.clear();
  struct stat info {};
  if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
    error = "no such file";
    return nullptr;
  }
  // Only binaries the operator marked runnable are run.
  if (access(path.c_str(), X_OK) != 0) {
    error = "executable bit not set";
    return nullptr;
  }
  auto& libraries = open_libraries();
  const t_file_identity identity{info.st_dev, info.st_ino};
  const auto known = libraries.find(identity);
  if (known != libraries.end()) {
    if (std::shared_ptr<ffgl_library> shared = known->second.lock()) return shared;
    // The last user has gone but its entry stayed; the file is opened and initialised afresh
    // below.
    libraries.erase(known);
  }
  // RTLD_NOW makes unresolved functions fail here instead of in a later call; RTLD_LOCAL keeps the
  // entry point, whose name all plug-ins share, out of the symbol lookup of libraries loaded
  // later.
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* reason = dlerror();
    error = reason ? reason : "cannot be opened";
    std::fprintf(stderr, "FFGL: %s\n", error.c_str());
    return nullptr;
  }
  void* symbol = dlsym(handle, ffgl::k_entry_point_name);
  if (!symbol) {
    error = "no entry point";
    std::fprintf(stderr, "FFGL: %s has no entry point\n", path.c_str());
    dlclose(handle);
    return nullptr;
  }
  ffgl::t_entry_point entry = nullptr;
  static_assert(sizeof(entry) == sizeof(symbol), "function and data pointers differ");
  __builtin_memcpy(&entry, &symbol, sizeof(entry));
  std::shared_ptr<ffgl_library> library(new ffgl_library(handle, entry, path));
  if (library->call(ffgl::initialise, ffgl_number(0), nullptr).number == ffgl::fail) {
    error = "initialisation failed";
    std::fprintf(stderr, "FFGL: %s failed to initialise\n", path.c_str());
    // Not initialised: closed without the deinitialise call.
    library->entry_ = nullptr;
    return nullptr;
  }
  // Recorded only after initialisation, so a file that failed is tried again on the next open.
  libraries[identity] = library;
  return library;
}

ffgl::t_value ffgl_library::call(uint32_t code, ffgl::t_value input, ffgl::t_instance instance) const {
  if (!entry_) return ffgl_number(ffgl::fail);
  try {
    return entry_(code, input, instance);
  } catch (...) {
    std::fprintf(stderr, "FFGL: %s raised an exception in call %u\n", path_.c_str(), code);
    return ffgl_number(ffgl::fail);
  }
}

}  // namespace zvr_platform
