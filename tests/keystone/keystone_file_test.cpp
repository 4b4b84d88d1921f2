// The keystone file: a saved setup loads back the same, every kind in its
// saved place; files that cannot be used change nothing; the save replaces
// the file whole or not at all.
#include <tinyxml.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "keystone/bitmask.h"
#include "keystone/grabber_artnet.h"
#include "keystone/grabber_dmx.h"
#include "keystone/keystone_editor.h"
#include "keystone/keystone_element_list.h"
#include "keystone/keystone_file.h"
#include "keystone/led_scaler.h"
#include "keystone_editor_fixture.h"
#include "widgets/undo_group.h"

namespace {

namespace fs = std::filesystem;
using zvr_ktest::keystone_editor_gl_test;

// A file that cannot be opened gives an empty string here rather than an error, so a caller
// comparing two reads must first know that one of them has content. Binary mode keeps the
// comparison byte for byte.
std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The temporary stream is closed at the end of the statement, so the whole text is on disk before
// the next line loads it. An existing file is truncated, which lets the version loop reuse one
// path.
void write_file(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

// Widget ids differ from one process object to the next: numbered in order of appearance.
std::string ids_renumbered(const std::string& xml) {
  // With ids 70, 12, 70 in the text, the result holds #0, #1, #0. Two files therefore compare
  // equal only if their ids repeat in the same pattern, so a reference that names the wrong widget
  // still shows as a difference.
  std::string out;
  std::vector<std::string> seen;
  const std::regex id("id=\"([0-9]+)\"");
  auto begin = std::sregex_iterator(xml.begin(), xml.end(), id);
  std::size_t last = 0;
  for (auto it = begin; it != std::sregex_iterator(); ++it) {
    const std::string v = (*it)[1];
    std::size_t k = 0;
    while (k < seen.size() && seen[k] != v) ++k;
    // A new id goes to index k, the end of the list, so the number written below is the same
    // whether the id was found or just added.
    if (k == seen.size()) seen.push_back(v);
    // position() counts from the start of xml, not from the previous match, so subtracting last
    // gives the length of the untouched text between two ids.
    out += xml.substr(last, static_cast<std::size_t>(it->position()) - last) + "id=\"#" + std::to_string(k) + "\"";
    last = static_cast<std::size_t>(it->position() + it->length());
  }
  return out + xml.substr(last);
}

// Each test gets its own folder and an open 48 x 32 editor with a keystone file bound to it. The
// tests compare element lists by pointer where the same objects must survive, and by type where a
// load makes new ones.
class KeystoneFile : public keystone_editor_gl_test {
 protected:
  void SetUp() override {
    keystone_editor_gl_test::SetUp();
    // A skip in the base class only returns from the base's SetUp; without this check the editor
    // would be opened with no window behind it.
    if (IsSkipped()) return;
    // The process id keeps test processes running side by side out of each other's folder.
    folder = fs::temp_directory_path() / ("zvr-ksfile-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    open_editor(48, 32);
    file = std::make_unique<zvr_keystone_file>(*editor);
    editor->bitmask.set_size(48, 32);
  }
  void TearDown() override {
    // TearDown also runs after a skipped SetUp, so window and file may be null and folder empty.
    // The context is made current before anything that may hold GL objects is released.
    if (window) window->make_current();
    file.reset();  // before the editor it reads
    // The overload with an error code does not throw, so a folder that cannot be removed does not
    // stop the base's TearDown from running.
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    keystone_editor_gl_test::TearDown();
  }
  // Kinds interleaved, each changed from how it is made.
  void build_mixed_setup() {
    // With the starting element gone the list holds exactly the six added below, and the tests
    // rely on their places: 0 is the DMX grabber, 1 the warp, 3 the LED scaler and 4 the Art-Net
    // grabber.
    editor->remove_all_elements();  // the one it starts with
    auto dmx = std::make_shared<zvr_keystone2grabber_dmx>();
    dmx->transX = 0.3;
    list.add(dmx);
    auto warp = element(keystone_warp);
    pivot(*warp, 1, 1).transX = 0.61f;
    warp->transX = 0.5;
    list.add(warp);
    list.add(element(keystone_softedge_rising, {{-0.05f, -0.5f, 0.05f, 0.5f}}, {{0.0f, 0.0f, 1.0f, 1.0f}}, 0.1f, 2));
    t_led_scaler_geometry g;
    wxString why;
    t_led_scaler_values v;
    v.output_left = 100;
    ASSERT_TRUE(zvr_led_scaler_geometry(v, g, why));
    list.add(std::make_shared<zvr_keystone2element_LEDscaler>(g));
    list.add(std::make_shared<zvr_keystone2grabber_artnet>());
    list.add(element(keystone_warp_overlap_both));
    // One byte is set by hand so that the mask comparison after a load has a known change to find.
    editor->bitmask.pixels[4 * 100] = 17;
    // The animation set names pivots of the elements by their ids.
    editor->animation_controller.add_member(pivot(*warp, 0, 0));
    // The order matters: the round trip test expects the second member to be the pivot at column
    // 1, row 1 of the warp.
    editor->animation_controller.add_member(pivot(*warp, 1, 1));
  }
  // Keeps list order, so comparing two results checks the kinds and their places at once, but not
  // whether the elements are the same objects.
  std::vector<int32_t> types(const zvr_keystone_element_list& l) const {
    std::vector<int32_t> t;
    for (const auto& e : l.elements()) t.push_back(e->type);
    return t;
  }
  // Builds the document in memory without touching the disk, which gives a test valid text to
  // alter. The printer owns its buffer, and the returned string is a copy made before the printer
  // goes.
  std::string saved_xml(zvr_keystone2& e) {
    const auto doc = zvr_keystone_document(e);
    TiXmlPrinter printer;
    doc->Accept(&printer);
    return printer.CStr();
  }

  fs::path folder;
  std::unique_ptr<zvr_keystone_file> file;
};

// Saves, loads into a second editor in the same process, compares the parts, then saves again from
// the second editor. The final text comparison covers the saved values that have no check of their
// own.
TEST_F(KeystoneFile, SavedThenLoadedGivesTheSameXmlWithEveryKindInItsSavedPlace) {
  build_mixed_setup();
  const fs::path path = folder / "setup.zvrkeystone2";
  ASSERT_TRUE(file->save_file(wxFileName(path.string())));
  const std::string first = read_file(path);
  // rfind with start position 0 can match only at the very beginning, so this is a prefix test.
  EXPECT_EQ(first.rfind("<ZorvanderKeystone2File Version=\"3222\">", 0), 0u) << first.substr(0, 80);

  // Destruction runs in reverse, so the file goes before the editor it refers to, and the editor
  // before its list.
  zvr_keystone_element_list other_list;
  zvr_keystone2 other(other_list, t_keystone_editor_links());
  zvr_keystone_file other_file(other);
  ASSERT_TRUE(other_file.load_existing(path.string()));
  EXPECT_EQ(types(other_list), types(list));
  ASSERT_EQ(other_list.size(), 6u);
  EXPECT_NE(dynamic_cast<zvr_keystone2grabber_dmx*>(other_list.elements()[0].get()), nullptr);
  auto* led = dynamic_cast<zvr_keystone2element_LEDscaler*>(other_list.elements()[3].get());
  ASSERT_NE(led, nullptr) << "the LED scaler comes back as itself";
  const auto* was = dynamic_cast<zvr_keystone2element_LEDscaler*>(list.elements()[3].get());
  EXPECT_EQ(led->destination, was->destination);
  EXPECT_DOUBLE_EQ(led->led_width, was->led_width);
  EXPECT_EQ(led->led_texture_size(), std::make_pair(83, 83));
  EXPECT_NE(dynamic_cast<zvr_keystone2grabber_artnet*>(other_list.elements()[4].get()), nullptr);
  EXPECT_EQ(other.bitmask.pixels, editor->bitmask.pixels);
  ASSERT_EQ(other.animation_controller.members().size(), 2u) << "the animation set comes back";
  // Compares addresses: the member must be the pivot of the newly loaded warp, not the one of the
  // first editor, whose elements are still alive with their own ids.
  EXPECT_EQ(other.animation_controller.members()[1].get(), &pivot(*other_list.elements()[1], 1, 1));
  EXPECT_EQ(other_file.current_file.GetFullPath(), wxString(path.string()));

  const fs::path again = folder / "again.zvrkeystone2";
  ASSERT_TRUE(other_file.save_file(wxFileName(again.string())));
  EXPECT_EQ(ids_renumbered(read_file(again)), ids_renumbered(first));
  other_file.current_file.Clear();
  other.list.clear();
}

TEST_F(KeystoneFile, AFileThatCannotBeUsedIsReportedChangesNothingAndStoresNoUndoStep) {
  build_mixed_setup();
  // Puts the mixed setup into the history first, so the size taken below is the baseline that
  // every failed load has to leave alone.
  editor->store_full_undo_checkpoint(respect_lock);
  struct bad_file {
    std::string name;
    std::string content;  // empty name of content: no file at all
    bool exists;
    std::string code;
  };
  std::string nested, crowded;
  for (int i = 0; i < 100000; ++i) nested += "<Keystone2Element>";
  for (int i = 0; i < 100000; ++i) nested += "</Keystone2Element>";
  // The loop condition is <=, so this makes one element more than the limit, the smallest count
  // that must be refused.
  for (std::size_t i = 0; i <= max_keystone_file_elements; ++i) crowded += "<Keystone2Element iprecision=\"3\"/>";
  const std::vector<bad_file> cases = {
      {"missing.zvrkeystone2", "", false, "K040"},
      {"text.zvrkeystone2", "this is no XML at all", true, "K041"},
      {"truncated.zvrkeystone2", "<ZorvanderKeystone2File Version=\"3222\"><Keystone2Element iprecision=\"3\"", true, "K041"},
      {"empty.zvrkeystone2", "", true, "K041"},
      {"other.zvrkeystone2", "<zorvander_preload_file version=\"1\"/>", true, "K042"},
      // TinyXML would recurse once per level.
      {"nested.zvrkeystone2", "<ZorvanderKeystone2File>" + nested + "</ZorvanderKeystone2File>", true, "LS007"},
      {"crowded.zvrkeystone2", "<ZorvanderKeystone2File>" + crowded + "</ZorvanderKeystone2File>", true, "K048"},
  };
  // The vector holds shared owners and compares them by pointer, so a load that rebuilt equal
  // elements would still fail the check.
  const std::vector<std::shared_ptr<zvr_keystone2element>> before = list.elements();
  const std::vector<unsigned char> mask = editor->bitmask.pixels;
  const std::size_t history = editor->history.size();
  for (const bad_file& c : cases) {
    const fs::path path = folder / c.name;
    if (c.exists) write_file(path, c.content);
    // Cleared for each case, since several share a code and an earlier message would otherwise
    // satisfy a later check.
    log.clear();
    EXPECT_FALSE(file->load_existing(path.string())) << c.name;
    EXPECT_TRUE(log.contains(c.code)) << c.name;
    EXPECT_EQ(list.elements(), before) << c.name;
    EXPECT_EQ(editor->bitmask.pixels, mask) << c.name;
    EXPECT_EQ(editor->history.size(), history) << c.name;
    EXPECT_FALSE(file->current_file.FileExists()) << c.name << " must not become the file Save writes";
  }
}

TEST_F(KeystoneFile, VersionsUnknownKindsAndMissingPartsAreReadAsFarAsTheyGo) {
  build_mixed_setup();
  const std::string full = saved_xml(*editor);
  struct version_case {
    std::string version;
    bool warned;
  };
  // Only a number above 3222 warns. An equal one, a lower one and text that is no number all load
  // silently.
  for (const version_case& c : std::vector<version_case>{{"3300", true}, {"3222", false}, {"100", false}, {"abc", false}}) {
    std::string text = full;
    // The first 3222 in the text is the root's Version attribute, as the file begins with it. Four
    // characters are replaced by a version of any length.
    text.replace(text.find("3222"), 4, c.version);
    const fs::path path = folder / "version.zvrkeystone2";
    write_file(path, text);
    log.clear();
    ASSERT_TRUE(file->load_existing(path.string())) << c.version;
    EXPECT_EQ(log.contains("M013: Warning: keystone file was stored with a higher software version: " + c.version),
              c.warned)
        << c.version;
    // A load replaces the list. If it appended, the first round would already give twelve
    // elements.
    EXPECT_EQ(list.size(), 6u);
  }

  // A kind this program cannot make is skipped, the rest keep their order;
  // a file without a mask keeps the present one.
  const std::vector<unsigned char> mask = editor->bitmask.pixels;
  // Type 5 stands before type 0 in the file, so the expected order differs from numeric order and
  // a loader that sorted or grouped kinds would fail.
  const fs::path path = folder / "unknown.zvrkeystone2";
  write_file(path,
             "<ZorvanderKeystone2File Version=\"3222\"><Keystone2Element_OfAFutureKind/>"
             "<Keystone2Element type=\"5\"/><Keystone2Element type=\"0\"/></ZorvanderKeystone2File>");
  log.clear();
  ASSERT_TRUE(file->load_existing(path.string()));
  EXPECT_TRUE(log.contains("K044"));
  EXPECT_EQ(types(list), (std::vector<int32_t>{keystone_softedge_rising, keystone_warp}));
  EXPECT_EQ(editor->bitmask.pixels, mask);
}

TEST_F(KeystoneFile, ALoadIsOneUndoStepThatBringsThePreviousElementsBack) {
  build_mixed_setup();
  editor->store_full_undo_checkpoint(respect_lock);
  // Copies of the owners, so the comparison after the undo asks for the very same six objects and
  // not for rebuilt ones.
  const std::vector<std::shared_ptr<zvr_keystone2element>> before = list.elements();
  const fs::path path = folder / "two.zvrkeystone2";
  write_file(path,
             "<ZorvanderKeystone2File><Keystone2Element type=\"0\"/><Keystone2Element type=\"6\"/>"
             "</ZorvanderKeystone2File>");
  ASSERT_TRUE(file->load_existing(path.string()));
  EXPECT_EQ(types(list), (std::vector<int32_t>{keystone_warp, keystone_softedge_falling}));
  undo_last_group();
  EXPECT_EQ(list.elements(), before);
}

TEST_F(KeystoneFile, AFailedSaveLeavesThePreviousFileWholeAndNoPartialFile) {
  const fs::path path = folder / "kept.zvrkeystone2";
  ASSERT_TRUE(file->save_file(wxFileName(path.string())));
  const std::string previous = read_file(path);
  // Two failed reads would both be empty and compare equal at the end, so the first save must be
  // shown to have written something.
  ASSERT_FALSE(previous.empty());
  // The setup now differs from the one on disk, so a save that got through would change the file's
  // bytes.
  build_mixed_setup();
  editor->bitmask.mask_element.reset();  // the mask cannot be written
  log.clear();
  EXPECT_FALSE(file->save_file(wxFileName(path.string())));
  EXPECT_TRUE(log.contains("K043"));
  EXPECT_EQ(read_file(path), previous);
  // A folder that cannot take the file: reported too.
  editor->bitmask.reset();
  log.clear();
  // The parent folder does not exist and must not be created by the save: the count below includes
  // folders as well as files, so a new one would make it 2.
  EXPECT_FALSE(file->save_file(wxFileName((folder / "no-such-folder" / "x.zvrkeystone2").string())));
  EXPECT_TRUE(log.contains("K043"));
  std::size_t entries = 0;
  for (const auto& e : fs::directory_iterator(folder)) {
    (void)e;
    ++entries;
  }
  EXPECT_EQ(entries, 1u) << "only the kept file";
}

}  // namespace
