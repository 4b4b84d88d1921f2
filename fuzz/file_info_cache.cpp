// File-information cache files as the reader meets them in the cache
// folder: the header read, then the thumbnail loaded into a fresh buffer
// and again into the record's own. Input: the file's bytes.
//   A header that reads back has the version and sizes a writer makes and
//   its own file as its cache path; a file that does not read back is gone
//   afterwards; a loaded thumbnail is the record's own buffer; no length
//   from the file sizes anything; nothing undefined happens.
#include <sys/stat.h>

#include <cstdint>
#include <string>

#include "filebrowser/file_info.h"
#include "fuzz_check.h"
#include "fuzz_environment.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  zvr_fuzz::start_environment("file_info_cache", zvr_fuzz::t_toolkit::base);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string file = zvr_test::scratch_directory() + "fuzz.thumbnail";
  if (!zvr_fuzz::write_file(file, data, size)) zvr_fuzz::fail("cannot write the cache file");
  const wxString path = wxString::FromUTF8(file.c_str());

  zvr_fileinfo record;
  const bool read = zvr_fileinfo::read_cache_file(record, path);
  struct stat st {};
  const bool still_there = ::stat(file.c_str(), &st) == 0;
  if (!read) {
    ZVR_FUZZ_CHECK(!still_there);
    ZVR_FUZZ_CHECK(record.valid == 0 && !record.pixels);
    return 0;
  }
  ZVR_FUZZ_CHECK(still_there);
  ZVR_FUZZ_CHECK(record.valid == 1 && record.version == zvr_fileinfo::k_version);
  ZVR_FUZZ_CHECK(record.thumb_width == zvr_fileinfo::k_thumb_size &&
                 record.thumb_height == zvr_fileinfo::k_thumb_size);
  ZVR_FUZZ_CHECK(record.pixel_bytes == 0 || record.pixel_bytes == zvr_fileinfo::k_pixel_bytes);
  ZVR_FUZZ_CHECK(record.cache_path == path && record.pixel_offset > 0);

  if (zvr_fileinfo::load_thumbnail(record)) {
    ZVR_FUZZ_CHECK(record.pixels && record.owns_pixels == 1);
    unsigned char* const own = record.pixels.get();
    ZVR_FUZZ_CHECK(zvr_fileinfo::load_thumbnail(record) && record.pixels.get() == own);
  }
  return 0;
}
