#pragma once
// The own header readers of the picture formats whose size FreeImage does not
// read without decoding: each reads the size the format's header claims,
// walking its boxes or chunks without ever holding more than a few of them.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace zvr_picture {

// A header as read: `known` false with `matched` true is a file of the
// format whose header is damaged or cut short before it gives the size.
struct t_header_size {
  bool known = false;
  bool matched = false;
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t bits_per_pixel = 32;  // what decoding holds a pixel in
  bool variant_unread = false;   // matched, a variant of the format whose size is not read
};

// The bytes of a picture: its head in memory, anything further read from
// the file on demand (a file's later boxes may lie past the head).
class t_picture_bytes {
 public:
  // All of the picture in memory; the bytes must outlive this.
  t_picture_bytes(const uint8_t* data, std::size_t size);
  // The picture in an open file (read from its start; the caller closes it).
  explicit t_picture_bytes(std::FILE* file);

  const uint8_t* head() const { return head_; }
  std::size_t head_size() const { return head_size_; }
  // n bytes at `at` into out; false when they are not all there.
  bool read(uint64_t at, std::size_t n, uint8_t* out) const;
  // All the picture's bytes, the file's as well.
  uint64_t size() const { return size_; }

 private:
  std::vector<uint8_t> own_;
  const uint8_t* head_ = nullptr;
  std::size_t head_size_ = 0;
  uint64_t size_ = 0;
  std::FILE* file_ = nullptr;
};

// `format` is FreeImage's format (FREE_IMAGE_FORMAT).
bool has_own_reader(int format);
t_header_size read_own_header(int format, const t_picture_bytes& bytes);

}  // namespace zvr_picture
