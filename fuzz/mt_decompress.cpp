// Slice streams as the frame cache reads them from its chunk files.
// Input: the destination length (2 bytes, little-endian), then the stream.
// Each stream is unpacked in both modes (1 LZ4, 0 LZF), twice, into
// destinations filled differently beforehand:
//   a result of 0 leaves the destination as it was;
//   any other result is at most the destination length, and the stream wrote
//   exactly the first `result` bytes: nothing there still shows the fill,
//   nothing after it was touched.
#include <blockpack.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz_check.h"
#include "guarded_bytes.h"

namespace {

bool all_equal(const uint8_t* p, std::size_t n, uint8_t v) {
  for (std::size_t i = 0; i < n; ++i)
    if (p[i] != v) return false;
  return true;
}

// One unpack into a destination of the given fill; returns the result.
long unpack(const zvr_fuzz::guarded_bytes& stream, zvr_fuzz::guarded_bytes& destination, int mode) {
  return mt_decompress(stream.data(), stream.size(), destination.data(),
                       static_cast<long>(destination.size()), mode);
}

// What is wrong with the stream in this mode; empty when nothing is.
std::string check_mode(const zvr_fuzz::guarded_bytes& stream, std::size_t destination_length, int mode) {
  zvr_fuzz::guarded_bytes low(destination_length, 0x00), high(destination_length, 0xff);
  const long a = unpack(stream, low, mode);
  const long b = unpack(stream, high, mode);
  const std::string what = "mode " + std::to_string(mode) + ", destination " +
                           std::to_string(destination_length) + ", results " + std::to_string(a) + " and " +
                           std::to_string(b) + ": ";
  if (a != b) return what + "the result depends on what the destination held";
  if (a < 0) return what + "negative result";
  if (a == 0) {
    if (!all_equal(low.data(), low.size(), 0x00) || !all_equal(high.data(), high.size(), 0xff))
      return what + "a result of 0 with the destination written";
    return {};
  }
  if (static_cast<unsigned long>(a) > destination_length)
    return what + "more bytes than the destination holds";
  const std::size_t n = static_cast<std::size_t>(a);
  if (std::memcmp(low.data(), high.data(), n) != 0)
    return what + "the first result bytes were not all written (a gap or a short slice)";
  if (!all_equal(low.data() + n, destination_length - n, 0x00) ||
      !all_equal(high.data() + n, destination_length - n, 0xff))
    return what + "bytes after the result were written";
  return {};
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Two threads: streams of disjoint slices take the pool's path.
  mt_set_threadpool_size(2);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::size_t destination_length = static_cast<std::size_t>(data[0]) | static_cast<std::size_t>(data[1])
                                                                                 << 8;
  const zvr_fuzz::guarded_bytes stream(data + 2, size - 2);
  // Both modes are checked before either is reported.
  const std::string problems =
      check_mode(stream, destination_length, 1) + "\n" + check_mode(stream, destination_length, 0);
  if (problems != "\n") zvr_fuzz::fail(problems);
  return 0;
}
