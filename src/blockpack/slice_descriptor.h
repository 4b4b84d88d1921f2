// The 16-byte header of one slice of a packed stream: four 32-bit
// little-endian signed fields. A packed length of 0 ends the stream.
#pragma once

#include <cstdint>

namespace blockpack {

constexpr long slice_size = 4194304;  // unpacked bytes per slice, the last may hold fewer
constexpr long descriptor_size = 16;

struct t_slicedescriptor {
  int32_t source_offset = 0;  // offset in the unpacked data
  int32_t raw_length = 0;     // unpacked length
  int32_t data_offset = 0;    // offset of the packed bytes from the stream start
  int32_t packed_length = 0;  // packed bytes; 0 ends the stream
};

inline void put_le32(unsigned char* p, int32_t value) {
  const uint32_t v = static_cast<uint32_t>(value);
  p[0] = static_cast<unsigned char>(v);
  p[1] = static_cast<unsigned char>(v >> 8);
  p[2] = static_cast<unsigned char>(v >> 16);
  p[3] = static_cast<unsigned char>(v >> 24);
}

inline int32_t get_le32(const unsigned char* p) {
  return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                              static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
}

inline void write_descriptor(unsigned char* p, const t_slicedescriptor& d) {
  put_le32(p, d.source_offset);
  put_le32(p + 4, d.raw_length);
  put_le32(p + 8, d.data_offset);
  put_le32(p + 12, d.packed_length);
}

inline t_slicedescriptor read_descriptor(const unsigned char* p) {
  t_slicedescriptor d;
  d.source_offset = get_le32(p);
  d.raw_length = get_le32(p + 4);
  d.data_offset = get_le32(p + 8);
  d.packed_length = get_le32(p + 12);
  return d;
}

}  // namespace blockpack
