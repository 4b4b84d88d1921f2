/*
 * Keeps linked GLSL programs in memory by a hash of their sources and carries them between runs as
 * one file per key. Loading reads and decodes each file, checks its key, and gets a program from
 * the stored driver binary or, failing that, by linking the stored sources. Saving encodes the
 * first entry of each key. The map owns the programs, and lookups hand out bare GL names, so those
 * names last only until the cache is dropped. Functions that create, query or delete programs need
 * the GL context current.
 */
#include "gl/shader_cache.h"

#include <GL/glew.h>
#include <algorithm>
#include <cstring>
#include <map>
#include <wx/dir.h>
#include <wx/file.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/stdpaths.h>

#include "core/logging.h"
#include "core/resource_paths.h"
#include "core/text_codec.h"

namespace {

constexpr uint32_t k_marker = 3222;  // the build number the files carry
// Marks the driver's program binary after the two sources; files without it
// (older or other writers) are compiled from their sources.
constexpr uint32_t k_binary_tag = 0x4250565a;  // "ZVPB"
constexpr wxFileOffset k_largest_file = 256 * 1024 * 1024;
const char* const k_extension = "zvr_shadercache";

// Programs by key; pairs of sources that share a key sit side by side, and
// the first one entered is the one saved. Main thread only. Left standing at
// process exit: its programs die with the context, after which no GL call
// may be made.
std::map<uint32_t, std::vector<t_cached_program>>& entries() {
  static auto* cache = new std::map<uint32_t, std::vector<t_cached_program>>;
  return *cache;
}

// Writes the low byte first whatever the host's byte order, so 3222 (0x0C96) becomes the bytes 96
// 0C 00 00.
void put_u32(std::string& out, uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<char>((value >> shift) & 0xff));
}

void put_bytes(std::string& out, const void* data, std::size_t length) {
  put_u32(out, static_cast<uint32_t>(length));
  out.append(static_cast<const char*>(data), length);
}

class byte_reader {
 public:
  explicit byte_reader(const std::string& bytes) : bytes_(bytes) {}
  bool u32(uint32_t* value) {
    // pos_ never passes the end, so this unsigned subtraction cannot wrap.
    if (bytes_.size() - pos_ < 4) return false;
    *value = 0;
    for (int i = 3; i >= 0; --i) *value = (*value << 8) | static_cast<unsigned char>(bytes_[pos_ + i]);
    pos_ += 4;
    return true;
  }
  // A 32-bit byte count and that many bytes.
  bool counted(std::string* out) {
    uint32_t length = 0;
    // The length is compared with what is left instead of being added to pos_, so a huge count
    // from a broken file cannot overflow. On failure out keeps its old content, but the count
    // itself may already be consumed.
    if (!u32(&length) || bytes_.size() - pos_ < length) return false;
    out->assign(bytes_, pos_, length);
    pos_ += length;
    return true;
  }
  std::size_t left() const { return bytes_.size() - pos_; }

 private:
  // Only a reference: the string must outlive the reader.
  const std::string& bytes_;
  std::size_t pos_ = 0;
};

enum class file_state { ok, other_build, damaged };

struct t_cache_file {
  uint32_t key = 0;
  std::string vertex, fragment;
  uint32_t binary_format = 0;
  std::vector<uint8_t> binary;
};

// Layout: marker, key, counted vertex text, counted fragment text, then optionally tag, format and
// counted binary. Sources of 10 and 20 bytes without a binary give 4 + 4 + (4 + 10) + (4 + 20) =
// 46 bytes. Any change here needs the same change in decode.
std::string encode(const t_cached_program& entry) {
  std::string out;
  put_u32(out, k_marker);
  put_u32(out, entry.key);
  put_bytes(out, entry.vertex.data(), entry.vertex.size());
  put_bytes(out, entry.fragment.data(), entry.fragment.size());
  if (!entry.binary.empty()) {
    put_u32(out, k_binary_tag);
    put_u32(out, entry.binary_format);
    put_bytes(out, entry.binary.data(), entry.binary.size());
  }
  return out;
}

file_state decode(const std::string& bytes, t_cache_file* file) {
  byte_reader in(bytes);
  uint32_t marker = 0;
  if (!in.u32(&marker)) return file_state::damaged;
  // Checked before anything else is read, so a file with another marker is never parsed by this
  // layout or called damaged.
  if (marker != k_marker) return file_state::other_build;
  if (!in.u32(&file->key) || !in.counted(&file->vertex) || !in.counted(&file->fragment))
    return file_state::damaged;
  // A trailer that does not read whole is dropped; the sources still serve.
  uint32_t tag = 0, format = 0;
  std::string binary;
  // Tag, format and byte count take 4 bytes each, so 12 is the shortest trailer. The values stay
  // in locals until the whole trailer has been read; a partial one leaves file->binary empty,
  // which sends restore to the sources.
  if (in.left() >= 12 && in.u32(&tag) && tag == k_binary_tag && in.u32(&format) &&
      in.counted(&binary)) {
    file->binary_format = format;
    file->binary.assign(binary.begin(), binary.end());
  }
  return file_state::ok;
}

bool read_file(const wxString& path, std::string* bytes) {
  wxLogNull quiet;
  wxFile file;
  if (!file.Open(path)) return false;
  const wxFileOffset length = file.Length();
  // Bounds the length before it is used to size the buffer.
  if (length < 0 || length > k_largest_file) return false;
  bytes->resize(static_cast<std::size_t>(length));
  // An empty file counts as read; decode then finds no marker and calls it damaged.
  return length == 0 || file.Read(&(*bytes)[0], bytes->size()) == static_cast<ssize_t>(length);
}

bool make_folder(const wxString& folder) {
  wxLogNull quiet;
  if (!wxDirExists(folder) && make_user_data_folder()) wxFileName::Mkdir(folder, 0755, wxPATH_MKDIR_FULL);
  // Success is judged by the folder being there at the end, whoever created it.
  return wxDirExists(folder);
}

int binary_format_count() {
  GLint formats = 0;
  glGetIntegerv(GL_NUM_PROGRAM_BINARY_FORMATS, &formats);
  return formats;
}

void capture_binary(t_cached_program& entry) {
  // GLEW leaves the function pointer null when the driver lacks the call, so it is tested before
  // use. Each early return leaves the binary empty, and the file then holds the sources alone.
  if (!glGetProgramBinary || !entry.program || binary_format_count() <= 0) return;
  GLint length = 0;
  glGetProgramiv(entry.program.get(), GL_PROGRAM_BINARY_LENGTH, &length);
  if (length <= 0) return;
  std::vector<uint8_t> binary(static_cast<std::size_t>(length));
  GLsizei written = 0;
  GLenum format = 0;
  glGetProgramBinary(entry.program.get(), length, &written, &format, binary.data());
  if (written <= 0) return;
  // The driver may write fewer bytes than it announced; the unused tail must not be saved.
  binary.resize(static_cast<std::size_t>(written));
  entry.binary_format = format;
  entry.binary = std::move(binary);
}

// An empty owner when the driver has no binary formats or refuses this one
// (another driver or version wrote it).
zvr_gl_program program_from_binary(uint32_t format, const std::vector<uint8_t>& binary) {
  if (!glProgramBinary || binary.empty()) return zvr_gl_program(nullptr);
  const int count = binary_format_count();
  if (count <= 0) return zvr_gl_program(nullptr);
  std::vector<GLint> formats(static_cast<std::size_t>(count));
  glGetIntegerv(GL_PROGRAM_BINARY_FORMATS, formats.data());
  // GL raises an error for a format the driver does not list, so the stored format is looked up
  // first.
  if (std::find(formats.begin(), formats.end(), static_cast<GLint>(format)) == formats.end())
    return zvr_gl_program(nullptr);
  zvr_gl_program program;
  glProgramBinary(program.get(), format, binary.data(), static_cast<GLsizei>(binary.size()));
  // Even a listed format can be refused, for instance after a driver update, and only the link
  // status tells.
  GLint linked = 0;
  glGetProgramiv(program.get(), GL_LINK_STATUS, &linked);
  if (!linked) program.reset();
  return program;
}

void report_damaged(const wxString& path) {
  log_error("LS006: Shader cache file " + to_bytes(path) +
            " is damaged or does not match its sources, skipped");
}

void restore(const wxString& path) {
  std::string bytes;
  if (!read_file(path, &bytes)) return;
  t_cache_file file;
  switch (decode(bytes, &file)) {
    case file_state::other_build:
      return;
    case file_state::damaged:
      report_damaged(path);
      return;
    case file_state::ok:
      break;
  }
  // The key is computed again from the decoded sources, so a file whose texts no longer fit its
  // key is reported before any GL work is done.
  if (shader_cache_key(file.vertex, file.fragment) != file.key) {
    report_damaged(path);
    return;
  }
  // Skips programs already in memory, so loading a second time adds no duplicates.
  if (find_cached_program(file.key, file.vertex, file.fragment) != 0) return;
  t_cached_program entry;
  entry.program = program_from_binary(file.binary_format, file.binary);
  if (entry.program) {
    entry.binary_format = file.binary_format;
    entry.binary = std::move(file.binary);
  } else {
    // entry.binary stays empty on this path, which makes enter_cached_program fetch a fresh binary
    // to replace the refused one.
    entry.program = link_program_from_source(file.vertex, "restored from cache", file.fragment);
    if (!entry.program) return;
  }
  entry.key = file.key;
  entry.vertex = std::move(file.vertex);
  entry.fragment = std::move(file.fragment);
  enter_cached_program(std::move(entry));
}

}  // namespace

uint32_t murmur_hash2(const void* data, std::size_t length, uint32_t seed) {
  const uint32_t m = 0x5bd1e995;
  const int r = 24;
  uint32_t h = seed ^ static_cast<uint32_t>(length);
  const unsigned char* bytes = static_cast<const unsigned char*>(data);
  while (length >= 4) {
    // Assembling the word from single bytes gives the same hash on any host and needs no aligned
    // data.
    uint32_t k = static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
                 static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
    k *= m;
    k ^= k >> r;
    k *= m;
    h *= m;
    h ^= k;
    bytes += 4;
    length -= 4;
  }
  // Takes the 0 to 3 bytes left over, falling through from the highest. For 6 bytes of input the
  // loop takes 4 and case 2 adds the other two; the multiplication in case 1 then runs once for
  // both.
  switch (length) {
    case 3:
      h ^= static_cast<uint32_t>(bytes[2]) << 16;
      [[fallthrough]];
    case 2:
      h ^= static_cast<uint32_t>(bytes[1]) << 8;
      [[fallthrough]];
    case 1:
      h ^= bytes[0];
      h *= m;
  }
  h ^= h >> 13;
  h *= m;
  h ^= h >> 15;
  return h;
}

uint32_t shader_cache_key(const std::string& vertex, const std::string& fragment) {
  return murmur_hash2(vertex.data(), vertex.size(), 0) ^ murmur_hash2(fragment.data(), fragment.size(), 0);
}

unsigned int find_cached_program(uint32_t key, const std::string& vertex,
                                 const std::string& fragment) {
  const auto found = entries().find(key);
  if (found == entries().end()) return 0;
  // Different sources can share a key, so both texts must match before a program is handed out.
  for (const t_cached_program& entry : found->second)
    if (entry.vertex == vertex && entry.fragment == fragment) return entry.program.get();
  return 0;
}

void enter_cached_program(t_cached_program entry) {
  // An entry restored from its binary already has one and is not asked for it again.
  if (entry.binary.empty()) capture_binary(entry);
  // No check for an equal entry is made here; callers look it up first. std::move is only a cast,
  // so the key is still intact when it picks the bucket.
  entries()[entry.key].push_back(std::move(entry));
}

std::size_t cached_program_count() {
  std::size_t count = 0;
  for (const auto& bucket : entries()) count += bucket.second.size();
  return count;
}

wxString shader_cache_dir() {
  return wxStandardPaths::Get().GetUserLocalDataDir() + wxFileName::GetPathSeparator() +
         "zvr_shadercache";
}

void load_shader_cache() {
  const wxString folder = shader_cache_dir();
  if (!make_folder(folder)) return;
  std::vector<wxString> names;
  {
    // This block closes the directory and ends the log silence before restoring starts, so wx
    // messages raised by restore are not swallowed.
    wxLogNull quiet;
    wxDir dir(folder);
    if (!dir.IsOpened()) return;
    wxString name;
    // Pattern matching can be looser than an exact comparison on some platforms, so the extension
    // is compared as well.
    for (bool more = dir.GetFirst(&name, wxString("*.") + k_extension, wxDIR_FILES); more;
         more = dir.GetNext(&name))
      if (wxFileName(name).GetExt() == k_extension) names.push_back(name);
  }
  // Directory order is unspecified; sorting makes the load order repeatable. It is text order, so
  // "10" comes before "9".
  std::sort(names.begin(), names.end());
  for (const wxString& name : names) restore(folder + wxFileName::GetPathSeparator() + name);
}

void save_shader_cache() {
  const wxString folder = shader_cache_dir();
  if (!make_folder(folder)) return;
  wxLogNull quiet;  // an unwritable folder leaves the cache unsaved
  for (const auto& bucket : entries()) {
    if (bucket.second.empty()) continue;
    // The file is named by the key in decimal, so a later save overwrites the same file.
    const wxString path = folder + wxFileName::GetPathSeparator() +
                          wxString::Format("%u", bucket.first) + "." + k_extension;
    wxFile file;
    if (!file.Create(path, true)) continue;
    const std::string bytes = encode(bucket.second.front());
    file.Write(bytes.data(), bytes.size());
  }
}

// Destroying the entries deletes their GL programs, so the context that owns them must still be
// current.
void drop_shader_cache() { entries().clear(); }
