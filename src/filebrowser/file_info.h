#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <wx/string.h>

// What the file browser knows about one media file, with a 256 x 256
// thumbnail. A plain value: copies share the pixel buffer, which stays alive
// while any copy holds it, so a record handed to another thread never
// points at freed pixels.
//
// Thumbnail layout: 256 rows of 256 pixels, blue, green, red, bottom row
// first, 768 bytes per row, 196608 bytes in all.
struct zvr_fileinfo {
  static constexpr uint64_t k_version = 3222;
  static constexpr uint64_t k_thumb_size = 256;
  static constexpr uint64_t k_pixel_bytes = k_thumb_size * k_thumb_size * 3;

  uint64_t valid = 0;        // 1 when the record holds information about `path`
  uint64_t from_cache = 0;   // 1 when read from its cache file (not written again)
  uint64_t owns_pixels = 0;  // 1 when the buffer is this copy's own, not the record cache's
  uint64_t pending = 1;      // 0 in a record whose probing failed
  uint64_t version = 0;      // cache format version, k_version
  wxString path;             // full path of the media file
  wxString cache_path;       // full path of the record's cache file
  int64_t modified = 0;      // seconds since 1970 UTC; -1 when unreadable or out of range
  uint64_t width = 0;
  uint64_t height = 0;
  uint64_t fps = 0;          // truncated; 1 for still pictures
  uint64_t frames = 0;       // 1 for still pictures
  wxString format;           // video decoder name, or a picture's extension as written
  wxString audio_format;     // audio decoder name
  wxString reserved_text;    // always empty
  uint64_t thumb_width = 0;
  uint64_t thumb_height = 0;
  uint64_t reserved = 0;
  wxString size_text;        // human-readable file size
  uint64_t pixel_bytes = 0;  // byte count of the thumbnail pixels
  std::shared_ptr<unsigned char[]> pixels;  // the thumbnail, or none
  uint64_t pixel_offset = 0;  // length of the decompressed header in front of the pixels

  // Fills `record` from the header of a cache file. Empty, undecompressable,
  // wrong-version and malformed files are deleted (only the file opened,
  // never a path read from inside it); a missing file is just false. Every
  // length read is bounded. The pixel buffer is left as it was.
  static bool read_cache_file(zvr_fileinfo& record, const wxString& cache_file);
  // Reads the thumbnail of a valid record from its cache file. A record
  // with a buffer of its own reuses it; one without, or one that borrows
  // the record cache's buffer, gets a new buffer of its own (owns_pixels = 1)
  // so that no buffer another thread reads is ever written.
  static bool load_thumbnail(zvr_fileinfo& record);
};

// The cache file of a media path: the cache folder, then
// (modified XOR MurmurHash2(path)) in decimal, then ".thumbnail".
wxString fileinfo_cache_file(const wxString& path, int64_t modified);
// The folder of the cache files, "fileinfo_cache" in the user's data folder,
// ending with the separator; empty when it cannot be made.
wxString fileinfo_cache_folder();
// 32-bit MurmurHash2 with seed 0.
uint32_t murmur_hash2(const void* data, size_t length);
// The path's modification time as the record keeps it (-1 when unreadable
// or outside 0 .. 2147483646).
int64_t fileinfo_modified(const wxString& path);

// Whether a file is left out of file-information probing and of the media
// library the media server publishes: its extension is listed in
// "config_forbidden_extensions" or its name without extension in
// "config_forbidden_filenames" under "/filebrowser/". Both are read once.
// Any thread.
bool is_hidden_file(const wxString& path);

// Draws a 256 x 256 placeholder thumbnail with the text ("X" when empty)
// into the record's own buffer (allocating one when it has none or only
// borrows the record cache's) and marks the buffer as the record's own. Sets width, height and the thumbnail size to
// 256. Any thread.
void make_text_thumbnail(zvr_fileinfo& record, const wxString& text);

// The running file browser's record of a path (zvr_filebrowser::get_fileinfo):
// a copy at once when the record is finished, else an empty record and the
// path queued for the file-information thread. The text
// "clear_fileinfo_request" empties the queue. While no browser exists the
// answer is an empty record. Any thread; the browser cannot go away during
// the call.
zvr_fileinfo browser_fileinfo(const wxString& path);
