#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace zvr_fbtest {

// A fresh empty folder below the scratch folder (ends without '/').
std::string fresh_folder(const std::string& name);
// The file's bytes; empty when it cannot be read.
std::vector<unsigned char> file_bytes(const std::string& path);
void write_bytes(const std::string& path, const std::vector<unsigned char>& bytes);
// The content deflated into one zlib stream (level 6).
std::vector<unsigned char> zlib_packed(const std::vector<unsigned char>& content);
// The whole decompressed content of a zlib file; empty on failure.
std::vector<unsigned char> zlib_unpacked(const std::string& path);
bool exists(const std::string& path);

// Builds a cache file's decompressed content field by field.
struct t_fields {
  std::vector<unsigned char> bytes;
  t_fields& u64(uint64_t v);
  t_fields& u32(uint32_t v);
  t_fields& text(const std::string& s);
  // The sixteen header fields with the usual values.
  static t_fields header(uint64_t version, const std::string& path, const std::string& cache_path, int64_t modified,
                         uint64_t pixel_bytes = 196608);
};

// Runs a shell command; true on exit status 0.
bool run(const std::string& command);

}  // namespace zvr_fbtest
