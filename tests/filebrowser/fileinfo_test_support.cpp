/*
 * Helpers for the file browser tests: scratch folders, whole-file reads and writes, zlib packing,
 * and a builder for the content of thumbnail cache files. A test chains t_fields calls or starts
 * from header(), appends the pixels, packs the bytes and writes them where the browser will look.
 */
#include "fileinfo_test_support.h"

#include <zlib.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include "test_environment.h"

namespace fs = std::filesystem;

namespace zvr_fbtest {

std::string fresh_folder(const std::string& name) {
  const std::string folder = zvr_test::scratch_directory() + "fb-" + name;
  std::error_code ec;
  // The error code lets a failed removal pass quietly, while create_directories below throws if
  // the folder cannot be made.
  fs::remove_all(folder, ec);
  fs::create_directories(folder);
  return folder;
}

std::vector<unsigned char> file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_bytes(const std::string& path, const std::vector<unsigned char>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<unsigned char> zlib_packed(const std::vector<unsigned char>& content) {
  // compressBound gives the worst-case size, enough even for data that grows; compress2 then sets
  // size to the real length and the buffer is cut to it.
  uLongf size = compressBound(static_cast<uLong>(content.size()));
  std::vector<unsigned char> out(size);
  compress2(out.data(), &size, content.data(), static_cast<uLong>(content.size()), 6);
  out.resize(size);
  return out;
}

std::vector<unsigned char> zlib_unpacked(const std::string& path) {
  const std::vector<unsigned char> packed = file_bytes(path);
  std::vector<unsigned char> out;
  z_stream z{};
  if (packed.empty() || inflateInit(&z) != Z_OK) return out;
  z.next_in = const_cast<unsigned char*>(packed.data());
  z.avail_in = static_cast<uInt>(packed.size());
  unsigned char chunk[65536];
  int rc = Z_OK;
  // Z_OK means there is more to do. A truncated file runs out of input and returns an error code,
  // which ends the loop and clears the partial output.
  while (rc == Z_OK) {
    z.next_out = chunk;
    z.avail_out = sizeof chunk;
    rc = inflate(&z, Z_NO_FLUSH);
    out.insert(out.end(), chunk, chunk + (sizeof chunk - z.avail_out));
  }
  inflateEnd(&z);
  if (rc != Z_STREAM_END) out.clear();
  return out;
}

bool exists(const std::string& path) {
  std::error_code ec;
  // symlink_status does not follow links, so a dangling link counts as existing.
  return fs::exists(fs::symlink_status(path, ec));
}

// Low byte first whatever the machine's own order: 3222 becomes 150, 12 and six zeros.
t_fields& t_fields::u64(uint64_t v) {
  for (int i = 0; i < 8; ++i) bytes.push_back(static_cast<unsigned char>(v >> (8 * i)));
  return *this;
}
t_fields& t_fields::u32(uint32_t v) {
  for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<unsigned char>(v >> (8 * i)));
  return *this;
}
t_fields& t_fields::text(const std::string& s) {
  // The length goes in front as four bytes and no terminator follows, so an empty text is four
  // zero bytes.
  u32(static_cast<uint32_t>(s.size()));
  bytes.insert(bytes.end(), s.begin(), s.end());
  return *this;
}

t_fields t_fields::header(uint64_t version, const std::string& path, const std::string& cache_path, int64_t modified,
                          uint64_t pixel_bytes) {
  // Fields have no tags, so their order is the format. The pixels themselves are left to the
  // caller.
  t_fields f;
  f.u64(version).text(path).text(cache_path).u64(static_cast<uint64_t>(modified));
  f.u64(1920).u64(1080).u64(25).u64(250).text("h264").text("aac").text("");
  f.u64(256).u64(256).u64(0).text("1.5 MB").u64(pixel_bytes);
  return f;
}

bool run(const std::string& command) { return std::system(command.c_str()) == 0; }

}  // namespace zvr_fbtest
