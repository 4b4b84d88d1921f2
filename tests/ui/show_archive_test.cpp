// The show archive's zip container: what it packs reads back whole, and
// anything that is not a whole archive is refused with its reason.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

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

}  // namespace
