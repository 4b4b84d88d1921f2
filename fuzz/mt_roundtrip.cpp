// Any bytes packed into a slice stream and unpacked again, in both modes
// (1 LZ4, 0 LZF): the stream fits the packer's bound and unpacks to exactly
// the bytes given. Source and destinations end at an inaccessible page, so
// the packers (built without the sanitizers) fault on any byte past them.
#include <blockpack.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz_check.h"
#include "guarded_bytes.h"

namespace {

void check_mode(const zvr_fuzz::guarded_bytes& source, int mode) {
  const long length = static_cast<long>(source.size());
  const long capacity = blockpack_compress_bound(length, mode);
  zvr_fuzz::guarded_bytes stream(static_cast<std::size_t>(capacity), 0xa5);
  const long packed = mt_compress(source.data(), length, stream.data(), capacity, mode);
  const std::string what = "mode " + std::to_string(mode) + ", " + std::to_string(length) +
                           " bytes, packed " + std::to_string(packed) + " of " + std::to_string(capacity) +
                           ": ";
  if (packed <= 0 || packed > capacity) zvr_fuzz::fail(what + "not packed within the bound");

  const zvr_fuzz::guarded_bytes written(stream.data(), static_cast<std::size_t>(packed));
  zvr_fuzz::guarded_bytes unpacked(source.size(), 0x5a);
  const long got = mt_decompress(written.data(), written.size(), unpacked.data(),
                                 static_cast<long>(unpacked.size()), mode);
  if (got != length) zvr_fuzz::fail(what + "unpacked " + std::to_string(got) + " bytes");
  if (length > 0 && std::memcmp(unpacked.data(), source.data(), source.size()) != 0)
    zvr_fuzz::fail(what + "unpacked bytes differ");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const zvr_fuzz::guarded_bytes source(data, size);
  check_mode(source, 1);
  check_mode(source, 0);
  return 0;
}
