/*
 * Checks how one map line travels between XML and memory, first through the free functions and
 * then through a device. The early tests parse small elements, decode packed scripts and compare
 * the fields or text that come out. The fixture tests hand whole maps to a device and look in two
 * places, the entries in memory and the stored config element, which have to agree after applying
 * and removing. The file tests also save to disk and load again, including a save cut short and
 * input that does not parse.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <wx/base64.h>

#include "io/io_mapline.h"
#include "io_test_support.h"
#include "log_capture.h"
#include "test_environment.h"

using namespace zvr_iotest;

namespace {

// Gives the element as text, so that two maps can be compared as strings; the order of lines and
// attributes therefore counts.
std::string printed(const TiXmlElement& e) {
  TiXmlPrinter p;
  e.Accept(&p);
  return p.CStr();
}

// Returns a copy, since the document that owns the parsed root ends with this function. The text
// must hold a root element, because the pointer is dereferenced without a check.
TiXmlElement parse_element(const std::string& xml) {
  TiXmlDocument doc;
  doc.Parse(xml.c_str());
  return *doc.RootElement();
}

// Base64 of raw bytes, as the "script" attribute carries them.
wxString packed_bytes(const std::string& bytes) { return wxBase64Encode(bytes.data(), bytes.size()); }

// The densest LZF there is: one literal 'a', then back references of 264
// bytes in 3 bytes each (length 7 + 255 + 2, distance 1).
std::string densest_lzf(std::size_t references) {
  // A control byte below 0x20 starts a literal run of its value plus one, so 0x00 copies the
  // single byte that follows.
  std::string s = {'\x00', 'a'};
  // 0xE0 has 7 in its top three bits, which means a further length byte follows, here 0xFF. Its
  // low five bits and the last byte are the distance minus one, here 0. The brace list keeps that
  // closing zero byte, where a string literal would end at it.
  for (std::size_t i = 0; i < references; ++i) s += std::string{'\xE0', '\xFF', '\x00'};
  return s;
}

TEST(IoMapline, ElementsReadWithTheNewLineValuesWhereAttributesAreMissingOrUnreadable) {
  struct {
    const char* xml;
    int32_t keyA, keyB;
    const char* receiver;
    double delta, time;
    int32_t type;
    const char* why;
  } cases[] = {
      {R"(<iomapline keyA="5" keyB="7"/>)", 5, 7, "", 0, 0, 1, "only keys: pass value, empty receiver"},
      {R"(<iomapline/>)", -33, -33, "", 0, 0, 1, "nothing at all"},
      {R"(<iomapline type="2" delta="0.5" time="300" receiver="/zvr/render"/>)", -33, -33, "/zvr/render", 0,
       0, 2, "pass types lose delta and time"},
      {R"(<iomapline type="11" delta="0.5" time="300"/>)", -33, -33, "", 0, 0, 11, "so does type 11"},
      {R"(<iomapline type="3" delta="0.25" time="1000" keyA="x" keyB="12abc"/>)", -33, 12, "", 0.25, 1000, 3,
       "an unreadable key stays -33; trailing text is ignored as %d does"},
      {R"(<iomapline time="1e3" delta=" -0.5" type="6" keyB="99999999999"/>)", -33, -33, "", -0.5, 1000, 6,
       "exponents, leading blanks; a key past int32 is unreadable"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    t_eventmap line;
    // Stays empty even for unreadable attributes: they fall back to the value of a new line
    // without a message, unlike the refusals in the next test.
    wxString note;
    ASSERT_TRUE(read_mapline(parse_element(c.xml), line, note));
    EXPECT_TRUE(note.empty());
    EXPECT_EQ(line.keyA, c.keyA);
    EXPECT_EQ(line.keyB, c.keyB);
    EXPECT_EQ(line.receiver, c.receiver);
    EXPECT_DOUBLE_EQ(line.delta, c.delta);
    EXPECT_DOUBLE_EQ(line.time, c.time);
    EXPECT_EQ(line.type, c.type);
    EXPECT_TRUE(line.script.empty());
  }
}

TEST(IoMapline, LinesThatWouldHarmTheReceiverAreRefused) {
  // The types sit just outside 0 to 13 on both sides. The nan and inf cases use type 3 because a
  // pass type would drop delta and time, as the table above shows for 2 and 11.
  for (const char* xml : {R"(<iomapline type="-1"/>)", R"(<iomapline type="14"/>)",
                          R"(<iomapline type="3" delta="nan"/>)", R"(<iomapline type="3" time="inf"/>)"}) {
    SCOPED_TRACE(xml);
    t_eventmap line;
    wxString note;
    EXPECT_FALSE(read_mapline(parse_element(xml), line, note));
    EXPECT_FALSE(note.empty());
  }
}

TEST(IoMapline, ScriptsRoundTripThroughThePackedForm) {
  // Covers characters of several UTF-8 bytes, a long run that compresses well and a single
  // character that leaves nothing to compress.
  for (const wxString& script : {wxString("function on_trigger(v) { return v; }"), wxString::FromUTF8("ä € ✓"),
                                wxString(5000, 'a'), wxString("x")}) {
    SCOPED_TRACE(script.Left(40).utf8_str().data());
    t_eventmap line;
    line.keyA = 1;
    line.keyB = 2;
    line.script = script;
    TiXmlElement parent("config0");
    // The written element hangs in parent, so parent has to live until the line has been read
    // back.
    const TiXmlElement* written = write_mapline(line, parent);
    t_eventmap back;
    wxString note;
    ASSERT_TRUE(read_mapline(*written, back, note));
    EXPECT_EQ(back.script, script);
  }
}

TEST(IoMapline, PackedScriptsThatDoNotUnpackGiveNoScriptWithinBoundedMemory) {
  // In the second case 0x00 copies 'a', then 'b' (0x62) acts as a control byte: length 3 + 2,
  // distance 2 * 256 + 255 + 1 = 768, with one byte written so far. The last case would give 1 +
  // 70000 * 264 = 18480001 bytes, above 16777216. Explicit lengths keep the zero bytes inside the
  // literals.
  struct {
    wxString packed;
    const char* expected;
    const char* why;
  } cases[] = {
      {"not base64!", "", "outside the alphabet"},
      {packed_bytes(std::string("\x00" "ab\xFF\xFF\xFF", 6)), "", "a reference before the start"},
      {packed_bytes(std::string("\x00" "a" "\x00" "b", 4)), "ab", "text without NUL ends with the data"},
      {packed_bytes(densest_lzf(70000)), "", "past the 16 MiB ceiling"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(decode_script_text(c.packed), c.expected);
  }
  // Here 302 packed bytes become 26401 characters, so a limit derived from the packed size has to
  // allow at least this ratio.
  EXPECT_EQ(decode_script_text(packed_bytes(densest_lzf(100))), wxString(1 + 100 * 264, 'a'))
      << "the densest real data still unpacks";
}

TEST(IoMapline, ActionNamesAreTheDialogsTexts) {
  EXPECT_EQ(io_action_name(0), "do nothing");
  EXPECT_EQ(io_action_name(3), "go to");
  EXPECT_EQ(io_action_name(11), "pass double precision(eg. DMX 16 Bit)");
  EXPECT_EQ(io_action_name(13), "trigger a button on release");
  // Numbers just outside 0 to 13 give an empty text, the same bounds that read_mapline holds for
  // type.
  EXPECT_EQ(io_action_name(14), "");
  EXPECT_EQ(io_action_name(-1), "");
}

class IoMapStorage : public io_fixture {
 protected:
  std::string current_lines(probe_device& d) {
    std::string out;
    // Held in a local for the whole walk, because e points into it.
    const auto map = d.get_config_element();
    for (const TiXmlElement* e = map->FirstChildElement("iomapline"); e; e = e->NextSiblingElement("iomapline"))
      out += printed(*e);
    return out;
  }
  // The name is appended as it stands, with no separator added between directory and file.
  std::string temp_file(const char* name) { return zvr_test::scratch_directory() + name; }
};

// Lines one and four share keys and receiver, so the first goes and the fourth stays at its own
// later place. That leaves Opacity at index 0 and the type 6 line at index 1.
TEST_F(IoMapStorage, ApplyKeepsTheLastOfLinesWithTheSameKeysAndReceiver) {
  device->apply_maplines(*map_of({{1, 7, "/zvr/render/opacity", 1},
                                  {1, 7, "/zvr/render/Opacity", 3, 0.5, 100},
                                  {1, 8, "/zvr/render/opacity", 1},
                                  {1, 7, "/zvr/render/opacity", 6, 0.1, 10}}));
  const t_iokey_entry* entry = device->find_entry(1, 7);
  ASSERT_NE(entry, nullptr);
  ASSERT_EQ(entry->maplines.size(), 2u) << "case counts in the receiver";
  EXPECT_EQ(entry->maplines[0].receiver, "/zvr/render/Opacity");
  EXPECT_EQ(entry->maplines[1].type, 6) << "the later of the repeated pair";
  EXPECT_EQ(device->find_entry(1, 8)->maplines.size(), 1u);
  // The stored map is the de-duplicated one.
  probe_device* again = make_device("again", io_tag_midi);
  // Storing and loading run as separate steps on a second device, so the count of 2 comes from the
  // stored element and not from the first device's memory.
  again->store_config_element(*device->get_config_element());
  again->load_maplines(*again->get_config_element());
  EXPECT_EQ(again->find_entry(1, 7)->maplines.size(), 2u);
}

TEST_F(IoMapStorage, RefusedLinesAreNotedAndTheRestLoad) {
  zvr_test::log_capture log;
  // Three outcomes in one map: a bad type loses the whole line, a bad script loses just the
  // script, and the last line loads although the ones before it had trouble.
  const TiXmlElement map = parse_element(
      R"(<config0><iomapline keyA="1" keyB="2" receiver="/zvr/render/opacity" type="-1"/>)"
      R"(<iomapline keyA="1" keyB="3" receiver="/zvr/render/speed" type="1" script="@@"/>)"
      R"(<iomapline keyA="1" keyB="4" receiver="/zvr/render/level" type="3"/></config0>)");
  device->load_maplines(map);
  EXPECT_FALSE(device->has_maplines(1, 2));
  // An assertion that stops the test, since the next statement dereferences the entry and takes
  // its first line.
  ASSERT_TRUE(device->has_maplines(1, 3)) << "a bad script leaves the line without one";
  EXPECT_TRUE(device->find_entry(1, 3)->maplines[0].script.empty());
  EXPECT_TRUE(device->has_maplines(1, 4));
  EXPECT_TRUE(log.contains("IO030: Map line 1/2 /zvr/render/opacity refused: type -1 is not an action"));
  EXPECT_TRUE(log.contains("IO030: Map line 1/3 /zvr/render/speed refused: its script does not unpack"));
}

// What config.xml keeps is what the map holds: a refused line is left out
// (noted once), and a refused repeat does not push out the good line before it.
TEST_F(IoMapStorage, ApplyStoresOnlyTheLinesTheLoadTook) {
  zvr_test::log_capture log;
  const TiXmlElement map = parse_element(
      R"(<config0><iomapline keyA="1" keyB="2" receiver="/zvr/render/opacity" type="99"/>)"
      R"(<iomapline keyA="1" keyB="4" receiver="/zvr/render/level" type="3"/>)"
      R"(<iomapline keyA="1" keyB="4" receiver="/zvr/render/level" type="3" delta="nan"/></config0>)");
  // The third line repeats the keys and receiver of the second. Refusal has to come before the
  // rule that the last repeat wins, or the nan line would replace the good one and then be lost
  // itself.
  device->apply_maplines(map);
  EXPECT_FALSE(device->has_maplines(1, 2));
  ASSERT_TRUE(device->has_maplines(1, 4));
  const std::string stored = current_lines(*device);
  EXPECT_EQ(stored.find(R"(keyB="2")"), std::string::npos) << stored;
  EXPECT_NE(stored.find(R"(keyB="4")"), std::string::npos) << stored;
  EXPECT_EQ(stored.find("nan"), std::string::npos) << stored;
  // Adds 1 for each log record with the text, so a line reported by both a storing and a loading
  // pass would show up as 2.
  int notes = 0;
  for (const zvr_test::log_record& r : log.records())
    notes += r.text.find("IO030: Map line 1/2 /zvr/render/opacity refused") != std::string::npos;
  EXPECT_EQ(notes, 1);
}

TEST_F(IoMapStorage, AMapSavedAndLoadedGivesTheSameLines) {
  // A copy of the map, so that the scripted line can be appended to it below.
  TiXmlElement map = *map_of({{0, 97, "/zvr/render/opacity", 3, 0.5, 1000}, {2, 341, "/zvr/render/go", 12}});
  {
    t_eventmap scripted;
    scripted.keyA = 0;
    scripted.keyB = 98;
    scripted.receiver = "[no receiver]";
    scripted.script = "function on_always() {}";
    scripted.delta = 0.1;
    // More digits than the file keeps: the text form has six significant digits, 123.457.
    scripted.time = 123.456789;
    scripted.type = 8;
    write_mapline(scripted, map);
  }
  device->apply_maplines(map);
  // Taken after applying, so it already holds the rounded text, and the comparison with the
  // reloaded map is text against text.
  const std::string before = current_lines(*device);
  const std::string path = temp_file("probe.probemappings");
  ASSERT_TRUE(device->save_file(wxFileName(path)));
  {
    std::ifstream in(path);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\" ?>"), std::string::npos);
    EXPECT_NE(text.find("<config0>"), std::string::npos);
    EXPECT_NE(text.find(R"(delta="0.1" time="123.457" type="8")"), std::string::npos) << text;
  }
  probe_device* other = make_device("other", io_tag_midi);
  ASSERT_TRUE(other->load_file(wxFileName(path)));
  EXPECT_EQ(current_lines(*other), before);
  ASSERT_TRUE(other->has_maplines(0, 98));
  EXPECT_EQ(other->find_entry(0, 98)->maplines[0].script, "function on_always() {}");
}

// A save that cannot finish (here the file-size limit stands for a full
// disk) leaves the previous mappings file whole, and no partial file.
TEST_F(IoMapStorage, ASaveThatCannotFinishLeavesThePreviousFileWhole) {
  const std::string folder = temp_file("whole_saves");
  // A folder of its own, so that the listing at the end sees nothing but what these saves left.
  std::filesystem::create_directories(folder);
  const std::string path = folder + "/kept.probemappings";
  device->apply_maplines(*map_of({{0, 97, "/zvr/render/opacity", 3}}));
  ASSERT_TRUE(device->save_file(wxFileName(path)));
  const auto read = [&] {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  const std::string before = read();

  TiXmlElement big("config0");
  // The 19 characters of the receiver alone come to 7600 bytes over 400 lines, so the new file
  // outgrows the limit of the one-line file plus 4096.
  for (int32_t i = 0; i < 400; ++i) {
    t_eventmap line;
    line.keyA = 1;
    line.keyB = i;
    line.receiver = "/zvr/render/opacity";
    line.type = 3;
    write_mapline(line, big);
  }
  // Applied before the limit is lowered, so that save_file is the step that runs into it.
  device->apply_maplines(big);
  struct sigaction ignore {}, previous_action {};
  // Writing past the file-size limit raises SIGXFSZ, which ends the process by default. With the
  // signal ignored the write fails with an error instead, and save_file can report it.
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGXFSZ, &ignore, &previous_action);
  rlimit previous {};
  ::getrlimit(RLIMIT_FSIZE, &previous);
  rlimit limited = previous;
  // Lowers the soft limit and leaves the hard one, so the old value can be set again without
  // privileges.
  limited.rlim_cur = static_cast<rlim_t>(before.size() + 4096);
  ::setrlimit(RLIMIT_FSIZE, &limited);
  // The result is kept and checked further down, because the limit holds for the whole process and
  // would also hit the test's own output. The limit is restored before the signal action.
  const bool saved = device->save_file(wxFileName(path));
  ::setrlimit(RLIMIT_FSIZE, &previous);
  ::sigaction(SIGXFSZ, &previous_action, nullptr);

  EXPECT_FALSE(saved);
  EXPECT_EQ(read(), before) << "the previous file was cut";
  for (const auto& e : std::filesystem::directory_iterator(folder))
    EXPECT_EQ(e.path().filename(), "kept.probemappings") << "left behind: " << e.path();
}

TEST_F(IoMapStorage, FilesWithAnotherRootLoadAndUnreadableOnesChangeNothing) {
  const std::string path = temp_file("other_root.probemappings");
  // The temporary stream closes at the end of the statement, so the text is on disk before
  // load_file opens it.
  std::ofstream(path) << R"(<whatever><iomapline keyA="4" keyB="5" receiver="/zvr/render/level"/></whatever>)";
  ASSERT_TRUE(device->load_file(wxFileName(path)));
  EXPECT_TRUE(device->has_maplines(4, 5));
  const std::string before = printed(*device->get_config_element());
  // An element cut off in the middle, a declaration without a root, and an empty file.
  for (const char* text : {"<config0><iomapline", "<?xml version=\"1.0\"?>", ""}) {
    SCOPED_TRACE(text);
    cfg->set_int("/stability/", "lasterrcount", 0);
    const std::string bad = temp_file("bad.probemappings");
    std::ofstream(bad) << text;
    // Created anew in each round, so the message has to come from this load and not from an
    // earlier one.
    zvr_test::log_capture log;
    EXPECT_FALSE(device->load_file(wxFileName(bad)));
    EXPECT_TRUE(log.contains("IO011: Could not open mappings - file, possibly malformed xml"));
    // Both the stored map and, below, the entry in memory must survive, so a failed load may not
    // clear anything before the file has parsed.
    EXPECT_EQ(printed(*device->get_config_element()), before);
    EXPECT_EQ(device->find_entry(4, 5)->maplines.size(), 1u);
  }
  EXPECT_FALSE(device->load_file(wxFileName(temp_file("missing.probemappings"))));
}

TEST_F(IoMapStorage, TheCurrentMapLivesInTheNumberedSection) {
  EXPECT_EQ(device->get_config_path(), "/probemappings/config0/");
  // The path follows this setting at the next call, with no reload of the device in between.
  cfg->set_int("/probemappings/", "currentconfig", 2);
  EXPECT_EQ(device->get_config_path(), "/probemappings/config2/");
  device->apply_maplines(*map_of({{1, 1, "/zvr/render/opacity", 1}}));
  // The std::string on the right makes this compare the characters; two plain char pointers would
  // be compared by address.
  EXPECT_EQ(cfg->get_section_copy("/probemappings/config2/")->FirstChildElement("iomapline")->Attribute("keyA"),
            std::string("1"));
  cfg->set_int("/probemappings/", "currentconfig", 0);
}

TEST_F(IoMapStorage, RemoveDropsOnePairFromMemoryAndStore) {
  // The two other lines each share one key with 1/1, in the same position, so a removal that
  // matched on a single key would take one of them too.
  device->apply_maplines(*map_of({{1, 1, "/zvr/render/opacity", 1}, {1, 2, "/zvr/render/speed", 1},
                                  {2, 1, "/zvr/render/level", 1}}));
  device->remove_maplines(1, 1);
  EXPECT_TRUE(device->find_entry(1, 1)->maplines.empty()) << "the entry stays, without lines";
  EXPECT_EQ(device->find_entry(1, 2)->maplines.size(), 1u);
  EXPECT_EQ(device->find_entry(2, 1)->maplines.size(), 1u);
  const std::string stored = printed(*device->get_config_element());
  EXPECT_EQ(stored.find("/zvr/render/opacity"), std::string::npos);
}

TEST_F(IoMapStorage, PresetsOfAMissingFolderAreNone) {
  EXPECT_TRUE(device->list_presets().empty());
  EXPECT_EQ(device->default_map_name(), "probemap");
}

}  // namespace
