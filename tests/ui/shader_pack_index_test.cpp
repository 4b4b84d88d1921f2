// The download server's list file: which lines name a pack to fetch.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/shader_pack_index.h"

namespace {

// Gives list texts to parse_pack_index and compares the entries it keeps, first by name alone,
// then with their checksums.
std::vector<std::string> names(const std::string& text) {
  std::vector<std::string> out;
  for (const auto& e : parse_pack_index(text)) out.push_back(e.name);
  return out;
}

TEST(ShaderPackIndex, LinesThatNamePacks) {
  // In the first case "readme" is only skipped, but the empty line ends the reading, so b.fxpack
  // is lost.
  struct {
    std::string text;
    std::vector<std::string> packs;
    const char* why;
  } cases[] = {
      {"a.fxpack\nreadme\n\nb.fxpack\n", {"a.fxpack"}, "an empty line ends the list"},
      {"sub/x.fxpack\n..\\y.fxpack\nc.fxpack", {"c.fxpack"}, "no folders; the last line needs no line end"},
      {"a.fxpack\r\nb.fxpack\r\n", {"a.fxpack", "b.fxpack"}, "CRLF"},
      {"\xEF\xBB\xBF" "a.fxpack\n", {"a.fxpack"}, "byte-order mark"},
      {"_a.fxpack\n.h.fxpack\nsys_yuv.fxpack\nmysysfx.fxpack\n.fxpack\n", {}, "inactive, hidden, system, no name"},
      {"my pack.fxpack\n", {"my pack.fxpack"}, "an older list's name with a blank"},
      {"a.fxpack.txt\na.FXPACK\n", {}, "only .fxpack"},
  };
  for (const auto& c : cases) EXPECT_EQ(names(c.text), c.packs) << c.why;
}

TEST(ShaderPackIndex, AChecksumColumnIsReadWhenThere) {
  const std::string sum(64, 'A');
  // A tab separates as well as a blank, and a blank after the sum does no harm. The sum for c has
  // 64 characters but ends in "x", which is no hex digit, so its line is dropped and d becomes the
  // third entry.
  const auto entries = parse_pack_index("a.fxpack " + sum + "\nb.fxpack\t" + std::string(64, 'b') +
                                        " \nc.fxpack " + std::string(63, 'c') + "x\nd.fxpack\n");
  ASSERT_EQ(entries.size(), 3u) << "a malformed checksum skips its line";
  EXPECT_EQ(entries[0].sha256, std::string(64, 'a')) << "lower case";
  EXPECT_EQ(entries[1].sha256, std::string(64, 'b'));
  EXPECT_EQ(entries[2].name, "d.fxpack");
  EXPECT_TRUE(entries[2].sha256.empty()) << "older lists still read";
}

}  // namespace
