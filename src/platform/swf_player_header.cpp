// The movie header, and a movie file's bytes with the body inflated.
#include "platform/swf_player_header.h"

#include <cstring>

#include "platform/swf_player_bytes.h"
#include "platform/swf_player_file.h"

namespace zvr_platform {
namespace swf {

namespace {

constexpr std::size_t k_plain_bytes = 8;
// The largest header: 8 bytes, a RECT of 5 + 4 × 31 bits, rate and count.
constexpr std::size_t k_header_bytes = k_plain_bytes + 17 + 4;
// Compressed bytes read for the header alone; far more than it ever needs.
constexpr std::size_t k_header_input = 64u << 10;

// Appends up to `most` bytes of the file; false when it holds more.
bool read_rest(file& source, std::size_t most, std::vector<uint8_t>& out) {
  uint8_t chunk[65536];
  std::size_t taken = 0;
  for (;;) {
    const std::size_t want = sizeof chunk;
    const std::size_t got = source.read(chunk, want);
    if (got == 0) return true;
    if (taken + got > most) {
      out.insert(out.end(), chunk, chunk + (most - taken));
      return false;
    }
    out.insert(out.end(), chunk, chunk + got);
    taken += got;
    if (got < want) return true;
  }
}

}  // namespace

bool parse_header(const uint8_t* data, std::size_t size, movie_header& out) {
  if (size < k_plain_bytes) return false;
  const bool plain = std::memcmp(data, "FWS", 3) == 0;
  const bool compressed = std::memcmp(data, "CWS", 3) == 0;
  if (!plain && !compressed) return false;
  byte_reader reader(data, size);
  reader.skip(3);
  movie_header header;
  header.compressed = compressed;
  header.version = reader.u8();
  header.file_length = reader.u32();
  const unsigned bits = reader.ub(5);
  header.x_min = reader.sb(bits);
  header.x_max = reader.sb(bits);
  header.y_min = reader.sb(bits);
  header.y_max = reader.sb(bits);
  reader.align();
  header.rate = reader.u16();
  header.frame_count = reader.u16();
  if (!reader.ok()) return false;
  header.tags_offset = reader.position();
  out = header;
  return true;
}

std::vector<uint8_t> read_movie_bytes(file& source, bool header_only) {
  std::vector<uint8_t> bytes(k_plain_bytes);
  if (source.read(bytes.data(), k_plain_bytes) != k_plain_bytes) return {};
  const bool plain = std::memcmp(bytes.data(), "FWS", 3) == 0;
  const bool compressed = std::memcmp(bytes.data(), "CWS", 3) == 0;
  if (!plain && !compressed) return {};
  if (plain) {
    const std::size_t most = header_only ? k_header_bytes - k_plain_bytes : max_movie_bytes;
    // A plain movie past the limit is refused; its header alone is not.
    if (!read_rest(source, most, bytes) && !header_only) return {};
    return bytes;
  }
  std::vector<uint8_t> packed;
  if (!read_rest(source, header_only ? k_header_input : max_movie_bytes, packed) && !header_only) return {};
  // The declared length is not trusted: the stream's own end counts, bounded.
  const std::size_t limit = header_only ? k_header_bytes - k_plain_bytes : max_movie_bytes + 1;
  if (!inflate_bounded(packed.data(), packed.size(), limit, max_movie_bytes, bytes)) return {};
  return bytes;
}

movie_info info_of(const movie_header& header) {
  movie_info info;
  info.version = header.version;
  // Twips to pixels, rounded, in single precision.
  const float w = static_cast<float>(static_cast<int64_t>(header.x_max) - header.x_min) * 0.05f + 0.5f;
  const float h = static_cast<float>(static_cast<int64_t>(header.y_max) - header.y_min) * 0.05f + 0.5f;
  info.width = static_cast<int>(w);
  info.height = static_cast<int>(h);
  info.fps = static_cast<float>(header.rate) / 256.0f;
  info.frame_count = header.frame_count;
  return info;
}

movie_info get_movie_info(const char* path) {
  const std::unique_ptr<file> source = open_file(path);
  if (!source || source->error() != 0) return {};
  const std::vector<uint8_t> bytes = read_movie_bytes(*source, true);
  movie_header header;
  if (!parse_header(bytes.data(), bytes.size(), header)) return {};
  return info_of(header);
}

}  // namespace swf
}  // namespace zvr_platform
