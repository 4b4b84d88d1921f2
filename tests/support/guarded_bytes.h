#pragma once
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <new>
#include <vector>

namespace zvr_test {

// `size` bytes that end where a PROT_NONE page begins: a read or write one
// byte past them faults, with or without a sanitizer.
class guarded_bytes {
 public:
  explicit guarded_bytes(std::size_t size) : size_(size) {
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    mapped_ = (size + page - 1) / page * page + page;
    void* m = mmap(nullptr, mapped_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (m == MAP_FAILED) throw std::bad_alloc();
    base_ = static_cast<unsigned char*>(m);
    mprotect(base_ + mapped_ - page, page, PROT_NONE);
    data_ = base_ + mapped_ - page - size;
  }
  ~guarded_bytes() { munmap(base_, mapped_); }
  guarded_bytes(const guarded_bytes&) = delete;
  guarded_bytes& operator=(const guarded_bytes&) = delete;

  unsigned char* data() { return data_; }
  std::size_t size() const { return size_; }
  std::vector<unsigned char> copy() const { return {data_, data_ + size_}; }
  void fill(const std::vector<unsigned char>& from) { std::memcpy(data_, from.data(), size_); }

 private:
  std::size_t size_, mapped_ = 0;
  unsigned char* base_ = nullptr;
  unsigned char* data_ = nullptr;
};

}  // namespace zvr_test
