#include "platform/lazy_library.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>

namespace {

// Libraries loaded through stubs, by SONAME; the handles stay open for the
// run. Written and read under the lock, by whichever thread calls first.
std::mutex& lazy_lock() {
  static std::mutex lock;
  return lock;
}

std::map<std::string, void*>& loaded() {
  static auto* handles = new std::map<std::string, void*>;  // left standing: stubs may run during exit
  return *handles;
}

// Libraries that could not be loaded, by SONAME: the loader's reason.
// Under the lock.
std::map<std::string, std::string>& broken() {
  static auto* reasons = new std::map<std::string, std::string>;  // left standing, as above
  return *reasons;
}

std::string loader_reason() {
  const char* reason = dlerror();
  return reason ? reason : "not found";
}

#if ZVR_LAZY_STUBS
extern "C" const t_lazy_library* const zvr_lazy_ffmpeg_libraries[];
extern "C" const t_lazy_library* const zvr_lazy_opencv_libraries[];
extern "C" const t_lazy_library* const zvr_lazy_https_libraries[];
extern "C" const t_lazy_library* const zvr_lazy_mozjs_libraries[];

const t_lazy_library* const* libraries_of(t_lazy_group group) {
  switch (group) {
    case t_lazy_group::movies: return zvr_lazy_ffmpeg_libraries;
    case t_lazy_group::camera_calibration: return zvr_lazy_opencv_libraries;
    case t_lazy_group::https: return zvr_lazy_https_libraries;
    case t_lazy_group::scripts: return zvr_lazy_mozjs_libraries;
  }
  return nullptr;
}
#endif

[[noreturn]] void give_up(const char* code, const char* what, const char* name) {
  const char* reason = dlerror();
  std::fprintf(stderr, "%s: cannot load %s %s: %s\n", code, what, name, reason ? reason : "not found");
  std::abort();
}

// Under the lock.
void* handle_of(const char* soname) {
  void*& handle = loaded()[soname];
  if (!handle) handle = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
  if (!handle) give_up("LZ001", "library", soname);
  return handle;
}

}  // namespace

extern "C" void* zvr_lazy_resolve(const t_lazy_library* library, uint64_t index) {
  const std::lock_guard<std::mutex> hold(lazy_lock());
  void* address = __atomic_load_n(&library->slots[index], __ATOMIC_ACQUIRE);
  if (address) return address;  // another thread resolved it first
  const char* name = library->names + library->offsets[index];
  address = dlsym(handle_of(library->soname), name);
  if (!address) give_up("LZ002", "function", name);
  // The stubs read the slot without the lock: an aligned word, written once.
  __atomic_store_n(&library->slots[index], address, __ATOMIC_RELEASE);
  return address;
}

void* lazy_library_object(const t_lazy_library& library, const char* name) {
  const std::lock_guard<std::mutex> hold(lazy_lock());
  void* address = dlsym(handle_of(library.soname), name);
  if (!address) give_up("LZ002", "object", name);
  return address;
}

bool lazy_group_usable(t_lazy_group group, std::string* why) {
#if ZVR_LAZY_STUBS
  const std::lock_guard<std::mutex> hold(lazy_lock());
  for (const t_lazy_library* const* library = libraries_of(group); library && *library; ++library) {
    const char* soname = (*library)->soname;
    auto failed = broken().find(soname);
    if (failed == broken().end()) {
      void*& handle = loaded()[soname];
      if (!handle) handle = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
      if (handle) continue;
      failed = broken().emplace(soname, loader_reason()).first;
    }
    if (why) *why = failed->first + ": " + failed->second;
    return false;
  }
#else
  (void)group;
  (void)why;
#endif
  return true;
}

bool lazy_library_loaded(const char* soname) {
  const std::lock_guard<std::mutex> hold(lazy_lock());
  const auto found = loaded().find(soname);
  return found != loaded().end() && found->second;
}
