#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include <wx/string.h>

class TiXmlDocument;

// What a ".zvrbridge" file says about a video bridge segment: the first
// "ZorvanderBridge" element of the document and its first "Bridge" element.
struct t_bridge_description {
  std::string type;  // segment name prefix
  std::string name;  // free text, not used
  int64_t channels = 0;  // bytes per pixel: 4 BGRA, any other BGR
  int64_t index = 0;     // appended in decimal to type
  int64_t size_x = 0;
  int64_t size_y = 0;

  std::string segment_name() const;
};

namespace video_bridge {
inline constexpr std::size_t header_length = 120;
inline constexpr std::size_t max_segment_name = 31;  // its NUL ends the 32-byte field
// Sizes a segment may declare: a texture's side, and as many channels as a
// pixel of any format has, so that no product overflows.
inline constexpr int64_t max_side = 16384;
inline constexpr int64_t max_channels = 16;
inline constexpr const char* magic = "ThisIsAZVRVideoIPC";

// Reads the description; false with the message of the first fault in
// `error`. A missing integer counts as 0 and a missing string as empty;
// a number that is no int32 counts as out of range. Sizes are bounded to
// max_side and max_channels, and the segment's length fits an int32.
bool read_description(const TiXmlDocument& document, t_bridge_description& description, wxString& error);
}  // namespace video_bridge

// The 120 bytes before the frame in a video bridge segment (32-bit
// little-endian integers): zero, the segment name at 32, the magic at 64,
// then channels, width, height, total length and header length at 100 .. 116.
class t_videobridge_header {
 public:
  static constexpr std::size_t name_offset = 32;
  static constexpr std::size_t magic_offset = 64;
  static constexpr std::size_t channels_offset = 100;
  static constexpr std::size_t width_offset = 104;
  static constexpr std::size_t height_offset = 108;
  static constexpr std::size_t total_offset = 112;
  static constexpr std::size_t header_length_offset = 116;

  t_videobridge_header() : bytes{} {}
  // The header a reader writes into a new segment; the sizes as a read
  // description bounds them.
  static t_videobridge_header for_segment(const std::string& segment_name, int32_t channels, int32_t width,
                                          int32_t height);
  static t_videobridge_header from_bytes(const uint8_t* source);
  void write_to(uint8_t* destination) const;

  int32_t channels() const { return field(channels_offset); }
  int32_t width() const { return field(width_offset); }
  int32_t height() const { return field(height_offset); }
  int32_t total_length() const { return field(total_offset); }
  int32_t header_length() const { return field(header_length_offset); }
  bool has_magic() const;

  // A header found in an existing segment can be adopted for a mapping of
  // `mapped_length` bytes: its header length is 120, its magic matches, its
  // total length lies within the mapping, and its frame (bounded sizes)
  // lies within its total length.
  bool adoptable(int64_t mapped_length) const;

  std::array<uint8_t, video_bridge::header_length> bytes;

 private:
  int32_t field(std::size_t offset) const;
  void set_field(std::size_t offset, int32_t value);
};
