// How grabbed pixels become DMX and Art-Net bytes, and the fixture and patch
// files that lay them out.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include <tinyxml.h>

#include "keystone/artnet_patch.h"
#include "keystone/dmx_fixture.h"
#include "keystone/grabber_pixel_values.h"
#include "keystone_fixture.h"

namespace zvr_ktest {
namespace {

// Follows grabbed RGBA pixels to output bytes: first the white and mean of one pixel, then the DMX
// channel chosen by name and value type, then pixels packed by output type. The fixture tests
// write, reload and compare files in a scratch folder that TearDown removes, while the patch tests
// mostly parse XML from strings and run the table over a 2 x 1 grab. Refused input is checked by
// the returned value and often by a log message too, so the log is cleared where a case must
// produce its own.
struct t_pixel_case {
  uint8_t r, g, b;
  uint8_t white, sum_float;
  const char* why;
};

// White is the common level when r, g and b are equal, otherwise 0. The sum is in effect a mean:
// 200 + 100 + 100 = 400, and a third of that gives 133.
TEST(GrabberValues, WhiteAndSumOfOnePixel) {
  const t_pixel_case cases[] = {
      {255, 255, 255, 255, 255, "white: all channels"},
      {255, 0, 0, 0, 85, "a colour gets no white"},
      {128, 128, 128, 128, 128, "grey: its level"},
      {0, 0, 0, 0, 0, "black"},
      {200, 100, 100, 0, 133, "mixed colour: no white, as the fixtures expect"},
      {255, 255, 250, 0, 253, "almost white is still a colour"},
      {1, 1, 1, 1, 1, "the smallest grey"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(grabber_rgbw_white(c.r, c.g, c.b), c.white) << c.why;
    EXPECT_EQ(grabber_rgb_sum_float(c.r, c.g, c.b), c.sum_float) << c.why;
  }
}

// Name and value type must fit together: rgb knows 1 to 3, so rgb with 4 yields no value, which
// differs from the 0 that rgbw with 4 gives for pure red. The mean drops its fraction: 1, 1, 0
// makes 2 / 3 and becomes 0.
TEST(GrabberValues, DmxChannelByNameAndValueType) {
  struct {
    const char* name;
    int type;
    uint8_t r, g, b;
    int expected;  // -1: the channel is left alone
  } cases[] = {
      {"rgb", 1, 10, 20, 30, 10},   {"rgb", 2, 10, 20, 30, 20},    {"rgb", 3, 10, 20, 30, 30},
      {"rgb", 4, 10, 20, 30, -1},   {"rgbw", 4, 255, 255, 255, 255}, {"rgbw", 4, 255, 0, 0, 0},
      {"rgbw", 4, 128, 128, 128, 128}, {"rgbw", 5, 90, 90, 90, -1}, {"rgb_sum", 5, 255, 255, 255, 255},
      {"rgb_sum", 5, 1, 1, 0, 0},   {"pre", 0, 1, 2, 3, -1},       {"post", 7, 1, 2, 3, -1},
  };
  for (const auto& c : cases) {
    const auto v = grabber_dmx_channel_value(c.name, c.type, c.r, c.g, c.b);
    if (c.expected < 0) {
      EXPECT_FALSE(v.has_value()) << c.name << " " << c.type;
    } else {
      ASSERT_TRUE(v.has_value()) << c.name << " " << c.type;
      EXPECT_EQ(*v, c.expected) << c.name << " " << c.type;
    }
  }
}

// The input has four bytes a pixel and its alpha is dropped. Two pixels become 6 bytes as type 0,
// 8 bytes as type 1 with white 0 and 200, and 2 bytes as type 2. An unknown type gives an empty
// vector.
TEST(GrabberValues, OutputTypesPackPixels) {
  const uint8_t px[8] = {255, 0, 0, 255, 200, 200, 200, 255};
  EXPECT_EQ(grabber_pack_output(px, 2, 0), (std::vector<uint8_t>{255, 0, 0, 200, 200, 200}));
  EXPECT_EQ(grabber_pack_output(px, 2, 1), (std::vector<uint8_t>{255, 0, 0, 0, 200, 200, 200, 200}));
  EXPECT_EQ(grabber_pack_output(px, 2, 2), (std::vector<uint8_t>{85, 200}));
  EXPECT_TRUE(grabber_pack_output(px, 2, 3).empty());
}

class FixtureFiles : public keystone_test {
 protected:
  // Sets folder as a side effect, which TearDown and the save into a missing folder depend on. The
  // process id keeps parallel runs apart, and repeated calls in one test share the folder.
  std::string scratch(const std::string& name) {
    const auto dir = std::filesystem::temp_directory_path() / ("zvr-fixture-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    folder = dir.string();
    return (dir / name).string();
  }
  // Runs after a failed ASSERT too. The error_code form keeps a failed removal from throwing, and
  // an empty folder means that the test never called scratch().
  void TearDown() override {
    std::error_code ec;
    if (!folder.empty()) std::filesystem::remove_all(folder, ec);
    keystone_test::TearDown();
  }
  static std::string slurp(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Two sub-fixtures of four channels: a 16 bit one, then value types 1 to 3 with defaults 10, 20
  // and 30, centred only for type 2. The manufacturer's non-ASCII letter exercises the text
  // encoding.
  static zvr_fixture sample() {
    zvr_fixture f;
    f.manufacturer = "Acme Lüx";
    f.id_code = 7;
    f.home_page = "http://example.invalid";
    f.short_name = "bar";
    f.name = "LED bar";
    f.weight = 3;
    f.power = 40;
    f.comment = "two pixels";
    f.matrix_width = 2;
    f.dmx_start = 10;
    for (int k = 0; k < 2; ++k) {
      zvr_subfixture s;
      s.name = wxString::Format("px%d", k);
      zvr_fixturechannel pre;
      pre.name = "pre";
      pre.is_16bit = true;
      pre.range_name = "dimmer";
      pre.end = 255;
      s.channels.push_back(pre);
      for (int t = 1; t <= 3; ++t) {
        zvr_fixturechannel c;
        c.name = "rgb";
        c.value_type = t;
        c.default_value = t * 10;
        c.centre = t == 2;
        s.channels.push_back(c);
      }
      f.subfixtures.push_back(s);
    }
    return f;
  }
  std::string folder;
};

// The struct comparison finds a value lost between save and load; the byte comparison finds a
// writer whose output differs once the fixture has been through a file.
TEST_F(FixtureFiles, RoundTripByteForByte) {
  const zvr_fixture f = sample();
  const std::string a = scratch("a.zvr_dmx_fixture"), b = scratch("b.zvr_dmx_fixture");
  ASSERT_TRUE(zvr_save_fixture_file(f, a));
  zvr_fixture read;
  ASSERT_TRUE(zvr_load_fixture_file(read, a));
  EXPECT_EQ(read, f);
  ASSERT_TRUE(zvr_save_fixture_file(read, b));
  EXPECT_EQ(slurp(a), slurp(b));
  EXPECT_EQ(slurp(a).rfind("<ZVR_DMX_Fixture Name=\"LED bar\" Manufacturer=", 0), 0u) << "no declaration, attributes in order";
  EXPECT_NE(slurp(a).find("Matrix_XSiyze=\"2\" Matrix_YSiyze=\"1\" Matrix_DMX_Start=\"10\""), std::string::npos);
}

// A second name of the old file keeps the old bytes: the save made a new file
// and renamed it over, so no moment shows a half-written one.
TEST_F(FixtureFiles, ASaveReplacesTheFileWhole) {
  zvr_fixture f = sample();
  const std::string file = scratch("whole.zvr_dmx_fixture"), old_name = scratch("old.zvr_dmx_fixture");
  ASSERT_TRUE(zvr_save_fixture_file(f, file));
  const std::string before = slurp(file);
  // A hard link gives the same data a second name. Writing into the file in place would change
  // what both names show, while a rename over one of them leaves the other with the old data.
  ASSERT_EQ(::link(file.c_str(), old_name.c_str()), 0);
  f.name = "renamed bar";
  ASSERT_TRUE(zvr_save_fixture_file(f, file));
  EXPECT_EQ(slurp(old_name), before);
  EXPECT_NE(slurp(file).find("renamed bar"), std::string::npos);
}

TEST_F(FixtureFiles, HandEditedFilesReadAsTheFormatSays) {
  zvr_fixture f;
  // An unknown element before the first sub-fixture is skipped, but later siblings count whatever
  // their tag: Stray becomes a nameless second sub-fixture, and Other a second channel called b.
  ASSERT_TRUE(zvr_parse_fixture_text(f,
                                     "<ZVR_DMX_Fixture Matrix_XSiyze='x3'><Ignored/><ZVR_DMX_SubFixture Name='a'>"
                                     "<ZVR_DMX_FixtureChannel Name='rgb' ValueType='1' Is16Bit='2'/><Other Name='b'/>"
                                     "</ZVR_DMX_SubFixture><Stray/></ZVR_DMX_Fixture>",
                                     "text"));
  EXPECT_EQ(f.matrix_width, 0) << "a number that is none reads 0";
  ASSERT_EQ(f.subfixtures.size(), 2u) << "what follows the first sub-fixture counts as one";
  EXPECT_EQ(f.subfixtures[1].name, "");
  ASSERT_EQ(f.subfixtures[0].channels.size(), 2u);
  EXPECT_TRUE(f.subfixtures[0].channels[0].is_16bit);
  EXPECT_EQ(f.subfixtures[0].channels[1].name, "b");
  // The value 2 reads as true and is written as 1, so a load and save normalises it. The steps
  // down lead through fixture and sub-fixture to the channel.
  TiXmlElement root("root");
  f.write_xml(root);
  EXPECT_STREQ(root.FirstChildElement()->FirstChildElement()->FirstChildElement()->Attribute("Is16Bit"), "1");

  zvr_fixture empty;
  ASSERT_TRUE(zvr_parse_fixture_text(empty, "<ZVR_DMX_Fixture/>", "text"));
  EXPECT_TRUE(empty.subfixtures.empty());
}

TEST_F(FixtureFiles, BrokenFilesAreReportedAndLoadNothing) {
  const zvr_fixture before = sample();
  const std::string broken = scratch("broken.zvr_dmx_fixture"), other = scratch("other.zvr_dmx_fixture");
  // Each stream is a temporary that closes at the end of its statement, so the text is in the file
  // before the load. The first file breaks off inside a tag; the second is well formed with the
  // wrong root.
  std::ofstream(broken) << "<ZVR_DMX_Fixture Name='x'";
  std::ofstream(other) << "<Something/>";
  for (const std::string& path : {broken, other, scratch("missing.zvr_dmx_fixture")}) {
    zvr_fixture f = before;
    log.clear();
    EXPECT_FALSE(zvr_load_fixture_file(f, path)) << path;
    EXPECT_EQ(f, before) << path;
    EXPECT_TRUE(log.contains("G001")) << path;
  }
  log.clear();
  EXPECT_FALSE(zvr_save_fixture_file(before, folder + "/no/such/folder/f.zvr_dmx_fixture"));
  EXPECT_TRUE(log.contains("G002"));
}

// A patch of a 2 x 1 grab: pixel 1 first in the output, pixel 0 behind it.
std::unique_ptr<TiXmlElement> patch_of(const std::string& section_inner, const std::string& attributes) {
  return zvr_parse_patch_text("<Zorvander_ARTNETPatch><Section " + attributes + ">" + section_inner +
                                  "</Section></Zorvander_ARTNETPatch>",
                              "text");
}

class ArtnetPatches : public keystone_test {};

TEST_F(ArtnetPatches, PatchTableFromTheFile) {
  const auto e = patch_of("<Pixel X='0' Y='0' InputOffset='0' OutputOffset='3'/>"
                          "<Pixel X='1' Y='0' InputOffset='4' OutputOffset='0'/>",
                          "SizeX='2' SizeY='1' InFormat='RGBA' OutFormat='RGB'");
  ASSERT_TRUE(e);
  zvr_artnet_patch p;
  ASSERT_TRUE(p.read(e.get(), 2, 1));
  // The size is the highest output offset plus one pixel: 3 + 3 = 6. Pixel 1 is read from input
  // byte 4 and lands at 0, so its blue comes before the red of pixel 0.
  EXPECT_EQ(p.output_size, 6);
  const uint8_t px[8] = {255, 0, 0, 255, 0, 0, 255, 255};
  std::vector<uint8_t> out;
  ASSERT_TRUE(p.apply(px, 8, out));
  EXPECT_EQ(out, (std::vector<uint8_t>{0, 0, 255, 255, 0, 0}));
}

TEST_F(ArtnetPatches, MisfitsAreReportedAndKeepTheTable) {
  struct {
    const char* attributes;
    const char* message;
  } cases[] = {
      {"SizeX='3' SizeY='1' InFormat='RGBA' OutFormat='RGB'",
       "patch_readfile:Pixel width must be 3 / Current grabber size is 2"},
      {"SizeX='2' SizeY='2' InFormat='RGBA' OutFormat='RGB'",
       "patch_readfile:Pixel height must be 2 / Current grabber size is 1"},
      {"SizeX='2' SizeY='1' InFormat='BGRA' OutFormat='RGB'", "patch_readfile:input format must be RGBA"},
      {"SizeX='2' SizeY='1' InFormat='RGBA' OutFormat='RGBX'", "patch_readfile:output format must be RGBW"},
  };
  for (const auto& c : cases) {
    zvr_artnet_patch p;
    // An entry put in beforehand exposes a refused read that has already emptied the table.
    p.pixels[0] = t_patch_pixel{};
    p.output_size = 3;
    log.clear();
    EXPECT_FALSE(p.read(patch_of("<Pixel X='0' Y='0' InputOffset='0' OutputOffset='0'/>", c.attributes).get(), 2, 1));
    EXPECT_TRUE(log.contains(c.message)) << c.message;
    EXPECT_EQ(p.pixels.size(), 1u) << "the table stays as it was";
  }
  zvr_artnet_patch p;
  log.clear();
  EXPECT_FALSE(p.read(zvr_parse_patch_text("<Zorvander_ARTNETPatch/>", "t").get(), 2, 1));
  EXPECT_TRUE(log.contains("patch_readfile:no section found"));
}

TEST_F(ArtnetPatches, PixelsMissingValuesDuplicatesAndOverflow) {
  const auto e = patch_of("<Pixel X='0' InputOffset='0' OutputOffset='0'/>"
                          "<Pixel X='1' Y='0' InputOffset='4' OutputOffset='0'/>"
                          "<Pixel X='1' Y='0' InputOffset='4' OutputOffset='4'/>",
                          "SizeX='2' SizeY='1' InFormat='RGBA' OutFormat='RGBW'");
  zvr_artnet_patch p;
  ASSERT_TRUE(p.read(e.get(), 2, 1));
  // A pixel without Y is logged and skipped, and the read still succeeds. The duplicate at X 1
  // replaces offset 0 with 4, and four RGBW bytes from there make the size 8.
  EXPECT_TRUE(log.contains("pixel 1missing y value"));
  ASSERT_EQ(p.pixels.size(), 1u);
  EXPECT_EQ(p.pixels.at(1).output_offset, 4) << "the later duplicate wins";
  EXPECT_EQ(p.output_size, 8);

  // Three bytes from offset 6 need bytes 6, 7 and 8, but the grab ends at 7. The read accepts this
  // entry; it is apply() that refuses it.
  const auto over = patch_of("<Pixel X='0' Y='0' InputOffset='6' OutputOffset='0'/>",
                             "SizeX='2' SizeY='1' InFormat='RGBA' OutFormat='RGB'");
  zvr_artnet_patch q;
  ASSERT_TRUE(q.read(over.get(), 2, 1));
  const uint8_t px[8] = {};
  std::vector<uint8_t> out;
  EXPECT_FALSE(q.apply(px, 8, out)) << "an input past the grab ends the patch";
}

// 256 universes of 512 channels make 131072 bytes. Offset 131069 plus 3 ends exactly there, 131070
// one byte beyond. A pixel left out does not fail the read: the other one remains, and the size is
// 3 + 3 = 6.
TEST_F(ArtnetPatches, OutputsPast256UniversesAreLeftOutWhenRead) {
  const struct {
    const char* offset;
    bool kept;
  } cases[] = {
      {"131069", true},       // the last three channels of universe 255
      {"131070", false},      // one channel past it
      {"2147483600", false},  // would make every frame's output 2 GB
      {"-3", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.offset);
    const auto e = patch_of(std::string("<Pixel X='0' Y='0' InputOffset='0' OutputOffset='3'/>"
                                        "<Pixel X='1' Y='0' InputOffset='4' OutputOffset='") +
                                c.offset + "'/>",
                            "SizeX='2' SizeY='1' InFormat='RGBA' OutFormat='RGB'");
    zvr_artnet_patch p;
    log.clear();
    ASSERT_TRUE(p.read(e.get(), 2, 1));
    EXPECT_EQ(p.pixels.size(), c.kept ? 2u : 1u);
    EXPECT_EQ(p.output_size, c.kept ? artnet_patch_max_output : 6);
    EXPECT_EQ(log.contains("G003"), !c.kept);
  }
}

TEST_F(ArtnetPatches, FilesThatDoNotParseAreReported) {
  EXPECT_FALSE(zvr_parse_patch_text("<Zorvander_ARTNETPatch>", "a"));
  EXPECT_TRUE(log.contains("G003"));
  // Otherwise the message from the first text would also satisfy the check on the second, which is
  // well formed but has the wrong root.
  log.clear();
  EXPECT_FALSE(zvr_parse_patch_text("<Other/>", "b"));
  EXPECT_TRUE(log.contains("G003"));
  EXPECT_FALSE(zvr_read_patch_file("/nonexistent/p.zvrartnetpatch"));
}

}  // namespace
}  // namespace zvr_ktest
