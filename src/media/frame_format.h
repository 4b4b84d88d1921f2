#pragma once
#include <cstdint>

// What the bytes of a frame slot are. Own copies use the OpenGL enumerants of
// their pixel layout; the packed codes refer into a loaded cache chunk.
using t_frameformat = uint32_t;

inline constexpr t_frameformat frameformat_none = 0;
inline constexpr t_frameformat frameformat_rgb = 0x1907;   // GL_RGB, own copy
inline constexpr t_frameformat frameformat_bgr = 0x80E0;   // GL_BGR, known to the texture upload only
inline constexpr t_frameformat frameformat_rgba = 0x1908;  // GL_RGBA, known to the texture upload only
inline constexpr t_frameformat frameformat_bgra = 0x80E1;  // GL_BGRA, own copy
inline constexpr t_frameformat frameformat_dxt1 = 0x83F0;  // GL_COMPRESSED_RGB_S3TC_DXT1_EXT, packed
inline constexpr t_frameformat frameformat_dxt5 = 0x83F3;  // GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, packed
inline constexpr t_frameformat frameformat_raw_lzf = 0xFF00;
inline constexpr t_frameformat frameformat_raw_sliced = 0xFF10;
inline constexpr t_frameformat frameformat_dxt5_sliced = 0xFF20;

// The five codes whose bytes live in a chunk and are never owned by a slot.
constexpr bool is_packed_frameformat(t_frameformat format) {
  return format == frameformat_dxt1 || format == frameformat_dxt5 || format == frameformat_raw_lzf ||
         format == frameformat_raw_sliced || format == frameformat_dxt5_sliced;
}
