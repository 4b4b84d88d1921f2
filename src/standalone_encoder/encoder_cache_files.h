#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include <wx/filename.h>
#include <wx/string.h>

class zvr_replacing_file;

// Where the encoder puts a source's frame cache and how it names and heads
// the chunk files, by the same rules the main program reads them with.

// The frame index rounded down to a multiple of 50.
int32_t zvrse_chunk_start(int32_t frame);
// "__" + the chunk's first frame + ".zvc".
wxString zvrse_chunk_file_name(int32_t frame);
// <source folder>/<"relpath" of "/filecache/">/<name><ext>/, made (0777, with
// its parents) when missing. A folder that cannot be made is not reported:
// its chunks then cannot be created.
wxFileName zvrse_cache_folder(const wxFileName& source);

// A chunk file being written. The bytes go to a partial file
// (zvr_replacing_file) and take the chunk's own name only in commit(), synced,
// so neither the main program nor a later run without overwrite ever finds a
// chunk whose header claims frames it does not hold; the partial file of a
// killed run goes at the next writing of that chunk. Every write is checked:
// a full disk fails the write or the commit, never silently. Job thread only.
class zvrse_chunk_output {
 public:
  zvrse_chunk_output();
  ~zvrse_chunk_output();
  zvrse_chunk_output(const zvrse_chunk_output&) = delete;
  zvrse_chunk_output& operator=(const zvrse_chunk_output&) = delete;

  // Creates (truncates) the partial file of the chunk; false when it cannot.
  bool open(const wxString& chunk_path);
  // Writes the bytes at a file offset; false when any of it fails.
  bool write_at(int64_t offset, const void* data, std::size_t size);
  // Flushes, closes and renames the partial file to the chunk; false (and the
  // partial file gone) when any step fails. Nothing to do when not open.
  bool commit();
  // Closes and removes the partial file; the chunk's name stays untouched.
  void discard();

  bool is_open() const { return file_ != nullptr; }
  const wxString& chunk_path() const { return chunk_path_; }

 private:
  std::unique_ptr<zvr_replacing_file> file_;
  wxString chunk_path_;
};

// Fills the chunk header (build 3202, first record 333, "zvr5" for Lossless
// else "zvr6", frames = total − first frame, at most 50, the chunk's own path
// in its 256 bytes) and writes its 332 bytes at offset 0. Returns 333, the
// first record's offset; 0 when the write failed.
int32_t zvrse_write_chunk_header(zvrse_chunk_output& out, const wxString& chunk_path, int32_t width,
                                 int32_t height, int32_t total_frames, int32_t millisperframe,
                                 int32_t first_frame, int32_t quality);

// The video-information file's name inside the cache folder.
inline constexpr const char* k_zvrse_videoinfo_name = "zvrvideoinfo.zvrvideoinfo";
// Writes "zvrvideoinfo.zvrvideoinfo" into the folder (full path with its
// trailing separator), replacing an earlier one; false when it could not be
// written whole.
bool zvrse_write_videoinfo(const wxString& folder, int32_t width, int32_t height, int32_t length,
                           int32_t millisperframe);
