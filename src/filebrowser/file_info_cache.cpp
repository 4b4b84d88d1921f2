#include "filebrowser/file_info_cache.h"

#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <vector>
#include <wx/filename.h>
#include <wx/strconv.h>
#include "core/resource_paths.h"
#include "core/text_codec.h"

namespace {

// A cache file opened for decompressed reading (zlib or gzip wrapper,
// told apart by the stream's first bytes), closed on every way out.
class t_inflate_file {
 public:
  explicit t_inflate_file(const std::string& path) : file_(std::fopen(path.c_str(), "rb"), &std::fclose) {
    open_ = file_ && inflateInit2(&stream_, 15 + 32) == Z_OK;
  }
  ~t_inflate_file() {
    if (open_) inflateEnd(&stream_);
  }
  t_inflate_file(const t_inflate_file&) = delete;
  t_inflate_file& operator=(const t_inflate_file&) = delete;

  // The stream opens when its first bytes can be decompressed.
  bool is_open() {
    if (!open_) return false;
    unsigned char probe = 0;
    if (!fill_input()) return false;
    stream_.next_out = &probe;
    stream_.avail_out = 0;
    const int rc = inflate(&stream_, Z_NO_FLUSH);  // reads the wrapper header only
    return rc == Z_OK || rc == Z_BUF_ERROR;
  }
  // All `length` bytes or false.
  bool read(void* into, size_t length) {
    unsigned char* out = static_cast<unsigned char*>(into);
    while (length > 0) {
      if (ended_) return false;
      fill_input();  // at the file's end inflate may still hold output
      const uInt chunk = length > (1u << 30) ? (1u << 30) : static_cast<uInt>(length);
      stream_.next_out = out;
      stream_.avail_out = chunk;
      const int rc = inflate(&stream_, Z_NO_FLUSH);
      const size_t got = chunk - stream_.avail_out;
      out += got;
      length -= got;
      consumed_ += got;
      if (rc == Z_STREAM_END) ended_ = true;
      else if ((rc != Z_OK && rc != Z_BUF_ERROR) || got == 0) return false;
    }
    return true;
  }
  bool skip(uint64_t length) {
    unsigned char scratch[4096];
    while (length > 0) {
      const size_t chunk = length > sizeof scratch ? sizeof scratch : static_cast<size_t>(length);
      if (!read(scratch, chunk)) return false;
      length -= chunk;
    }
    return true;
  }
  uint64_t consumed() const { return consumed_; }

 private:
  bool fill_input() {
    if (stream_.avail_in > 0) return true;
    const size_t got = std::fread(input_, 1, sizeof input_, file_.get());
    stream_.next_in = input_;
    stream_.avail_in = static_cast<uInt>(got);
    return got > 0;
  }

  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file_;
  z_stream stream_{};
  bool open_ = false;
  bool ended_ = false;
  uint64_t consumed_ = 0;
  unsigned char input_[16384];
};

uint64_t little_endian(const unsigned char* b, int bytes) {
  uint64_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | b[i];
  return v;
}

bool read_u64(t_inflate_file& in, uint64_t& value) {
  unsigned char b[8];
  if (!in.read(b, 8)) return false;
  value = little_endian(b, 8);
  return true;
}

bool read_string(t_inflate_file& in, wxString& value) {
  unsigned char b[4];
  if (!in.read(b, 4)) return false;
  const uint32_t length = static_cast<uint32_t>(little_endian(b, 4));
  if (length > k_fileinfo_max_string_bytes) return false;
  std::string bytes(length, '\0');
  if (length > 0 && !in.read(&bytes[0], length)) return false;
  value = wxString::FromUTF8(bytes.data(), bytes.size());
  if (length > 0 && value.empty()) value = from_bytes(bytes);  // not UTF-8: kept as Latin-1
  return true;
}

// The header as it is written, fields 1 to 16.
class t_header_bytes {
 public:
  void u64(uint64_t v) {
    for (int i = 0; i < 8; ++i) bytes_.push_back(static_cast<unsigned char>(v >> (8 * i)));
  }
  void text(const wxString& s) {
    const wxScopedCharBuffer utf8 = s.utf8_str();
    const uint32_t length = static_cast<uint32_t>(utf8.length());
    for (int i = 0; i < 4; ++i) bytes_.push_back(static_cast<unsigned char>(length >> (8 * i)));
    bytes_.insert(bytes_.end(), utf8.data(), utf8.data() + length);
  }
  const std::vector<unsigned char>& bytes() const { return bytes_; }

 private:
  std::vector<unsigned char> bytes_;
};

bool regular_file_exists(const std::string& path, off_t* size) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  if (size) *size = st.st_size;
  return true;
}

}  // namespace

uint32_t murmur_hash2(const void* data, size_t length) {
  constexpr uint32_t m = 0x5bd1e995;
  constexpr int r = 24;
  uint32_t h = static_cast<uint32_t>(length);  // seed 0 XOR the length
  const unsigned char* p = static_cast<const unsigned char*>(data);
  while (length >= 4) {
    uint32_t k = static_cast<uint32_t>(little_endian(p, 4));
    k *= m;
    k ^= k >> r;
    k *= m;
    h *= m;
    h ^= k;
    p += 4;
    length -= 4;
  }
  switch (length) {
    case 3:
      h ^= static_cast<uint32_t>(p[2]) << 16;
      [[fallthrough]];
    case 2:
      h ^= static_cast<uint32_t>(p[1]) << 8;
      [[fallthrough]];
    case 1:
      h ^= p[0];
      h *= m;
      break;
    default:
      break;
  }
  h ^= h >> 13;
  h *= m;
  h ^= h >> 15;
  return h;
}

std::string fileinfo_multibyte_path(const wxString& path) {
  const wxString full = path.empty() ? path : wxFileName(path).GetFullPath();
  const wxCharBuffer converted = full.mb_str(wxConvLibc);
  if (converted.data() && (converted.length() > 0 || full.empty())) return std::string(converted.data(), converted.length());
  return to_bytes(full);
}

wxString fileinfo_cache_folder() {
  // Looked up once (the service's constructor does it on the main thread):
  // the toolkit's environment lookup behind the user's folder keeps one
  // buffer for all threads, so the information thread must not repeat it.
  static const wxString folder = user_data_subdirectory("fileinfo_cache");
  if (folder.empty()) return folder;
  if (!wxDirExists(folder)) wxFileName::Mkdir(folder, 0755, wxPATH_MKDIR_FULL);
  return wxDirExists(folder) ? folder : wxString();
}

wxString fileinfo_cache_file(const wxString& path, int64_t modified) {
  const std::string bytes = fileinfo_multibyte_path(path);
  const uint64_t n = static_cast<uint64_t>(modified) ^ static_cast<uint64_t>(murmur_hash2(bytes.data(), bytes.size()));
  return fileinfo_cache_folder() + wxString::Format("%llu", static_cast<unsigned long long>(n)) + ".thumbnail";
}

int64_t fileinfo_modified(const wxString& path) {
  struct stat st {};
  if (::stat(to_bytes(path).c_str(), &st) != 0) return -1;
  const int64_t t = static_cast<int64_t>(st.st_mtime);
  return (t < 0 || t > 2147483646) ? -1 : t;
}

bool zvr_fileinfo::read_cache_file(zvr_fileinfo& record, const wxString& cache_file) {
  const std::string file = to_bytes(cache_file);
  off_t size = 0;
  if (!regular_file_exists(file, &size)) return false;
  if (size == 0) {
    ::unlink(file.c_str());
    return false;
  }
  zvr_fileinfo read;
  bool ok = false;
  {
    t_inflate_file in(file);
    ok = in.is_open() && read_u64(in, read.version) && read_string(in, read.path) &&
         read_string(in, read.cache_path);
    uint64_t modified = 0;
    ok = ok && read_u64(in, modified);
    read.modified = static_cast<int64_t>(modified);
    ok = ok && read_u64(in, read.width) && read_u64(in, read.height) && read_u64(in, read.fps) &&
         read_u64(in, read.frames) && read_string(in, read.format) && read_string(in, read.audio_format) &&
         read_string(in, read.reserved_text) && read_u64(in, read.thumb_width) && read_u64(in, read.thumb_height) &&
         read_u64(in, read.reserved) && read_string(in, read.size_text) && read_u64(in, read.pixel_bytes);
    // Sizes that no writer makes would later size a buffer or index one.
    ok = ok && read.version == k_version && read.thumb_width == k_thumb_size && read.thumb_height == k_thumb_size &&
         (read.pixel_bytes == k_pixel_bytes || read.pixel_bytes == 0);
    read.pixel_offset = in.consumed();
  }
  if (!ok) {
    ::unlink(file.c_str());  // only the file opened, never a path read from it
    return false;
  }
  record.version = read.version;
  record.path = read.path;
  // The thumbnail is read from the file that was opened, not from a path
  // the file names.
  record.cache_path = cache_file;
  record.modified = read.modified;
  record.width = read.width;
  record.height = read.height;
  record.fps = read.fps;
  record.frames = read.frames;
  record.format = read.format;
  record.audio_format = read.audio_format;
  record.reserved_text = read.reserved_text;
  record.thumb_width = read.thumb_width;
  record.thumb_height = read.thumb_height;
  record.reserved = read.reserved;
  record.size_text = read.size_text;
  record.pixel_bytes = read.pixel_bytes;
  record.pixel_offset = read.pixel_offset;
  record.valid = 1;
  return true;
}

bool zvr_fileinfo::load_thumbnail(zvr_fileinfo& record) {
  if (!record.valid || record.cache_path.empty() || record.pixel_bytes == 0) return false;
  // Every buffer this program makes holds exactly one thumbnail.
  if (record.pixel_bytes != k_pixel_bytes) return false;
  const std::string file = to_bytes(record.cache_path);
  if (!regular_file_exists(file, nullptr)) return false;
  t_inflate_file in(file);
  if (!in.is_open()) return false;
  if (!record.pixels || !record.owns_pixels) {
    // A borrowed buffer is the record cache's, read by other threads.
    std::shared_ptr<unsigned char[]> buffer(new (std::nothrow) unsigned char[k_pixel_bytes]);
    if (!buffer) {
      record.pixel_bytes = 0;
      return false;
    }
    record.pixels = std::move(buffer);
    record.owns_pixels = 1;
  }
  return in.skip(record.pixel_offset) && in.read(record.pixels.get(), k_pixel_bytes);
}

bool write_fileinfo_cache_file(const zvr_fileinfo& record) {
  t_header_bytes header;
  header.u64(record.version);
  header.text(record.path);
  header.text(record.cache_path);
  header.u64(static_cast<uint64_t>(record.modified));
  header.u64(record.width);
  header.u64(record.height);
  header.u64(record.fps);
  header.u64(record.frames);
  header.text(record.format);
  header.text(record.audio_format);
  header.text(record.reserved_text);
  header.u64(record.thumb_width);
  header.u64(record.thumb_height);
  header.u64(record.reserved);
  header.text(record.size_text);
  header.u64(record.pixel_bytes);
  const bool with_pixels = record.pixels && record.pixel_bytes == zvr_fileinfo::k_pixel_bytes;

  std::vector<unsigned char> content(header.bytes());
  if (with_pixels) content.insert(content.end(), record.pixels.get(), record.pixels.get() + zvr_fileinfo::k_pixel_bytes);
  uLongf packed_size = compressBound(static_cast<uLong>(content.size()));
  std::vector<unsigned char> packed(packed_size);
  if (compress2(packed.data(), &packed_size, content.data(), static_cast<uLong>(content.size()),
                Z_DEFAULT_COMPRESSION) != Z_OK)
    return false;

  const std::string file = to_bytes(record.cache_path);
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> out(std::fopen(file.c_str(), "wb"), &std::fclose);
  if (!out) return false;
  const bool written = std::fwrite(packed.data(), 1, packed_size, out.get()) == packed_size;
  const bool closed = std::fclose(out.release()) == 0;
  if (!written || !closed) {
    ::unlink(file.c_str());
    return false;
  }
  return true;
}
