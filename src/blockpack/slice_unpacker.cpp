#include "slice_unpacker.h"

#include "process_pool.h"
#include "slice_codec.h"
#include "slice_descriptor.h"

#include <algorithm>
#include <numeric>
#include <vector>

namespace blockpack {

namespace {

// Reads the descriptors up to the end marker or the end of the stream. False
// for a stream whose descriptors point outside it or outside the destination.
bool walk(const unsigned char* stream, unsigned long stream_length, long destination_length,
          std::vector<t_slicedescriptor>& slices) {
  unsigned long position = 0;
  while (stream_length >= descriptor_size && position <= stream_length - descriptor_size) {
    const t_slicedescriptor d = read_descriptor(stream + position);
    if (d.packed_length == 0) break;
    if (d.packed_length < 0 || d.raw_length < 0 || d.source_offset < 0 || d.data_offset < 0) return false;
    const unsigned long data_end = static_cast<unsigned long>(d.data_offset) + static_cast<unsigned long>(d.packed_length);
    if (data_end > stream_length) return false;
    // The unpacked extent is what must fit: a packed stream may well be longer
    // than its data (tiny or incompressible frames).
    if (static_cast<long>(d.source_offset) + static_cast<long>(d.raw_length) > destination_length) return false;
    slices.push_back(d);
    position += descriptor_size + static_cast<unsigned long>(d.packed_length);
  }
  return true;
}

// Slices can be unpacked side by side only when their targets do not overlap.
bool disjoint(const std::vector<t_slicedescriptor>& slices) {
  std::vector<const t_slicedescriptor*> order;
  for (const t_slicedescriptor& d : slices) order.push_back(&d);
  std::sort(order.begin(), order.end(),
            [](const t_slicedescriptor* a, const t_slicedescriptor* b) { return a->source_offset < b->source_offset; });
  for (std::size_t i = 1; i < order.size(); ++i) {
    if (static_cast<long>(order[i - 1]->source_offset) + order[i - 1]->raw_length > order[i]->source_offset)
      return false;
  }
  return true;
}

}  // namespace

long unpack_stream(const unsigned char* stream, unsigned long stream_length, unsigned char* destination,
                   long destination_length, int mode) {
  if (!stream || !destination || destination_length < 0) return 0;
  std::vector<t_slicedescriptor> slices;
  if (!walk(stream, stream_length, destination_length, slices) || slices.empty()) return 0;

  // Each slice unpacks straight into its place.
  std::vector<long> produced(slices.size(), 0);
  const auto unpack_one = [&](int i) {
    const t_slicedescriptor& d = slices[static_cast<std::size_t>(i)];
    produced[static_cast<std::size_t>(i)] =
        unpack_slice(mode, stream + d.data_offset, d.packed_length, destination + d.source_offset, d.raw_length);
  };
  const int count = static_cast<int>(slices.size());
  if (count > 1 && process_pool().size() > 1 && disjoint(slices)) {
    process_pool().run(count, unpack_one);
  } else {
    for (int i = 0; i < count; ++i) unpack_one(i);
  }
  return std::accumulate(produced.begin(), produced.end(), 0L);
}

}  // namespace blockpack
