#include "slice_unpacker.h"

#include "process_pool.h"
#include "slice_codec.h"
#include "slice_descriptor.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <vector>

namespace blockpack {

namespace {

// Reads the descriptors up to the end marker or the end of the stream and
// returns the unpacked length they describe, or -1 when one of them lies:
// packed bytes not right after it or beyond the stream, or a target that is
// not the next range of the destination.
long walk(const unsigned char* stream, unsigned long stream_length, long destination_length,
          std::vector<t_slicedescriptor>& slices) {
  unsigned long position = 0;
  long covered = 0;
  while (stream_length >= descriptor_size && position <= stream_length - descriptor_size) {
    const t_slicedescriptor d = read_descriptor(stream + position);
    if (d.packed_length == 0) break;
    if (slices.size() >= static_cast<std::size_t>(INT_MAX)) return -1;  // slices are counted in int
    if (d.packed_length < 0 || d.raw_length < 0) return -1;
    if (static_cast<unsigned long>(d.data_offset) != position + descriptor_size || d.data_offset < 0) return -1;
    if (static_cast<unsigned long>(d.packed_length) > stream_length - position - descriptor_size) return -1;
    if (d.source_offset != covered) return -1;
    // The unpacked extent is what must fit: a packed stream may well be longer
    // than its data (tiny or incompressible frames).
    if (static_cast<long>(d.raw_length) > destination_length - covered) return -1;
    slices.push_back(d);
    covered += d.raw_length;
    position += descriptor_size + static_cast<unsigned long>(d.packed_length);
  }
  return covered;
}

// Where the slices unpack before they are known to be sound. Each thread
// keeps its buffer for the next frame, which is usually the same size.
class scratch_buffer {
 public:
  unsigned char* get(long length) {
    if (length <= capacity_) return bytes_.get();
    bytes_.reset();  // the old one goes first: never two held at once
    capacity_ = 0;   // and stays right when the allocation throws
    bytes_.reset(new unsigned char[static_cast<std::size_t>(length)]);
    capacity_ = length;
    return bytes_.get();
  }

 private:
  std::unique_ptr<unsigned char[]> bytes_;
  long capacity_ = 0;
};

// Larger frames get a buffer of their own for the call: not kept for a thread's life.
constexpr long kept_scratch_limit = 64L << 20;  // a 4K RGBA frame is 33 MB

scratch_buffer& thread_scratch() {
  thread_local scratch_buffer buffer;  // one per calling thread, so calls never share it
  return buffer;
}

// Runs task(i) for every i below count, on the pool when there is more than one.
template <typename Task>
void for_each_index(int count, const Task& task) {
  if (count > 1 && process_pool().size() > 1) {
    process_pool().run(count, task);
  } else {
    for (int i = 0; i < count; ++i) task(i);
  }
}

}  // namespace

long unpack_stream(const unsigned char* stream, unsigned long stream_length, unsigned char* destination,
                   long destination_length, int mode) {
  if (!stream || !destination || destination_length < 0) return 0;
  std::vector<t_slicedescriptor> slices;
  const long total = walk(stream, stream_length, destination_length, slices);
  if (total <= 0) return 0;

  std::unique_ptr<unsigned char[]> one_off;
  if (total > kept_scratch_limit) one_off.reset(new unsigned char[static_cast<std::size_t>(total)]);
  unsigned char* const scratch = one_off ? one_off.get() : thread_scratch().get(total);

  const int count = static_cast<int>(slices.size());
  std::vector<char> sound(slices.size(), 0);  // one flag per slice, each written by one task
  for_each_index(count, [&](int i) {
    const t_slicedescriptor& d = slices[static_cast<std::size_t>(i)];
    const long produced =
        unpack_slice(mode, stream + d.data_offset, d.packed_length, scratch + d.source_offset, d.raw_length);
    sound[static_cast<std::size_t>(i)] = produced == d.raw_length;
  });
  if (std::find(sound.begin(), sound.end(), 0) != sound.end()) return 0;

  for_each_index(count, [&](int i) {
    const t_slicedescriptor& d = slices[static_cast<std::size_t>(i)];
    std::memcpy(destination + d.source_offset, scratch + d.source_offset, static_cast<std::size_t>(d.raw_length));
  });
  return total;
}

long unpack_stream_direct(const unsigned char* stream, unsigned long stream_length, unsigned char* destination,
                          long destination_length, int mode) {
  if (!stream || !destination || destination_length < 0) return 0;
  std::vector<t_slicedescriptor> slices;
  const long total = walk(stream, stream_length, destination_length, slices);
  if (total <= 0) return 0;
  const int count = static_cast<int>(slices.size());
  std::vector<char> sound(slices.size(), 0);  // one flag per slice, each written by one task
  for_each_index(count, [&](int i) {
    const t_slicedescriptor& d = slices[static_cast<std::size_t>(i)];
    const long produced =
        unpack_slice(mode, stream + d.data_offset, d.packed_length, destination + d.source_offset, d.raw_length);
    sound[static_cast<std::size_t>(i)] = produced == d.raw_length;
  });
  return std::find(sound.begin(), sound.end(), 0) == sound.end() ? total : 0;
}

}  // namespace blockpack
