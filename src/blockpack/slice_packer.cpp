#include "slice_packer.h"

#include "blockpack.h"
#include "process_pool.h"
#include "slice_codec.h"
#include "slice_descriptor.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace blockpack {

namespace {

constexpr int lz4_mode = 1;

// Where each slice of the source lies.
struct slicing {
  long count = 0;  // slices, the last one holding the remainder (possibly nothing)
  long raw(long k, long length) const { return k + 1 < count ? slice_size : length - k * slice_size; }
};

// A packed length of 0 is fine only where the packer gives 0 for an empty slice.
bool packed_ok(long packed, long raw, int mode) { return packed > 0 || (raw == 0 && mode != lz4_mode); }

long fail(unsigned char* destination, long capacity) {
  // A reader that ignores the result still sees an empty stream.
  if (destination && capacity >= descriptor_size) std::memset(destination, 0, descriptor_size);
  return 0;
}

void put_slice(unsigned char* at, long position, long k, long raw, long packed) {
  t_slicedescriptor d;
  d.source_offset = static_cast<int32_t>(k * slice_size);
  d.raw_length = static_cast<int32_t>(raw);
  d.data_offset = static_cast<int32_t>(position + descriptor_size);
  d.packed_length = static_cast<int32_t>(packed);
  write_descriptor(at, d);
}

// Packs slice after slice on the calling thread, straight into the
// destination. The packers want slack beyond their final size, so when a
// slice fails in a room tighter than its bound it is packed again into a
// scratch buffer with the full bound: a stream that fits is never refused.
long pack_in_place(const unsigned char* source, long length, unsigned char* destination, long capacity, int mode,
                   const slicing& s) {
  std::unique_ptr<unsigned char[]> scratch;
  long position = 0;
  for (long k = 0; k < s.count; ++k) {
    const long raw = s.raw(k, length);
    const long bound = blockpack_slice_bound(raw, mode);
    const long room = capacity - position - 2 * descriptor_size;  // the end marker must fit too
    if (room < 0) return fail(destination, capacity);
    const unsigned char* const from = source + k * slice_size;
    unsigned char* const data = destination + position + descriptor_size;
    long packed = pack_slice(mode, from, raw, data, std::min(room, bound));
    if (!packed_ok(packed, raw, mode) && room < bound) {
      if (!scratch) scratch.reset(new (std::nothrow) unsigned char[blockpack_slice_bound(slice_size, mode)]);
      if (!scratch) return fail(destination, capacity);
      packed = pack_slice(mode, from, raw, scratch.get(), bound);
      if (packed > room) return fail(destination, capacity);
      std::memcpy(data, scratch.get(), static_cast<std::size_t>(packed));
    }
    if (!packed_ok(packed, raw, mode)) return fail(destination, capacity);
    put_slice(destination + position, position, k, raw, packed);
    position += descriptor_size + packed;
  }
  std::memset(destination + position, 0, descriptor_size);
  return position + descriptor_size;
}

// Packs rounds of up to `threads` slices at once into scratch buffers, then
// appends them in order.
long pack_on_pool(const unsigned char* source, long length, unsigned char* destination, long capacity, int mode,
                  const slicing& s, int threads) {
  std::vector<std::unique_ptr<unsigned char[]>> scratch;
  try {
    for (int i = 0; i < threads; ++i) scratch.emplace_back(new unsigned char[blockpack_slice_bound(slice_size, mode)]);
  } catch (const std::bad_alloc&) {
    // Too little memory for a scratch slice per thread: pack on this one.
    return pack_in_place(source, length, destination, capacity, mode, s);
  }
  std::vector<long> packed(static_cast<std::size_t>(threads));
  long position = 0;
  for (long first = 0; first < s.count; first += threads) {
    const int n = static_cast<int>(std::min<long>(threads, s.count - first));
    process_pool().run(n, [&](int i) {
      const long k = first + i;
      const long raw = s.raw(k, length);
      packed[i] = pack_slice(mode, source + k * slice_size, raw, scratch[i].get(), blockpack_slice_bound(raw, mode));
    });
    for (int i = 0; i < n; ++i) {
      const long k = first + i;
      const long raw = s.raw(k, length);
      if (!packed_ok(packed[i], raw, mode)) return fail(destination, capacity);
      if (packed[i] > capacity - position - 2 * descriptor_size) return fail(destination, capacity);
      put_slice(destination + position, position, k, raw, packed[i]);
      std::memcpy(destination + position + descriptor_size, scratch[i].get(), static_cast<std::size_t>(packed[i]));
      position += descriptor_size + packed[i];
    }
  }
  std::memset(destination + position, 0, descriptor_size);
  return position + descriptor_size;
}

}  // namespace

long pack_stream(const unsigned char* source, long length, unsigned char* destination, long capacity, int mode) {
  if (!destination || capacity < 0) return 0;
  if (length < 0 || (length > 0 && !source)) return fail(destination, capacity);
  slicing s;
  s.count = length / slice_size + 1;
  // Descriptor fields are 32-bit: offsets past 2 GiB cannot be described.
  const long offset_limit = static_cast<long>(INT32_MAX);
  if ((s.count - 1) * slice_size > offset_limit) return fail(destination, capacity);
  const long usable = std::min(capacity, offset_limit);
  const int threads = static_cast<int>(std::min<long>(process_pool().size(), s.count));
  const long written = threads > 1 ? pack_on_pool(source, length, destination, usable, mode, s, threads)
                                   : pack_in_place(source, length, destination, usable, mode, s);
  return written;
}

}  // namespace blockpack
