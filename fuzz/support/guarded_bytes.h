#pragma once
#include <cstddef>
#include <cstdint>

namespace zvr_fuzz {

// A copy of some bytes that ends right at an inaccessible page, so that a
// library built without the sanitizers (liblzf, LZ4) faults on the first
// byte it reads or writes past the end instead of going unnoticed. The
// start is not aligned. Holds its own mapping.
class guarded_bytes {
 public:
  guarded_bytes(const uint8_t* data, std::size_t size);
  // size bytes, each set to fill.
  guarded_bytes(std::size_t size, uint8_t fill);
  ~guarded_bytes();
  guarded_bytes(const guarded_bytes&) = delete;
  guarded_bytes& operator=(const guarded_bytes&) = delete;

  uint8_t* data() { return data_; }
  const uint8_t* data() const { return data_; }
  std::size_t size() const { return size_; }

 private:
  void map(std::size_t size);

  void* mapping_ = nullptr;
  std::size_t mapping_size_ = 0;
  uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace zvr_fuzz
