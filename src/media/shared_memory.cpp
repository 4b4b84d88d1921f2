#include "media/shared_memory.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

IPCMemory::IPCMemory(const std::string& name, int32_t length, int32_t mode) { Create(name, length, mode); }

IPCMemory::~IPCMemory() { release(); }

void IPCMemory::release() {
  if (mapping != nullptr) munmap(mapping, static_cast<std::size_t>(length));
  mapping = nullptr;
  if (descriptor >= 0) close(descriptor);
  descriptor = -1;
  if (mSemaphoreID != nullptr) sem_close(mSemaphoreID);
  mSemaphoreID = nullptr;
  valid = false;
  existed = false;
  length = 0;
}

bool IPCMemory::is_safe_name(const std::string& name) {
  if (name.empty() || name.size() > max_name_length) return false;
  if (name.find('/') != std::string::npos || name.find("..") != std::string::npos) return false;
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7f) return false;
  }
  return true;
}

int IPCMemory::open_file(int32_t wanted_length) {
  // Twice: a file that appears between the two opens is taken as existing.
  for (int attempt = 0; attempt < 2; ++attempt) {
    struct stat seen {};
    if (lstat(path.c_str(), &seen) == 0) {
      // Only a regular file is opened: a fifo or device must not be touched.
      if (!S_ISREG(seen.st_mode)) return -1;
      const int fd = open(path.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
      if (fd < 0) return -1;
      struct stat opened {};
      // The file opened must be the one checked, ours and no second name of
      // another file, and hold the mapping.
      if (fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode) || opened.st_uid != geteuid() ||
          opened.st_nlink != 1 || opened.st_size < static_cast<off_t>(wanted_length)) {
        close(fd);
        return -1;
      }
      existed = true;
      return fd;
    }
    if (errno != ENOENT) return -1;
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return -1;
    }
    // Real blocks, not a hole: a full /tmp then fails here instead of
    // faulting at the first write through the mapping.
    if (posix_fallocate(fd, 0, static_cast<off_t>(wanted_length)) != 0) {
      // Only the file made just now goes: left empty, it would refuse every
      // later opening as too short.
      unlink(path.c_str());
      close(fd);
      return -1;
    }
    existed = false;
    return fd;
  }
  return -1;
}

bool IPCMemory::Create(const std::string& name, int32_t wanted_length, int32_t wanted_mode) {
  release();
  mode = wanted_mode;
  if (!is_safe_name(name) || wanted_length <= 0) return false;
  path = std::string(folder) + name;

  const int fd = open_file(wanted_length);
  if (fd < 0) return false;
  void* mapped = mmap(nullptr, static_cast<std::size_t>(wanted_length), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (mapped == MAP_FAILED) {
    close(fd);
    existed = false;
    return false;
  }
  mapping = static_cast<uint8_t*>(mapped);
  length = wanted_length;
  descriptor = fd;

  // The same semaphore as the peer's bare name: glibc maps both spellings
  // to one object, and the leading "/" is the portable one.
  sem_t* semaphore = sem_open(("/" + name).c_str(), O_CREAT, 0600, 1);
  if (semaphore == SEM_FAILED) {
    release();
    return false;
  }
  mSemaphoreID = semaphore;
  sem_post(mSemaphoreID);
  valid = true;
  return true;
}

bool IPCMemory::try_lock() { return mSemaphoreID != nullptr && sem_trywait(mSemaphoreID) == 0; }

void IPCMemory::unlock() {
  if (mSemaphoreID != nullptr) sem_post(mSemaphoreID);
}

bool IPCMemory::intact() const {
  if (descriptor < 0 || mapping == nullptr) return false;
  struct stat now {};
  return fstat(descriptor, &now) == 0 && now.st_size >= static_cast<off_t>(length);
}
