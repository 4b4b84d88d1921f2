#pragma once
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include <wx/filename.h>
#include <wx/string.h>

// The frame-cache chunk file, byte for byte: a 332-byte header, one byte
// nobody writes, then the frame records from offset 333. All integers are
// 32-bit little-endian. The main program's cache writer and the standalone
// encoder write it, the cache reader reads it; all of them go through here.

inline constexpr std::size_t k_chunk_header_size = 332;
inline constexpr int32_t k_chunk_first_record = 333;
inline constexpr int32_t k_chunk_frames = 50;
inline constexpr int32_t k_chunk_version = 5;
inline constexpr int32_t k_chunk_build_main = 3222;
inline constexpr int32_t k_chunk_build_encoder = 3202;
inline constexpr int32_t k_chunk_oldest_build = 1544;

// The header's fields; text fields as their raw bytes.
struct t_cacheheader {
  char magic[10] = {};        // "zorvander" and a NUL
  int32_t version = 0;
  int32_t build = 0;
  int32_t created = 0;        // seconds since 1970 in local time
  int32_t frame_count = 0;    // frames in this chunk, at most 50
  int32_t first_record = 0;   // file offset of the first record
  char codec[4] = {};         // "zvr5", "zvr6", ... no terminator
  int32_t width = 0;
  int32_t height = 0;
  int32_t usec_per_frame = 0;
  char source_name[256] = {};
  char platform[4] = {};      // "osx" and a NUL
};

// A header as a writer fills it: magic, version 5, the build, first record
// 333, platform "osx"; the rest from the arguments. The source name is cut
// to fit with its NUL (main program) or to 256 bytes (encoder).
t_cacheheader make_cache_header(int32_t build, int32_t created, int32_t frame_count, const char codec[4],
                                int32_t width, int32_t height, int32_t usec_per_frame,
                                const std::string& source_name);
// The 332 bytes of a header (reserved bytes zero).
std::vector<uint8_t> encode_cache_header(const t_cacheheader& header);
// Reads the 332 bytes at `bytes` (at least 332 of them); false when fewer.
bool decode_cache_header(const uint8_t* bytes, std::size_t size, t_cacheheader& header);
// The header rules every reader applies: magic, version <= 5, build >= 1544,
// first record >= 332.
bool cache_header_acceptable(const t_cacheheader& header);

// What a codec tag makes of a medium's frames.
struct t_codec_flags {
  bool dxt5 = false;
  bool lossless = false;
  bool slice_packed = false;
  uint32_t frame_format = 0;  // the frame slots' format code
};
t_codec_flags codec_flags(const char codec[4]);
// The frame slots' format code of a medium's cached frames, from its three flags.
uint32_t cache_frame_format(bool slice_packed, bool lossless, bool dxt5);

// The result of walking a chunk's records.
struct t_chunk_walk {
  enum t_outcome {
    ok,          // every expected record found (or an empty last one ended the walk)
    refused,     // an empty record in the middle, a negative length, or (read mode) cut short
    incomplete,  // mapped mode: a record header past the end while frames are expected
  } outcome = ok;
  std::vector<int32_t> offsets;  // payload offset of each found frame
  std::vector<int32_t> lengths;
  std::vector<int32_t> frames;   // frame index of each found frame
  int64_t bytes = 0;             // payload bytes found
  int32_t missing = 0;           // incomplete: expected records not present
};
// Reads a record's `next` field at a file offset; false when it cannot.
using t_record_reader = bool (*)(void* context, int64_t offset, int32_t& next);
// Walks the records from the header's first record: at most frame_count of
// them and never past the medium's last frame (medium_frames); chunk_first is
// the chunk's first frame. file_size bounds the record headers.
t_chunk_walk walk_cache_records(const t_cacheheader& header, int32_t chunk_first, int32_t medium_frames,
                                int64_t file_size, bool mapped, t_record_reader read, void* context);

// Whether the chunk file at the path holds every frame its header claims
// (at most 50, never past the medium's last frame), each record whole: a
// chunk cut short by a crash is not. Reads only the header and the records'
// `next` fields.
bool cache_chunk_file_whole(const std::string& path, int32_t chunk_first, int32_t medium_frames);

// Sets the name of a copy of a medium's cache folder to "__<first frame of
// the frame's chunk>" with the extension "zvc"; the folder stays.
void make_cache_chunk_name(wxFileName& name, int32_t frame);
// The first frame of the chunk that holds a frame.
inline int32_t chunk_first_frame(int32_t frame) { return frame / k_chunk_frames * k_chunk_frames; }

// The two paths that keep the writer and the readers off each other's
// files. Every read and change goes through these, under one mutex.
wxString cache_writelock_path();
wxString cache_readlock_path();
void set_cache_writelock_path(const wxString& path);
void set_cache_readlock_path(const wxString& path);
// Whether a chunk path is being written or read now.
bool cache_chunk_locked(const wxString& full_path);
// What the paths hold once their chunk is done.
inline constexpr const char* k_no_writelocked_file = "nowritelockedfile";
inline constexpr const char* k_no_readlocked_file = "noreadlockedfile";
// A reader's claim in one step: false when the path is locked, else the read
// lock names it. Released with release_cache_readlock.
bool claim_cache_readlock(const wxString& full_path);
void release_cache_readlock();
