#pragma once
#include <cstddef>
#include <cstdint>

// The control segment of the video-matrix bridge as its writer (the plug-in
// of the visual patching environment) lays it out: an unused int32, then
// four slots of 268 bytes (data segment name[256], a 4-byte field the writer
// leaves 0, width, height; 32-bit little-endian integers), zero to 4096. The
// segments live in the bridge folder (platform/shared_segment.h).
namespace matrix_bridge {
inline constexpr const char* control_name = "zorvander-jitter-bridge";
inline constexpr int32_t control_length = 4096;
inline constexpr int32_t slot_count = 4;
inline constexpr std::size_t slot_offset = 4;
inline constexpr std::size_t slot_size = 268;
inline constexpr std::size_t slot_name_size = 256;
inline constexpr std::size_t slot_width = 260;   // within a slot
inline constexpr std::size_t slot_height = 264;
// Data segments as the writer makes them; a frame is width x height BGRA
// pixels, each side below 1024.
inline constexpr int32_t data_length = 4 * 1024 * 1024;
inline constexpr int32_t max_side = 1023;
// Written into a slot while a frame is being written or after one the writer
// refused: never a frame's size.
inline constexpr int32_t busy_width = 555;
inline constexpr int32_t busy_height = 666;

inline std::size_t width_offset(int32_t slot) { return slot_offset + slot_size * static_cast<std::size_t>(slot) + slot_width; }
inline std::size_t height_offset(int32_t slot) { return slot_offset + slot_size * static_cast<std::size_t>(slot) + slot_height; }

inline int32_t read_int32(const uint8_t* at) {
  return static_cast<int32_t>(static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 |
                              static_cast<uint32_t>(at[2]) << 16 | static_cast<uint32_t>(at[3]) << 24);
}
}  // namespace matrix_bridge
