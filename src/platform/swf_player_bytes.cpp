// Bounded reading of movie bytes: numbers, bit fields and the compressed body.
#include "platform/swf_player_bytes.h"

#include <algorithm>
#include <zlib.h>

namespace zvr_platform {
namespace swf {

uint8_t byte_reader::u8() {
  align();
  if (pos_ >= size_) {
    ok_ = false;
    return 0;
  }
  return data_[pos_++];
}

uint16_t byte_reader::u16() {
  const uint16_t low = u8();
  return static_cast<uint16_t>(low | (u8() << 8));
}

uint32_t byte_reader::u32() {
  const uint32_t low = u16();
  return low | (static_cast<uint32_t>(u16()) << 16);
}

void byte_reader::skip(std::size_t n) {
  align();
  if (n > size_ - pos_) {
    pos_ = size_;
    ok_ = false;
    return;
  }
  pos_ += n;
}

uint32_t byte_reader::ub(unsigned bits) {
  uint32_t value = 0;
  for (unsigned i = 0; i < bits && i < 32; ++i) {
    if (pos_ >= size_) {
      ok_ = false;
      return 0;
    }
    const unsigned bit = (data_[pos_] >> (7 - bit_)) & 1u;
    value = (value << 1) | bit;
    if (++bit_ == 8) {
      bit_ = 0;
      ++pos_;
    }
  }
  return value;
}

int32_t byte_reader::sb(unsigned bits) {
  if (bits == 0) return 0;
  bits = std::min(bits, 32u);
  const uint32_t raw = ub(bits);
  if (bits == 32) return static_cast<int32_t>(raw);
  // Sign-extend from the field's top bit.
  const uint32_t sign = 1u << (bits - 1);
  return static_cast<int32_t>(raw ^ sign) - static_cast<int32_t>(sign);
}

float byte_reader::fb(unsigned bits) { return static_cast<float>(sb(bits)) / 65536.0f; }

bool inflate_bounded(const uint8_t* data, std::size_t size, std::size_t limit, std::size_t hard_limit,
                     std::vector<uint8_t>& out) {
  z_stream stream{};
  if (inflateInit(&stream) != Z_OK) return false;
  stream.next_in = const_cast<Bytef*>(data);
  // zlib counts in 32 bits; larger inputs are cut (no movie is that big).
  stream.avail_in = static_cast<uInt>(std::min<std::size_t>(size, 0x7FFFFFFF));
  const std::size_t start = out.size();
  const std::size_t wanted = std::min(limit, hard_limit);
  bool good = true;
  uint8_t chunk[16384];
  for (;;) {
    const std::size_t made = out.size() - start;
    if (made >= wanted) {
      // A stream still going past the hard limit is refused; one that only
      // runs past the length it declared is cut there.
      if (limit > hard_limit && stream.avail_in > 0) {
        stream.next_out = chunk;
        stream.avail_out = 1;
        const int more = inflate(&stream, Z_NO_FLUSH);
        if (more != Z_STREAM_END || stream.avail_out == 0) good = false;
      }
      break;
    }
    stream.next_out = chunk;
    stream.avail_out = static_cast<uInt>(std::min(sizeof chunk, wanted - made));
    const uInt asked = stream.avail_out;
    const int result = inflate(&stream, Z_NO_FLUSH);
    out.insert(out.end(), chunk, chunk + (asked - stream.avail_out));
    if (result == Z_STREAM_END) break;
    // An input that ends before its stream does keeps what came out.
    if (result == Z_BUF_ERROR && stream.avail_in == 0) break;
    if (result != Z_OK) {
      good = false;
      break;
    }
  }
  inflateEnd(&stream);
  if (!good) out.resize(start);
  return good;
}

std::string byte_reader::string() {
  std::string out;
  while (remaining() > 0) {
    const char c = static_cast<char>(u8());
    if (c == '\0') break;
    out.push_back(c);
  }
  return out;
}

}  // namespace swf

}  // namespace zvr_platform
