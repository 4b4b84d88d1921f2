/*
 * Maps whole pages plus one inaccessible page and places the bytes so that the last one touches
 * it.
 */
#include "guarded_bytes.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace zvr_fuzz {

guarded_bytes::guarded_bytes(const uint8_t* data, std::size_t size) {
  map(size);
  if (size > 0) std::memcpy(data_, data, size);
}

guarded_bytes::guarded_bytes(std::size_t size, uint8_t fill) {
  map(size);
  std::memset(data_, fill, size);
}

guarded_bytes::~guarded_bytes() {
  if (mapping_) munmap(mapping_, mapping_size_);
}

void guarded_bytes::map(std::size_t size) {
  const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  // Rounds up to whole pages: with 4096-byte pages, 5000 bytes get 8192 usable and data_ starts
  // 3192 in. Size 0 gets none, and data_ is the inaccessible page's own address.
  const std::size_t usable = (size + page - 1) / page * page;
  mapping_size_ = usable + page;
  mapping_ = mmap(nullptr, mapping_size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapping_ == MAP_FAILED) std::abort();
  auto* base = static_cast<uint8_t*>(mapping_);
  if (mprotect(base + usable, page, PROT_NONE) != 0) std::abort();
  size_ = size;
  data_ = base + usable - size;
}

}  // namespace zvr_fuzz
