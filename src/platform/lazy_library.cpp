/*
 * Opens shared libraries at the first call into them and gives the stubs their function addresses.
 * A stub with an empty slot comes to zvr_lazy_resolve, which opens the library, looks the name up
 * and fills the slot. lazy_group_usable opens a group's libraries ahead of that, so that a missing
 * one becomes an answer instead of the end of the process. Both work on two shared maps, open
 * handles and recorded failures, behind one non-recursive mutex; helpers marked "Under the lock"
 * expect the caller to hold it.
 */
#include "platform/lazy_library.h"

#include <dlfcn.h>

#include <algorithm>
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

// dlerror hands out the last failure once and then clears it, so this has to follow the failed
// dlopen directly, with no other loader call between.
std::string loader_reason() {
  const char* reason = dlerror();
  return reason ? reason : "not found";
}

#if ZVR_LAZY_STUBS
extern "C" const t_lazy_library* const zvr_lazy_ffmpeg_libraries[];
extern "C" const t_lazy_library* const zvr_lazy_opencv_libraries[];
extern "C" const t_lazy_library* const zvr_lazy_https_libraries[];
extern "C" const t_lazy_library* const zvr_lazy_mozjs_libraries[];

// Each list ends with a null pointer, where the callers stop. Two groups share the FFmpeg list,
// and needs() then narrows it for the picture conversion.
const t_lazy_library* const* libraries_of(t_lazy_group group) {
  switch (group) {
    case t_lazy_group::movies:
    case t_lazy_group::picture_conversion: return zvr_lazy_ffmpeg_libraries;
    case t_lazy_group::camera_calibration: return zvr_lazy_opencv_libraries;
    case t_lazy_group::https: return zvr_lazy_https_libraries;
    case t_lazy_group::scripts: return zvr_lazy_mozjs_libraries;
  }
  return nullptr;
}

// Whether the group needs that library of its list: the picture conversion
// leaves out the container and resampling libraries.
bool needs(t_lazy_group group, const char* soname) {
  if (group != t_lazy_group::picture_conversion) return true;
  const std::string name = soname;
  // rfind from position 0 is a prefix test. The dot belongs to the prefix: "libavcodec.so" passes,
  // "libavformat.so" does not.
  return name.rfind("libavcodec.", 0) == 0 || name.rfind("libavutil.", 0) == 0 || name.rfind("libswscale.", 0) == 0;
}

// A new group has to be added here by hand, or its libraries are missing from the SONAME list and
// from the users' texts. The order here is the order of both.
constexpr t_lazy_group all_groups[] = {t_lazy_group::movies, t_lazy_group::picture_conversion,
                                       t_lazy_group::camera_calibration, t_lazy_group::https,
                                       t_lazy_group::scripts};

const char* users_of(t_lazy_group group) {
  switch (group) {
    case t_lazy_group::movies: return "movies and the network stream";
    case t_lazy_group::picture_conversion: return "the capture";
    case t_lazy_group::camera_calibration: return "the camera calibration";
    case t_lazy_group::https: return "downloads";
    case t_lazy_group::scripts: return "the map-line scripts";
  }
  return "";
}
#endif

// Serves a failed dlopen and a failed dlsym alike, since both leave their reason in dlerror. It
// aborts with the lock still held, and no exit handlers run.
[[noreturn]] void give_up(const char* code, const char* what, const char* name) {
  const char* reason = dlerror();
  std::fprintf(stderr, "%s: cannot load %s %s: %s\n", code, what, name, reason ? reason : "not found");
  std::abort();
}

// Under the lock.
void* handle_of(const char* soname) {
  // A reference into the map, so the handle opened below is stored by the assignment itself.
  // RTLD_NOW makes an unresolved symbol fail here instead of in the middle of a later call.
  void*& handle = loaded()[soname];
  if (!handle) handle = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
  if (!handle) give_up("LZ001", "library", soname);
  return handle;
}

}  // namespace

extern "C" void* zvr_lazy_resolve(const t_lazy_library* library, uint64_t index) {
  const std::lock_guard<std::mutex> hold(lazy_lock());
  // Looked at again under the lock: two threads may both have found the slot empty, and the second
  // finds it filled once the first lets go.
  void* address = __atomic_load_n(&library->slots[index], __ATOMIC_ACQUIRE);
  if (address) return address;  // another thread resolved it first
  // With names "abc\0de\0" the offsets are 0 and 4, so index 1 gives "de". The index is not
  // checked against a count.
  const char* name = library->names + library->offsets[index];
  address = dlsym(handle_of(library->soname), name);
  if (!address) give_up("LZ002", "function", name);
  // The stubs read the slot without the lock: an aligned word, written once.
  __atomic_store_n(&library->slots[index], address, __ATOMIC_RELEASE);
  return address;
}

// Keeps no slot: each call takes the lock and looks the name up again. The address stays good
// because the handle is never closed.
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
    if (!needs(group, soname)) continue;
    // Recorded failures come before the open handles, so a library marked broken makes the group
    // unusable even when it is already loaded here.
    auto failed = broken().find(soname);
    if (failed == broken().end()) {
      void*& handle = loaded()[soname];
      if (!handle) handle = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
      if (handle) continue;
      // The failed dlopen leaves a null handle in loaded(); the entry made here is what stops a
      // second try.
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
  // A null handle is the trace of a failed load and does not count. find() is used so that asking
  // adds no entry.
  return found != loaded().end() && found->second;
}

std::vector<std::string> lazy_library_sonames() {
  // Needs no lock, as it reads just the constant tables. The FFmpeg list is met twice, for two
  // groups, hence the search before each addition.
  std::vector<std::string> names;
#if ZVR_LAZY_STUBS
  for (const t_lazy_group group : all_groups)
    for (const t_lazy_library* const* library = libraries_of(group); library && *library; ++library)
      if (std::find(names.begin(), names.end(), (*library)->soname) == names.end()) names.push_back((*library)->soname);
#endif
  return names;
}

void lazy_library_mark_broken(const std::string& soname, const std::string& reason) {
  const std::lock_guard<std::mutex> hold(lazy_lock());
  if (reason.empty()) {
    broken().erase(soname);
  } else {
    broken()[soname] = reason;
  }
}

// Goes by group, so "libavutil.so" would give both FFmpeg users and "libavformat.so" just the
// first, as needs() turns it down for the capture.
std::string lazy_library_users(const std::string& soname) {
  std::string users;
#if ZVR_LAZY_STUBS
  for (const t_lazy_group group : all_groups)
    for (const t_lazy_library* const* library = libraries_of(group); library && *library; ++library)
      if (soname == (*library)->soname && needs(group, (*library)->soname)) {
        if (!users.empty()) users += ", ";
        users += users_of(group);
      }
#else
  (void)soname;
#endif
  return users;
}
