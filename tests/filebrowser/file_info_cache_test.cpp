/*
 * Checks how file records are named, written and read back as compressed cache files. The expected
 * bytes are built field by field with t_fields and compared with the unpacked file, so an error
 * made alike in writer and reader still shows. Reading goes in two steps: read_cache_file takes
 * the header and notes where the pixels start, then load_thumbnail fetches them from there. Files
 * with a damaged header must be refused and deleted, while one that merely lacks its pixels is
 * kept.
 */
#include <gtest/gtest.h>

#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>
#include "core/text_codec.h"
#include "filebrowser/file_info.h"
#include "filebrowser/file_info_cache.h"
#include "fileinfo_test_support.h"

using zvr_fbtest::t_fields;

namespace {

std::string name_of(const wxString& path) {
  const std::string s = to_bytes(path);
  // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole string is returned.
  return s.substr(s.rfind('/') + 1);
}

// Without pixels the record still states the full pixel byte count, which is how a movie with no
// picture looks when it is written.
zvr_fileinfo sample_record(const std::string& folder, bool with_pixels) {
  zvr_fileinfo r;
  r.valid = 1;
  r.version = zvr_fileinfo::k_version;
  r.path = wxString::FromUTF8("/media/Grüße.mov");
  r.cache_path = wxString::FromUTF8((folder + "/sample.thumbnail").c_str());
  r.modified = 1700000000;
  r.width = 640;
  r.height = 360;
  r.fps = 25;
  r.frames = 1000;
  r.format = "h264";
  r.audio_format = "aac";
  r.thumb_width = r.thumb_height = 256;
  r.size_text = "12.5 MB";
  r.pixel_bytes = zvr_fileinfo::k_pixel_bytes;
  if (with_pixels) {
    r.pixels.reset(new unsigned char[zvr_fileinfo::k_pixel_bytes]);
    // The pattern repeats only after 256 bytes, so pixels read from a slightly wrong offset do not
    // match: index 37 gives 259, kept as 3.
    for (size_t i = 0; i < zvr_fileinfo::k_pixel_bytes; ++i) r.pixels[i] = static_cast<unsigned char>(i * 7);
  }
  return r;
}

}  // namespace

TEST(FileInfoCacheName, HashesTheMultibytePathAndXorsTheModificationTime) {
  struct row {
    const char* bytes;
    uint32_t hash;
  } rows[] = {{"", 0u},         {"a", 2456313694u},     {"ab", 446775395u},
              {"abc", 324500635u}, {"abcd", 646393889u}, {"/media/clip.mov", 1169301204u}};
  // Fixed results for lengths 0 to 4 cover each possible remainder after whole four-byte groups. A
  // changed hash would give existing cache files names that are no longer found.
  for (const row& r : rows) EXPECT_EQ(murmur_hash2(r.bytes, std::strlen(r.bytes)), r.hash) << r.bytes;

  const wxString folder = fileinfo_cache_folder();
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(fileinfo_cache_file("/media/clip.mov", 1700000000),
            folder + wxString::Format("%llu.thumbnail", 1700000000ull ^ 1169301204ull));
  // Non-ASCII: every byte of the UTF-8 form counts, more bytes than characters.
  EXPECT_EQ(name_of(fileinfo_cache_file(wxString::FromUTF8("/tmp/Grüße.mov"), 0)), "3001789283.thumbnail");
  // An unreadable time (-1) sets all upper bits and complements the hash: 20 digits.
  const std::string unreadable = name_of(fileinfo_cache_file("/media/clip.mov", -1));
  EXPECT_EQ(unreadable, std::to_string(~static_cast<uint64_t>(1169301204u)) + ".thumbnail");
  EXPECT_EQ(unreadable.size(), 20u + std::strlen(".thumbnail"));
}

TEST(FileInfoCacheFile, WritesTheLayoutByteForByteAndReadsItBack) {
  const std::string folder = zvr_fbtest::fresh_folder("cache-layout");
  zvr_fileinfo written = sample_record(folder, true);
  ASSERT_TRUE(write_fileinfo_cache_file(written));

  const std::vector<unsigned char> content = zvr_fbtest::zlib_unpacked(to_bytes(written.cache_path));
  t_fields expected;
  // The order is version, path, cache path and modification time, then size, rate, frame count and
  // the format texts. The empty text is a field as well and has to be written, or what follows
  // would shift.
  expected.u64(3222).text("/media/Grüße.mov").text(folder + "/sample.thumbnail").u64(1700000000);
  expected.u64(640).u64(360).u64(25).u64(1000).text("h264").text("aac").text("");
  // 196608 is 256 × 256 × 3, the pixel bytes that follow directly after this last header field.
  expected.u64(256).u64(256).u64(0).text("12.5 MB").u64(196608);
  ASSERT_EQ(content.size(), expected.bytes.size() + zvr_fileinfo::k_pixel_bytes);
  EXPECT_TRUE(std::equal(expected.bytes.begin(), expected.bytes.end(), content.begin()));
  EXPECT_EQ(0, std::memcmp(content.data() + expected.bytes.size(), written.pixels.get(), zvr_fileinfo::k_pixel_bytes));

  zvr_fileinfo read;
  ASSERT_TRUE(zvr_fileinfo::read_cache_file(read, written.cache_path));
  EXPECT_EQ(read.valid, 1u);
  EXPECT_EQ(read.path, written.path);
  EXPECT_EQ(read.modified, 1700000000);
  EXPECT_EQ(read.format, "h264");
  EXPECT_EQ(read.size_text, "12.5 MB");
  // The offset equals the header's length, which varies with the texts in it, so it is noted on
  // reading and cannot be a constant.
  EXPECT_EQ(read.pixel_offset, expected.bytes.size());
  EXPECT_FALSE(read.pixels) << "the header read leaves the buffer alone";
  ASSERT_TRUE(zvr_fileinfo::load_thumbnail(read));
  EXPECT_EQ(read.owns_pixels, 1u);
  EXPECT_EQ(0, std::memcmp(read.pixels.get(), written.pixels.get(), zvr_fileinfo::k_pixel_bytes));

  // A buffer of the record's own is reused; a borrowed one (the record
  // cache's, shared with other threads) is never written.
  unsigned char* own = read.pixels.get();
  ASSERT_TRUE(zvr_fileinfo::load_thumbnail(read));
  EXPECT_EQ(read.pixels.get(), own);
  // Copying the record shares the buffer; only the ownership flag tells load_thumbnail whether it
  // may write there.
  zvr_fileinfo borrowed = read;
  borrowed.owns_pixels = 0;
  // Leaves a mark in the shared buffer. Its byte 5 was 35 (5 * 7), so a load that wrote into it
  // would bring 35 back in place of the 0 checked below.
  std::memset(own, 0, 16);
  ASSERT_TRUE(zvr_fileinfo::load_thumbnail(borrowed));
  EXPECT_NE(borrowed.pixels.get(), own);
  EXPECT_EQ(own[5], 0) << "the shared buffer stayed untouched";

  // The same content behind a gzip wrapper reads alike.
  const std::string gz = folder + "/gzip.thumbnail";
  gzFile out = gzopen(gz.c_str(), "wb");
  ASSERT_NE(out, nullptr);
  // Writes the unpacked bytes, header and pixels together, so only the wrapper differs from the
  // first file.
  gzwrite(out, content.data(), static_cast<unsigned>(content.size()));
  gzclose(out);
  zvr_fileinfo from_gzip;
  ASSERT_TRUE(zvr_fileinfo::read_cache_file(from_gzip, wxString::FromUTF8(gz.c_str())));
  EXPECT_EQ(from_gzip.pixel_offset, expected.bytes.size());
  ASSERT_TRUE(zvr_fileinfo::load_thumbnail(from_gzip));
  EXPECT_EQ(0, std::memcmp(from_gzip.pixels.get(), written.pixels.get(), zvr_fileinfo::k_pixel_bytes));
}

TEST(FileInfoCacheFile, ARecordWithoutThumbnailReadsBackButItsThumbnailDoesNot) {
  const std::string folder = zvr_fbtest::fresh_folder("cache-nothumb");
  zvr_fileinfo written = sample_record(folder, false);  // an audio-only movie
  written.width = written.height = 0;
  ASSERT_TRUE(write_fileinfo_cache_file(written));
  zvr_fileinfo read;
  ASSERT_TRUE(zvr_fileinfo::read_cache_file(read, written.cache_path));
  EXPECT_EQ(read.width, 0u);
  // The header announces 196608 bytes although none follow, so the missing pixels come to light
  // only when the thumbnail is loaded.
  EXPECT_EQ(read.pixel_bytes, 196608u);
  EXPECT_FALSE(zvr_fileinfo::load_thumbnail(read));
  EXPECT_TRUE(zvr_fbtest::exists(to_bytes(written.cache_path))) << "a short thumbnail is no damaged header";
}

// Damaged files never crash the reader and are deleted; only the file
// opened is deleted, never a path named inside it.
TEST(FileInfoCacheFile, DeletesEmptyForeignWrongVersionAndOversizedFiles) {
  const std::string folder = zvr_fbtest::fresh_folder("cache-damaged");
  // Named as path and cache path inside the damaged files, so a reader that deleted what a header
  // names would remove it.
  const std::string bystander = folder + "/bystander.mov";
  zvr_fbtest::write_bytes(bystander, {1, 2, 3});
  auto packed = [](const t_fields& f) { return zvr_fbtest::zlib_packed(f.bytes); };
  t_fields long_string;
  // Announces a text of nearly 4 GiB with no bytes behind it. The length has to be refused before
  // memory is set aside for it.
  long_string.u64(3222).u32(0xfffffff0u);
  t_fields huge_pixels = t_fields::header(3222, bystander, bystander, 5, 0xffffffffffull);
  t_fields truncated = t_fields::header(3222, bystander, bystander, 5);
  // Takes three bytes off the end, so the header stops in the middle of its last field.
  truncated.bytes.resize(truncated.bytes.size() - 3);
  t_fields odd_thumb;
  odd_thumb.u64(3222).text(bystander).text(bystander).u64(5).u64(1).u64(1).u64(1).u64(1);
  // Claims 4096 by 4096 pixels while the byte count still fits 256 by 256. Both numbers must be
  // checked, as the count alone looks right.
  odd_thumb.text("").text("").text("").u64(4096).u64(4096).u64(0).text("").u64(196608);
  struct row {
    const char* why;
    std::vector<unsigned char> bytes;
  } rows[] = {
      {"empty", {}},
      {"not compressed", {'h', 'e', 'l', 'l', 'o'}},
      {"version 3221", packed(t_fields::header(3221, bystander, bystander, 5))},
      {"string length beyond any path", packed(long_string)},
      {"pixel byte count no writer makes", packed(huge_pixels)},
      {"header cut short", packed(truncated)},
      {"thumbnail size no writer makes", packed(odd_thumb)},
  };
  for (const row& r : rows) {
    // The same name serves each row, which works because the reader has to delete the file before
    // the next one is written.
    const std::string file = folder + "/1.thumbnail";
    zvr_fbtest::write_bytes(file, r.bytes);
    zvr_fileinfo record;
    EXPECT_FALSE(zvr_fileinfo::read_cache_file(record, wxString::FromUTF8(file.c_str()))) << r.why;
    EXPECT_FALSE(zvr_fbtest::exists(file)) << r.why;
    EXPECT_EQ(record.valid, 0u) << r.why;
  }
  EXPECT_TRUE(zvr_fbtest::exists(bystander));

  // A file that does not exist is an ordinary failure: the read returns false.
  zvr_fileinfo record;
  EXPECT_FALSE(zvr_fileinfo::read_cache_file(record, wxString::FromUTF8((folder + "/missing.thumbnail").c_str())));
}

TEST(FileInfoCacheFile, ReadsTheThumbnailFromTheFileOpenedNotFromAPathItNames) {
  const std::string folder = zvr_fbtest::fresh_folder("cache-foreign");
  zvr_fileinfo other = sample_record(folder, true);
  other.cache_path = wxString::FromUTF8((folder + "/other.thumbnail").c_str());
  ASSERT_TRUE(write_fileinfo_cache_file(other));
  // This file claims the other file as its cache path but holds no pixels.
  zvr_fbtest::write_bytes(folder + "/2.thumbnail",
                          zvr_fbtest::zlib_packed(t_fields::header(3222, "/m.mov", to_bytes(other.cache_path), 5).bytes));
  zvr_fileinfo record;
  ASSERT_TRUE(zvr_fileinfo::read_cache_file(record, wxString::FromUTF8((folder + "/2.thumbnail").c_str())));
  // The path the file was opened by replaces the one stored in it.
  EXPECT_EQ(to_bytes(record.cache_path), folder + "/2.thumbnail");
  // Other.thumbnail does hold pixels, so a load that followed the stored path would succeed here.
  EXPECT_FALSE(zvr_fileinfo::load_thumbnail(record));
}
