#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace zvr_platform {
namespace swf {

class file;

// The fixed start of a movie: signature, version, declared length, the stage
// rectangle in twips, the 8.8 frame rate and the frame count.
struct movie_header {
  bool compressed = false;  // "CWS": everything after byte 8 is a zlib stream
  uint8_t version = 0;
  uint32_t file_length = 0;
  int32_t x_min = 0, x_max = 0, y_min = 0, y_max = 0;  // twips
  uint16_t rate = 0;                                   // frames per second × 256
  uint16_t frame_count = 0;
  std::size_t tags_offset = 0;  // of the first tag in the movie's bytes
};

// What the medium asks of a movie before opening it: the stage in pixels
// (rounded from twips), the frame rate and the frame count. Version 0: no
// movie could be read.
struct movie_info {
  int version = 0;
  int width = 0;
  int height = 0;
  float fps = 0.0f;
  int frame_count = 0;
};

// Bytes a compressed movie may inflate to at most; a bigger one is refused.
constexpr std::size_t max_movie_bytes = 64u << 20;

// Reads the header from a movie's bytes as they are once uncompressed (the
// 8 plain bytes, then the body). False for a wrong signature or bytes that
// end inside the header.
bool parse_header(const uint8_t* data, std::size_t size, movie_header& out);

// A movie file's bytes, the body inflated for "CWS", reading at most what the
// header needs when `header_only`. The inflated body stops at the length the
// file declares and is refused past max_movie_bytes. Empty when the file is
// no movie or cannot be read.
std::vector<uint8_t> read_movie_bytes(file& source, bool header_only);

// The medium's view of a header.
movie_info info_of(const movie_header& header);

// Opens the path through the registered file opener and reads its header;
// version 0 when there is no opener, the file cannot be opened or is no movie.
movie_info get_movie_info(const char* path);

}  // namespace swf
}  // namespace zvr_platform
