#include "slice_codec.h"

#include <lz4.h>
#include <lzf.h>

#include <climits>

namespace blockpack {

namespace {
constexpr int lz4_mode = 1;
}

long pack_slice(int mode, const unsigned char* source, long length, unsigned char* destination, long capacity) {
  if (length < 0 || capacity < 0 || length > INT_MAX) return 0;
  if (capacity > INT_MAX) capacity = INT_MAX;
  if (mode == lz4_mode) {
    return LZ4_compress_default(reinterpret_cast<const char*>(source), reinterpret_cast<char*>(destination),
                                static_cast<int>(length), static_cast<int>(capacity));
  }
  if (length == 0) return 0;
  return static_cast<long>(lzf_compress(source, static_cast<unsigned int>(length), destination,
                                        static_cast<unsigned int>(capacity)));
}

long unpack_slice(int mode, const unsigned char* packed, long packed_length, unsigned char* destination,
                  long capacity) {
  if (packed_length < 0 || capacity < 0 || packed_length > INT_MAX || capacity > INT_MAX) return 0;
  if (mode == lz4_mode) {
    return LZ4_decompress_safe(reinterpret_cast<const char*>(packed), reinterpret_cast<char*>(destination),
                               static_cast<int>(packed_length), static_cast<int>(capacity));
  }
  return static_cast<long>(lzf_decompress(packed, static_cast<unsigned int>(packed_length), destination,
                                          static_cast<unsigned int>(capacity)));
}

}  // namespace blockpack
