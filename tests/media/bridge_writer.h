#pragma once
// The other side of a shared-memory bridge, as a writing application does
// it with plain POSIX calls: the file "/tmp/" + name, mapped shared, and the
// semaphore of the bare name as a non-blocking lock. Unlike the program, the
// test removes what it made.
#include <fcntl.h>
#include <semaphore.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>

namespace zvr_btest {

// A segment name no other test process uses; short enough for a video
// bridge's 31 characters with a digit appended.
inline std::string unique_name(const char* stem) {
  static int counter = 0;
  return std::string(stem) + std::to_string(getpid()) + "x" + std::to_string(counter++);
}

inline std::string segment_path(const std::string& name) { return "/tmp/" + name; }

// Removes the file and the semaphore of the name when it goes, whoever made them.
class t_segment_cleanup {
 public:
  explicit t_segment_cleanup(std::string name) : name_(std::move(name)) {}
  ~t_segment_cleanup() {
    unlink(segment_path(name_).c_str());
    sem_unlink(name_.c_str());
  }
  t_segment_cleanup(const t_segment_cleanup&) = delete;
  t_segment_cleanup& operator=(const t_segment_cleanup&) = delete;
  const std::string& name() const { return name_; }

 private:
  std::string name_;
};

class t_segment_writer {
 public:
  // Opens the segment file, creating it when missing, at `length` bytes (an
  // existing file keeps its size when it is larger), and the semaphore.
  t_segment_writer(const std::string& name, std::size_t length) : cleanup_(name), length_(length) {
    fd_ = open(segment_path(name).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ < 0) return;
    struct stat st {};
    if (fstat(fd_, &st) != 0) return;
    if (static_cast<std::size_t>(st.st_size) < length && ftruncate(fd_, static_cast<off_t>(length)) != 0) return;
    void* m = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, 0);
    if (m == MAP_FAILED) return;
    bytes_ = static_cast<uint8_t*>(m);
    semaphore_ = sem_open(name.c_str(), O_CREAT, 0600, 1);
    if (semaphore_ == SEM_FAILED) semaphore_ = nullptr;
  }
  ~t_segment_writer() {
    if (bytes_) munmap(bytes_, length_);
    if (fd_ >= 0) close(fd_);
    if (semaphore_) sem_close(semaphore_);
  }
  t_segment_writer(const t_segment_writer&) = delete;
  t_segment_writer& operator=(const t_segment_writer&) = delete;

  bool ok() const { return bytes_ != nullptr && semaphore_ != nullptr; }
  uint8_t* bytes() const { return bytes_; }
  std::size_t length() const { return length_; }
  const std::string& name() const { return cleanup_.name(); }

  bool take() { return sem_trywait(semaphore_) == 0; }
  void post() { sem_post(semaphore_); }
  int semaphore_value() {
    int value = -1;
    sem_getvalue(semaphore_, &value);
    return value;
  }
  // Takes every count, so that the other side finds the lock held.
  int take_all() {
    int taken = 0;
    while (take()) ++taken;
    return taken;
  }
  void give_back(int count) {
    for (int i = 0; i < count; ++i) post();
  }

  // Writes under the lock; false when the lock was not had.
  bool write(std::size_t offset, const void* data, std::size_t size) {
    if (!take()) return false;
    std::memcpy(bytes_ + offset, data, size);
    post();
    return true;
  }
  void put_int32(std::size_t offset, int32_t value) {
    const auto bits = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i) bytes_[offset + static_cast<std::size_t>(i)] = static_cast<uint8_t>(bits >> (8 * i));
  }
  void shrink(std::size_t new_size) {
    if (ftruncate(fd_, static_cast<off_t>(new_size)) != 0) return;
  }

 private:
  t_segment_cleanup cleanup_;
  std::size_t length_;
  int fd_ = -1;
  uint8_t* bytes_ = nullptr;
  sem_t* semaphore_ = nullptr;
};

}  // namespace zvr_btest
