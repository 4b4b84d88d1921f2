#include "slice_codec.h"

#include <lz4.h>
#include <lzf.h>

#include <algorithm>
#include <climits>
#include <cstring>

#include "blockpack.h"
#include "slice_descriptor.h"

namespace blockpack {

namespace {

constexpr int lz4_mode = 1;
// LZF's literal run: a control byte of run length - 1, then up to 32 bytes as they are.
constexpr long lzf_max_literal_run = 32;
// What store_literals writes for length bytes.
long literal_size(long length) { return blockpack_slice_bound(length, 0); }

// Valid LZF that any lzf_decompress reads: taken for input that LZF cannot
// shrink and for inputs too short for lzf_compress, which reads two bytes.
long store_literals(const unsigned char* source, long length, unsigned char* destination, long capacity) {
  if (literal_size(length) > capacity) return 0;
  unsigned char* out = destination;
  for (long at = 0; at < length; at += lzf_max_literal_run) {
    const long run = std::min(lzf_max_literal_run, length - at);
    *out++ = static_cast<unsigned char>(run - 1);
    std::memcpy(out, source + at, static_cast<std::size_t>(run));
    out += run;
  }
  return static_cast<long>(out - destination);
}

}  // namespace

static_assert(LZ4_COMPRESSBOUND(slice_size) == slice_size + slice_size / 255 + 16,
              "blockpack_slice_bound must follow LZ4's bound");

long pack_slice(int mode, const unsigned char* source, long length, unsigned char* destination, long capacity) {
  if (length < 0 || capacity < 0 || length > slice_size) return 0;
  capacity = std::min(capacity, blockpack_slice_bound(length, mode));  // and so inside int
  if (mode == lz4_mode) {
    return LZ4_compress_default(reinterpret_cast<const char*>(source), reinterpret_cast<char*>(destination),
                                static_cast<int>(length), static_cast<int>(capacity));
  }
  if (length == 0) return 0;
  if (length >= 2) {
    const unsigned int packed = lzf_compress(source, static_cast<unsigned int>(length), destination,
                                             static_cast<unsigned int>(capacity));
    if (packed > 0) return static_cast<long>(packed);
    // Short of room, not of shrinking: the caller may try again with more.
    if (capacity < literal_size(length)) return 0;
  }
  return store_literals(source, length, destination, capacity);
}

long unpack_slice(int mode, const unsigned char* packed, long packed_length, unsigned char* destination,
                  long capacity) {
  if (packed_length < 0 || capacity < 0 || packed_length > INT_MAX || capacity > INT_MAX) return -1;
  if (mode == lz4_mode) {
    const int produced = LZ4_decompress_safe(reinterpret_cast<const char*>(packed),
                                             reinterpret_cast<char*>(destination), static_cast<int>(packed_length),
                                             static_cast<int>(capacity));
    return produced < 0 ? -1 : produced;
  }
  // LZF gives at least one byte for any input, and 0 for a fault.
  if (packed_length == 0 || capacity == 0) return -1;
  const unsigned int produced = lzf_decompress(packed, static_cast<unsigned int>(packed_length), destination,
                                               static_cast<unsigned int>(capacity));
  return produced == 0 ? -1 : static_cast<long>(produced);
}

}  // namespace blockpack
