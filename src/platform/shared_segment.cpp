/*
 * Keeps a named file mapped into several processes, with a lock and a frame counter stored behind
 * the caller's bytes. bridge_folder supplies the folder, and open either takes the file found
 * there or builds one and links it into place. Offsets and file size all follow from `length`, so
 * it is set before any helper runs and cleared last. After open, a side calls try_lock, works on
 * the data and the serial, then calls unlock; close undoes everything and may be called at any
 * time, also when nothing is open.
 */
#include "platform/shared_segment.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zvr_platform {
namespace {

constexpr std::size_t k_align = 64;
constexpr std::size_t k_serial_at = 64;  // within the trailer
static_assert(sizeof(pthread_mutex_t) <= k_serial_at, "the lock fits before the serial");

// Rounds up to the next multiple of 64, which keeps the lock aligned: 100 usable bytes put the
// trailer at 128 and make the file 256 bytes long, while 64 stays 64. Both sides must ask for
// lengths that round to the same offset, or they would look for the lock in different places.
std::size_t trailer_offset(std::size_t length) { return (length + k_align - 1) / k_align * k_align; }

// Refusing a leading dot shuts out "." and ".." and also the temporary names made by create_new.
// The limit of 200 leaves room for the 8 characters that create_new adds.
bool safe_name(const std::string& name) {
  if (name.empty() || name.size() > 200 || name[0] == '.') return false;
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '/' || byte < 0x20 || byte == 0x7f) return false;
  }
  return true;
}

// A folder of this user alone, made when missing.
bool private_folder(const std::string& path) {
  if (path.empty() || path[0] != '/') return false;
  if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
  struct stat seen {};
  // lstat judges the entry itself, so a symbolic link to a suitable folder is refused. The checks
  // also run on a folder that mkdir has just made.
  return lstat(path.c_str(), &seen) == 0 && S_ISDIR(seen.st_mode) && seen.st_uid == geteuid() &&
         (seen.st_mode & 077) == 0;
}

}  // namespace

std::string describe(segment_fault fault, const std::string& path) {
  switch (fault) {
    case segment_fault::none: return {};
    case segment_fault::folder: return "B001: the bridge folder is missing or open to other users: " + path;
    case segment_fault::name: return "B002: not a bridge segment name: " + path;
    case segment_fault::missing: return "B003: no bridge segment at " + path;
    case segment_fault::not_plain: return "B004: a link or special file stands at the bridge segment " + path;
    case segment_fault::foreign: return "B005: the bridge segment is another user's or too short: " + path;
    case segment_fault::create: return "B006: the bridge segment cannot be made or mapped: " + path;
  }
  return {};
}

std::string bridge_folder() {
  std::string path;
  const char* forced = std::getenv("ZVR_BRIDGE_DIR");
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  // An empty ZVR_BRIDGE_DIR counts as unset. A relative one is not skipped but fails in
  // private_folder, giving an empty result, whereas a relative XDG_RUNTIME_DIR falls through to
  // /tmp.
  if (forced != nullptr && *forced != '\0')
    path = forced;
  else if (runtime != nullptr && runtime[0] == '/')
    path = std::string(runtime) + "/zorvander-bridge";
  else
    path = "/tmp/zorvander-bridge-" + std::to_string(geteuid());
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  if (!private_folder(path)) return {};
  return path + "/";
}

shared_segment::~shared_segment() { close(); }

void shared_segment::close() {
  // The order matters: the lock lies inside the mapping, so it is released before munmap, and
  // munmap still needs `length` for its size.
  if (holding) unlock();
  if (mapping != nullptr) munmap(mapping, file_length());
  mapping = nullptr;
  if (descriptor >= 0) ::close(descriptor);
  descriptor = -1;
  existed = false;
  length = 0;
}

std::size_t shared_segment::file_length() const { return trailer_offset(length) + trailer_length; }

// On a fault after a successful open, `fd` stays open and the caller closes it. The checks use
// fstat on the descriptor, so they apply to the very file that will be mapped, even if the path
// changes meanwhile.
segment_fault shared_segment::open_existing(int& fd) const {
  fd = ::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    if (errno == ENOENT) return segment_fault::missing;
    return errno == ELOOP || errno == EISDIR ? segment_fault::not_plain : segment_fault::create;
  }
  struct stat opened {};
  if (fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) return segment_fault::not_plain;
  if (opened.st_uid != geteuid() || opened.st_size < static_cast<off_t>(file_length())) return segment_fault::foreign;
  return segment_fault::none;
}

segment_fault shared_segment::create_new(const std::string& folder, const std::string& name, int& fd) {
  std::string temporary = folder + "." + name + ".XXXXXX";
  fd = mkostemp(temporary.data(), O_CLOEXEC);  // O_EXCL, mode 0600
  if (fd < 0) return segment_fault::create;
  // Removes only the temporary name; the descriptor stays in `fd` for open to close.
  const auto drop = [&] {
    unlink(temporary.c_str());
    return segment_fault::create;
  };
  // Real blocks, not a hole: a full disk fails here, not at a later write.
  if (fchmod(fd, 0600) != 0 || posix_fallocate(fd, 0, static_cast<off_t>(file_length())) != 0) return drop();
  void* mapped = mmap(nullptr, file_length(), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (mapped == MAP_FAILED) return drop();
  auto* lock = reinterpret_cast<pthread_mutex_t*>(static_cast<uint8_t*>(mapped) + trailer_offset(length));
  pthread_mutexattr_t attributes;
  pthread_mutexattr_init(&attributes);
  pthread_mutexattr_setpshared(&attributes, PTHREAD_PROCESS_SHARED);
  // Robust makes the next try report a dead holder with EOWNERDEAD; with a plain mutex the lock
  // would stay taken for good.
  pthread_mutexattr_setrobust(&attributes, PTHREAD_MUTEX_ROBUST);
  const int made = pthread_mutex_init(lock, &attributes);
  pthread_mutexattr_destroy(&attributes);
  munmap(mapped, file_length());
  if (made != 0) return drop();
  // link() makes the name only when nothing is there, never through a link.
  const int linked = link(temporary.c_str(), path.c_str());
  // Saved at once, because the unlink that follows may overwrite errno.
  const int link_error = errno;
  unlink(temporary.c_str());
  if (linked != 0) {
    ::close(fd);
    fd = -1;
    // `missing` here tells open that another process won the race, not that nothing exists. `fd`
    // is back at -1 by then, so open_existing can fill it again.
    return link_error == EEXIST ? segment_fault::missing : segment_fault::create;
  }
  return segment_fault::none;
}

segment_fault shared_segment::open(const std::string& folder, const std::string& name, std::size_t wanted,
                                   opening how) {
  close();
  if (folder.empty() || folder.back() != '/') return segment_fault::folder;
  // Set before the name is checked, so file_path can name the refused path too.
  path = folder + name;
  if (!safe_name(name) || wanted == 0) return segment_fault::name;
  length = wanted;

  int fd = -1;
  segment_fault fault = open_existing(fd);
  existed = fault == segment_fault::none;
  if (fault == segment_fault::missing && how == opening::create_or_open) {
    fault = create_new(folder, name, fd);
    // Someone else linked theirs first: use that one.
    if (fault == segment_fault::missing) {
      fault = open_existing(fd);
      existed = fault == segment_fault::none;
    }
  }
  if (fault != segment_fault::none) {
    if (fd >= 0) ::close(fd);
    length = 0;
    existed = false;
    return fault;
  }
  void* mapped = mmap(nullptr, file_length(), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (mapped == MAP_FAILED) {
    ::close(fd);
    length = 0;
    existed = false;
    return segment_fault::create;
  }
  mapping = static_cast<uint8_t*>(mapped);
  descriptor = fd;
  return segment_fault::none;
}

// Never waits: a lock held elsewhere gives false, and so does a second try by the object that
// already holds it.
bool shared_segment::try_lock() {
  // The lock lies at the file's end: a file cut short is not touched.
  if (mapping == nullptr || holding || !intact()) return false;
  auto* lock = reinterpret_cast<pthread_mutex_t*>(mapping + trailer_offset(length));
  const int result = pthread_mutex_trylock(lock);
  // EOWNERDEAD means the lock has been obtained but is marked inconsistent. Unlocking it without
  // pthread_mutex_consistent would make it unusable for everyone.
  if (result == EOWNERDEAD) {
    // The holder ended without letting go; its half-written bytes are the
    // worst that can be found, and the next frame replaces them.
    pthread_mutex_consistent(lock);
  } else if (result != 0) {
    return false;
  }
  holding = true;
  return true;
}

void shared_segment::unlock() {
  if (!holding) return;
  holding = false;
  pthread_mutex_unlock(reinterpret_cast<pthread_mutex_t*>(mapping + trailer_offset(length)));
}

uint32_t shared_segment::serial() const {
  uint32_t value = 0;
  if (mapping != nullptr) std::memcpy(&value, mapping + trailer_offset(length) + k_serial_at, sizeof value);
  return value;
}

// Reading and writing back are two steps, so without the lock two writers could count one frame
// between them. The counter wraps from 4294967295 to 0.
void shared_segment::bump_serial() {
  if (mapping == nullptr) return;
  const uint32_t value = serial() + 1;
  std::memcpy(mapping + trailer_offset(length) + k_serial_at, &value, sizeof value);
}

// Asks about the mapped file through its descriptor, not about whatever now stands at the path.
bool shared_segment::intact() const {
  if (descriptor < 0 || mapping == nullptr) return false;
  struct stat now {};
  return fstat(descriptor, &now) == 0 && now.st_size >= static_cast<off_t>(file_length());
}

}  // namespace zvr_platform
