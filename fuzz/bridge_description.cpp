// A ".zvrbridge" description read as the video bridge reads it, and the
// same bytes taken as the header found in an existing segment.
//   Nothing undefined happens;
//   a description that reads names a segment of at most 31 characters with
//   bounded sizes whose length fits an int32, and the header made from it is
//   one the reader would adopt again with the same sizes;
//   a found header that is adopted describes a frame inside its total
//   length, and that inside the mapping.
#include <tinyxml.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#include "fuzz_check.h"
#include "fuzz_environment.h"
#include "media/shared_memory.h"
#include "media/video_bridge_description.h"
#include "xml_input.h"

namespace {

void check_description(const uint8_t* data, std::size_t size) {
  const auto doc = zvr_fuzz::parse_xml(data, size);
  t_bridge_description description;
  wxString error;
  if (!video_bridge::read_description(*doc, description, error)) {
    ZVR_FUZZ_CHECK(!error.empty());
    return;
  }
  const std::string name = description.segment_name();
  ZVR_FUZZ_CHECK(!description.type.empty());
  ZVR_FUZZ_CHECK(name.size() <= video_bridge::max_segment_name);
  ZVR_FUZZ_CHECK(description.size_x >= 1 && description.size_x <= video_bridge::max_side);
  ZVR_FUZZ_CHECK(description.size_y >= 1 && description.size_y <= video_bridge::max_side);
  ZVR_FUZZ_CHECK(description.channels >= 1 && description.channels <= video_bridge::max_channels);
  const int64_t total = description.size_x * description.size_y * description.channels + 120;
  ZVR_FUZZ_CHECK(total <= std::numeric_limits<int32_t>::max());

  const t_videobridge_header header = t_videobridge_header::for_segment(
      name, static_cast<int32_t>(description.channels), static_cast<int32_t>(description.size_x),
      static_cast<int32_t>(description.size_y));
  ZVR_FUZZ_CHECK(header.total_length() == total);
  ZVR_FUZZ_CHECK(header.adoptable(total));
  ZVR_FUZZ_CHECK(!header.adoptable(total - 1));
  ZVR_FUZZ_CHECK(header.width() == description.size_x && header.height() == description.size_y);
  ZVR_FUZZ_CHECK(std::strncmp(reinterpret_cast<const char*>(header.bytes.data()) + 32, name.c_str(), 32) == 0);

  // A name the segment object takes stays one file in its folder.
  if (IPCMemory::is_safe_name(name)) {
    ZVR_FUZZ_CHECK(name.find('/') == std::string::npos);
    ZVR_FUZZ_CHECK(name.find("..") == std::string::npos);
  }
}

void check_found_header(const uint8_t* data, std::size_t size) {
  uint8_t bytes[video_bridge::header_length] = {};
  std::memcpy(bytes, data, std::min(size, sizeof bytes));
  int32_t mapped = 0;
  if (size >= sizeof bytes + 4) std::memcpy(&mapped, data + sizeof bytes, 4);
  const t_videobridge_header found = t_videobridge_header::from_bytes(bytes);
  if (!found.adoptable(mapped)) return;
  const int64_t frame = static_cast<int64_t>(found.width()) * found.height() * found.channels();
  ZVR_FUZZ_CHECK(found.width() > 0 && found.height() > 0 && found.channels() > 0);
  ZVR_FUZZ_CHECK(frame + 120 <= found.total_length());
  ZVR_FUZZ_CHECK(found.total_length() <= mapped);
  ZVR_FUZZ_CHECK(found.has_magic() && found.header_length() == 120);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  zvr_fuzz::start_environment("bridge_description", zvr_fuzz::t_toolkit::base);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  check_description(data, size);
  check_found_header(data, size);
  return 0;
}
