#pragma once
// The size a picture's header claims, read without decoding its pixels, and
// the bound every reader checks it against before anything is allocated for
// the picture: a header of a few bytes may claim gigabytes.
#include <cstddef>
#include <cstdint>
#include <string>

namespace zvr_picture {

// A decoded picture of any reader holds at most this many bytes (at 4 bytes
// a pixel: 16384 x 16384).
constexpr uint64_t k_memory_bytes = uint64_t{1} << 30;

struct t_bound {
  uint32_t max_side = 0;   // longest side in pixels; 0: no side bound
  uint64_t max_bytes = 0;  // decoded bytes, at least 4 a pixel
};

// For a picture only held in memory (rescaled, thumbnailed).
t_bound memory_bound();
// For a picture that becomes a texture as it is: the memory bound, and no
// side longer than the GL maximum texture size (when known, > 0).
t_bound texture_bound(int32_t max_texture_size);

enum class t_header_state {
  fits,        // the claimed size is within the bound
  refused,     // past the bound, or a damaged header of its format
  unreadable,  // no header of that format at all: the decoder would fail as well
};

struct t_check {
  t_header_state state = t_header_state::unreadable;
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t bits_per_pixel = 0;
  uint64_t bytes = 0;   // decoded, at least 4 bytes a pixel
  std::string message;  // the coded message of a refusal, naming the file and its size
};

// `format` is FreeImage's format of the file (FREE_IMAGE_FORMAT); `name` is
// what the message calls the picture.
t_check check_file(const std::string& path, int format, const t_bound& bound);
t_check check_file(const std::string& path, int format, const t_bound& bound, const std::string& name);
t_check check_memory(const uint8_t* data, std::size_t size, int format, const t_bound& bound,
                     const std::string& name);

}  // namespace zvr_picture
