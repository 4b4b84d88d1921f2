#include "media/video_bridge_description.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>

#include <tinyxml.h>

namespace {

constexpr int64_t k_out_of_range = std::numeric_limits<int64_t>::min();

// The attribute as a whole int32; 0 when missing, out of range for text that
// is no number in range (TinyXML's own reading would overflow silently).
int64_t int_attribute(const TiXmlElement& element, const char* name) {
  const char* text = element.Attribute(name);
  if (text == nullptr) return 0;
  errno = 0;
  char* end = nullptr;
  const long long value = std::strtoll(text, &end, 10);
  if (end == text) return 0;  // as a non-number always read: 0
  if (errno == ERANGE || value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max())
    return k_out_of_range;
  return value;
}

std::string string_attribute(const TiXmlElement& element, const char* name) {
  const char* text = element.Attribute(name);
  return text ? std::string(text) : std::string();
}

bool within(int64_t value, int64_t low, int64_t high) { return value >= low && value <= high; }

}  // namespace

std::string t_bridge_description::segment_name() const { return type + std::to_string(index); }

bool video_bridge::read_description(const TiXmlDocument& document, t_bridge_description& description,
                                    wxString& error) {
  const TiXmlElement* root = document.FirstChildElement("ZorvanderBridge");
  if (root == nullptr) {
    error = "Malformed XML: ZorvanderBridge not defined";
    return false;
  }
  const TiXmlElement* bridge = root->FirstChildElement("Bridge");
  if (bridge == nullptr) {
    error = "Malformed XML: Bridge not defined";
    return false;
  }
  description.type = string_attribute(*bridge, "type");
  description.name = string_attribute(*bridge, "name");
  description.channels = int_attribute(*bridge, "channels");
  description.index = int_attribute(*bridge, "index");
  description.size_x = int_attribute(*bridge, "sizeX");
  description.size_y = int_attribute(*bridge, "sizeY");

  // Negative or huge sizes would wrap the length the segment is made with.
  const bool sizes = within(description.size_x, 1, max_side) && within(description.size_y, 1, max_side) &&
                     within(description.channels, 1, max_channels) &&
                     description.size_x * description.size_y * description.channels +
                             static_cast<int64_t>(header_length) <=
                         std::numeric_limits<int32_t>::max();
  if (!sizes || description.type.empty() || description.index == k_out_of_range ||
      description.segment_name().size() > max_segment_name) {
    error = "No sizes, no type or typename too long";
    return false;
  }
  return true;
}

t_videobridge_header t_videobridge_header::for_segment(const std::string& segment_name, int32_t channels,
                                                       int32_t width, int32_t height) {
  t_videobridge_header header;
  const std::size_t name_bytes = std::min(segment_name.size(), video_bridge::max_segment_name);
  std::memcpy(header.bytes.data() + name_offset, segment_name.data(), name_bytes);
  std::memcpy(header.bytes.data() + magic_offset, video_bridge::magic, std::strlen(video_bridge::magic) + 1);
  header.set_field(channels_offset, channels);
  header.set_field(width_offset, width);
  header.set_field(height_offset, height);
  const int64_t total = static_cast<int64_t>(width) * height * channels + static_cast<int64_t>(video_bridge::header_length);
  header.set_field(total_offset, static_cast<int32_t>(total));
  header.set_field(header_length_offset, static_cast<int32_t>(video_bridge::header_length));
  return header;
}

t_videobridge_header t_videobridge_header::from_bytes(const uint8_t* source) {
  t_videobridge_header header;
  std::memcpy(header.bytes.data(), source, header.bytes.size());
  return header;
}

void t_videobridge_header::write_to(uint8_t* destination) const {
  std::memcpy(destination, bytes.data(), bytes.size());
}

int32_t t_videobridge_header::field(std::size_t offset) const {
  const uint32_t value = static_cast<uint32_t>(bytes[offset]) | static_cast<uint32_t>(bytes[offset + 1]) << 8 |
                         static_cast<uint32_t>(bytes[offset + 2]) << 16 |
                         static_cast<uint32_t>(bytes[offset + 3]) << 24;
  return static_cast<int32_t>(value);
}

void t_videobridge_header::set_field(std::size_t offset, int32_t value) {
  const auto bits = static_cast<uint32_t>(value);
  for (std::size_t i = 0; i < 4; ++i) bytes[offset + i] = static_cast<uint8_t>(bits >> (8 * i));
}

bool t_videobridge_header::has_magic() const {
  // The magic and its NUL: a longer string there is another format.
  return std::memcmp(bytes.data() + magic_offset, video_bridge::magic, std::strlen(video_bridge::magic) + 1) == 0;
}

bool t_videobridge_header::adoptable(int64_t mapped_length) const {
  if (header_length() != static_cast<int32_t>(video_bridge::header_length) || !has_magic()) return false;
  const int64_t total = total_length();
  if (total > mapped_length) return false;
  // The sizes become the texture's: they must describe a frame the segment holds.
  if (!within(width(), 1, video_bridge::max_side) || !within(height(), 1, video_bridge::max_side) ||
      !within(channels(), 1, video_bridge::max_channels))
    return false;
  const int64_t frame = static_cast<int64_t>(width()) * height() * channels();
  return frame + static_cast<int64_t>(video_bridge::header_length) <= total;
}
