#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zvr_platform {
namespace swf {

// Reads little-endian numbers and most-significant-first bit fields from a
// byte range it never leaves. A read past the end yields 0 and marks the
// reader failed; callers check ok() once after a record.
class byte_reader {
 public:
  byte_reader(const uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  uint8_t u8();
  uint16_t u16();
  uint32_t u32();
  // Skips n bytes (all that are left when fewer are, and fails).
  void skip(std::size_t n);
  // Bit fields of up to 32 bits; the first bit read after a byte read or
  // align() is the top bit of the next byte.
  uint32_t ub(unsigned bits);
  int32_t sb(unsigned bits);
  // 16.16 fixed point of `bits` bits.
  float fb(unsigned bits);
  // A string up to its terminating zero byte (or the end of the data).
  std::string string();
  // The next read starts at a whole byte.
  void align() {
    if (bit_ != 0) {
      bit_ = 0;
      ++pos_;
    }
  }

  bool ok() const { return ok_; }
  void fail() { ok_ = false; }
  std::size_t position() const { return pos_; }
  std::size_t remaining() const { return size_ - pos_; }
  const uint8_t* here() const { return data_ + pos_; }

 private:
  const uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
  unsigned bit_ = 0;  // bits of data_[pos_] already read; 0 = at a byte start
  bool ok_ = true;
};

// Inflates a zlib stream into `out` (appended), stopping once `limit` bytes
// came out. Returns false for a broken stream, and when the stream would
// give more than `hard_limit` bytes; true when it ended or `limit` was reached.
bool inflate_bounded(const uint8_t* data, std::size_t size, std::size_t limit, std::size_t hard_limit,
                     std::vector<uint8_t>& out);

}  // namespace swf
}  // namespace zvr_platform
