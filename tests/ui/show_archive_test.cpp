// The show archive's zip container: what it packs reads back whole, and
// anything that is not a whole archive is refused with its reason.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "test_environment.h"
#include "ui/show_archive.h"

namespace {

// Bytes deflate cannot shrink, so that they stand in the zip as they are.
std::string noise(std::size_t n) {
  std::string bytes(n, '\0');
  uint32_t x = 12345;
  for (char& c : bytes) {
    x = x * 1103515245u + 12345u;
    c = static_cast<char>(x >> 24);
  }
  return bytes;
}

std::vector<t_archive_entry> sample() {
  return {{"zvr_saved.zvs", "<set/>"}, {"zvr_saved.zvrpreload", noise(5000)}, {"config.xml", ""}};
}

std::vector<t_archive_entry> numbered(std::size_t count) {
  std::vector<t_archive_entry> entries(count);
  for (std::size_t i = 0; i < count; ++i) entries[i].name = "e" + std::to_string(i);
  return entries;
}

std::string packed(const std::vector<t_archive_entry>& entries) {
  std::string zip;
  wxString why;
  EXPECT_TRUE(pack_show_archive(entries, zip, why)) << why;
  return zip;
}

TEST(ShowArchive, EntriesReadBackInOrderWithTheirBytes) {
  std::vector<t_archive_entry> back;
  wxString why;
  ASSERT_TRUE(unpack_show_archive(packed(sample()), back, why)) << why;
  ASSERT_EQ(back.size(), 3u);
  for (std::size_t i = 0; i < back.size(); ++i) {
    EXPECT_EQ(back[i].name, sample()[i].name);
    EXPECT_EQ(back[i].bytes, sample()[i].bytes);
  }
}

TEST(ShowArchive, AsManyEntriesAsAShowMayHaveAreRead) {
  std::vector<t_archive_entry> back;
  wxString why;
  ASSERT_TRUE(unpack_show_archive(packed(numbered(max_show_archive_entries)), back, why)) << why;
  EXPECT_EQ(back.size(), max_show_archive_entries);
}

TEST(ShowArchive, WhatIsNotAWholeArchiveIsRefused) {
  const std::string good = packed(sample());
  std::string flipped = good;
  // A byte of the second entry's stored data: its checksum no longer holds.
  const std::size_t at = good.find(noise(5000).substr(100, 32));
  ASSERT_NE(at, std::string::npos);
  flipped[at + 10] = static_cast<char>(flipped[at + 10] ^ 0x55);
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"not a zip", "<?xml version=\"1.0\"?><zvr_showfile/>"},
      {"truncated in the middle", good.substr(0, good.size() / 2)},
      {"truncated end record", good.substr(0, good.size() - 5)},
      {"damaged entry", flipped},
      {"an entry with a folder", packed({{"../evil.zvs", "<x/>"}})},
      {"an entry twice", packed({{"a.xml", "<x/>"}, {"a.xml", "<y/>"}})},
      {"no entries", packed({})},
      {"more entries than a show has", packed(numbered(max_show_archive_entries + 1))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<t_archive_entry> back;
    wxString why;
    EXPECT_FALSE(unpack_show_archive(c.bytes, back, why));
    EXPECT_FALSE(why.empty());
  }
}

// Where the archive's directory records are, and setting a field of one.
std::vector<std::size_t> directory_records(const std::string& zip) {
  std::vector<std::size_t> at;
  for (std::size_t p = zip.find("PK\1\2"); p != std::string::npos; p = zip.find("PK\1\2", p + 1)) at.push_back(p);
  return at;
}
void set_field(std::string& zip, std::size_t at, int width, uint32_t value) {
  for (int i = 0; i < width; ++i) zip[at + static_cast<std::size_t>(i)] = static_cast<char>(value >> (8 * i));
}
std::size_t end_record(const std::string& zip) { return zip.rfind("PK\5\6"); }

// Reads from memory and notes what was asked for.
struct counted_reads {
  const std::string& zip;
  std::vector<std::pair<uint64_t, std::size_t>> asked;
  bool operator()(uint64_t offset, std::size_t count, std::string& bytes) {
    asked.emplace_back(offset, count);
    if (offset > zip.size() || zip.size() - offset < count) return false;
    bytes.assign(zip, static_cast<std::size_t>(offset), count);
    return true;
  }
};

// A member that claims more than a show may hold is refused from the
// directory alone: nothing before the end's 64 KiB is read, so the claimed
// member's bytes never are.
TEST(ShowArchive, TheDirectoryIsCheckedBeforeAnyEntryIsRead) {
  const std::vector<t_archive_entry> entries = {{"zvr_saved.zvs", noise(300000)}, {"config.xml", "<c/>"}};
  const std::string good = packed(entries);
  const std::vector<std::size_t> records = directory_records(good);
  ASSERT_EQ(records.size(), 2u);
  const std::size_t end = end_record(good);
  ASSERT_NE(end, std::string::npos);

  auto claiming = [&](uint32_t first, uint32_t second) {
    std::string zip = good;
    set_field(zip, records[0] + 24, 4, first);
    set_field(zip, records[1] + 24, 4, second);
    return zip;
  };
  // Nine members each within a member's bound, and past the archive's together.
  const auto many_claiming = [](uint32_t each) {
    std::string zip = packed(numbered(9));
    for (const std::size_t at : directory_records(zip)) set_field(zip, at + 24, 4, each);
    return zip;
  };
  std::string many = good;
  set_field(many, end + 8, 2, 5000);
  set_field(many, end + 10, 2, 5000);
  std::string zip64 = good;
  set_field(zip64, end + 16, 4, 0xFFFFFFFFu);
  std::string outside = good;
  set_field(outside, end + 16, 4, static_cast<uint32_t>(good.size()));
  std::string short_directory = good;
  set_field(short_directory, end + 12, 4, 46);
  const struct {
    const char* what;
    std::string zip;
    const char* why;
  } cases[] = {
      {"one member past the bound", claiming(600u << 20, 4), "too large"},
      {"one member past a member's bound", claiming(static_cast<uint32_t>(max_show_entry_bytes) + 1, 4),
       "zvr_saved.zvs is too large"},
      {"members past it together", many_claiming(60u << 20), "too large"},
      {"two members within theirs, past the show's together", claiming(50u << 20, 50u << 20),
       "(100 MB unpacked in all, at most 96 MB)"},
      {"the zip64 size mark", claiming(0xFFFFFFFFu, 4), "more than a show"},
      {"more entries than a show has", many, "entries"},
      {"the zip64 directory mark", zip64, "more than a show"},
      {"a directory past the file's end", outside, "damaged"},
      {"a directory shorter than its records", short_directory, "damaged"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    counted_reads reads{c.zip, {}};
    wxString why;
    EXPECT_FALSE(check_show_archive_directory(c.zip.size(), std::ref(reads), why));
    EXPECT_NE(why.find(c.why), wxString::npos) << why;
    const std::size_t tail = std::min<std::size_t>(c.zip.size(), 22 + 65535);
    for (const auto& [offset, count] : reads.asked) EXPECT_GE(offset, c.zip.size() - tail) << count;
    // Unpacking refuses it the same way, before it inflates anything.
    std::vector<t_archive_entry> back;
    EXPECT_FALSE(unpack_show_archive(c.zip, back, why));
  }
  counted_reads reads{good, {}};
  wxString why;
  EXPECT_TRUE(check_show_archive_directory(good.size(), std::ref(reads), why)) << why;
}

// An entry that inflates to more than its records claim (the directory's
// and its own header's alike) stops at the claim, whatever follows.
TEST(ShowArchive, AnEntryThatInflatesPastItsClaimStopsThere) {
  std::string zip = packed({{"zvr_saved.zvrplaylist", std::string(1 << 20, 'a')}, {"config.xml", "<c/>"}});
  const std::size_t local = zip.find("PK\3\4");
  ASSERT_EQ(local, 0u);
  set_field(zip, local + 22, 4, 1000);
  set_field(zip, directory_records(zip)[0] + 24, 4, 1000);
  std::vector<t_archive_entry> back;
  wxString why;
  EXPECT_FALSE(unpack_show_archive(zip, back, why));
  EXPECT_NE(why.find("zvr_saved.zvrplaylist unpacks to more than it claims"), wxString::npos) << why;
}

// From a file: one larger than the bound is refused by its size (a sparse
// file, nothing of it is read), a folder and a pipe unread and unwaited.
TEST(ShowArchive, AFileIsCheckedByItsSizeAndKindBeforeItIsRead) {
  const std::string folder = zvr_test::scratch_directory() + "/archive_files";
  ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
  const std::string big = folder + "/big.zvr";
  { std::ofstream(big, std::ios::binary) << packed(sample()); }
  ASSERT_EQ(::truncate(big.c_str(), static_cast<off_t>(max_show_archive_bytes) + 1), 0);
  const std::string pipe = folder + "/pipe.zvr";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const std::string good = folder + "/good.zvr";
  { std::ofstream(good, std::ios::binary) << packed(sample()); }
  const struct {
    std::string path;
    const char* why;
  } cases[] = {{big, "too large"}, {folder, "a folder"}, {pipe, "not a regular file"}, {folder + "/none.zvr", "does not exist"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    wxString why;
    EXPECT_FALSE(check_show_archive_file(c.path, why));
    EXPECT_NE(why.find(c.why), wxString::npos) << why;
  }
  wxString why;
  EXPECT_TRUE(check_show_archive_file(good, why)) << why;
}

}  // namespace

