// The DMX grabber dialog: a layout in a few numbers makes the fixture, a
// fixture shows its layout, the preview marks one universe, and "Define
// Fixture" and "Set Patchfile" change the grabbers.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/modal_answers.h"
#include "keystone/dmx_grabber_dialog.h"
#include "keystone/grabber_artnet.h"
#include "keystone/grabber_dmx.h"
#include "keystone_fixture.h"

namespace zvr_ktest {
namespace {

class DmxLayout : public keystone_test {};

TEST_F(DmxLayout, LayoutMakesTheFixtureAndTheFixtureShowsItsLayout) {
  zvr_fixture f;
  // The numbers are width, height, start, channels before, channels after and grab type: 4 x 4
  // pixels give 16 sub-fixtures.
  zvr_build_fixture({4, 4, 0, 0, 0, 0}, f);
  ASSERT_EQ(f.subfixtures.size(), 16u);
  ASSERT_EQ(f.subfixtures[5].channels.size(), 3u);
  EXPECT_EQ(f.subfixtures[5].channels[2].name, "rgb");
  EXPECT_EQ(f.subfixtures[5].channels[2].value_type, 3);

  // 2 channels before, 4 for grab type 1 and 1 after make 7: "rgbw" takes indexes 2 to 5, so index
  // 5 holds its fourth value type and index 6 is "post".
  zvr_build_fixture({1, 1, 7, 2, 1, 1}, f);
  const auto& ch = f.subfixtures[0].channels;
  ASSERT_EQ(ch.size(), 7u);
  EXPECT_EQ(ch[0].name, "pre");
  EXPECT_EQ(ch[5].name, "rgbw");
  EXPECT_EQ(ch[5].value_type, 4);
  EXPECT_EQ(ch[6].name, "post");
  t_dmx_layout l;
  ASSERT_TRUE(zvr_layout_of_fixture(f, l));
  EXPECT_EQ(l.before, 2);
  EXPECT_EQ(l.after, 1);
  EXPECT_EQ(l.grab_type, 1);
  EXPECT_EQ(l.start, 7);

  zvr_build_fixture({1, 1, 0, 0, 0, 2}, f);
  ASSERT_TRUE(zvr_layout_of_fixture(f, l));
  EXPECT_EQ(l.grab_type, 2);
  EXPECT_EQ(f.subfixtures[0].channels[0].value_type, 5);
  zvr_fixture empty;
  EXPECT_FALSE(zvr_layout_of_fixture(empty, l));
}

TEST_F(DmxLayout, PreviewMarksOneUniverseAndWrapsAtItsEnd) {
  t_dmx_preview cells;
  // 16 pixels of 3 channels fill cells 0 to 47; cell 48 is the first free one and shows its own
  // number, counted from 1.
  ASSERT_TRUE(zvr_dmx_preview({4, 4, 0, 0, 0, 0}, cells));
  EXPECT_EQ(cells[0].text, "r");
  EXPECT_EQ(cells[47].text, "b");
  EXPECT_EQ(cells[47].background, (std::array<uint8_t, 3>{{128, 0, 0}}));
  EXPECT_FALSE(cells[48].marked);
  EXPECT_EQ(cells[48].text, "49");

  // 100 pixels of 1 + 4 + 1 channels exceed the 512 of a universe. The same cells are passed in
  // again, so the marks of the 4 x 4 layout have to go as well.
  EXPECT_FALSE(zvr_dmx_preview({10, 10, 0, 1, 1, 1}, cells)) << "600 channels";
  EXPECT_FALSE(cells[0].marked);

  // 12 of the 20 channels fit in cells 500 to 511 and 8 go on in cells 0 to 7. Each pixel is r, g,
  // b and one channel after, so cell 7 is the last pixel's after channel.
  ASSERT_TRUE(zvr_dmx_preview({5, 1, 500, 0, 1, 0}, cells));  // 20 channels from 500
  EXPECT_TRUE(cells[511].marked);
  EXPECT_TRUE(cells[7].marked) << "the last 8 marks wrap to the first row";
  EXPECT_EQ(cells[7].text, ">");
  EXPECT_FALSE(cells[8].marked);
}

class DmxGrabberDialog : public keystone_gl_test {
 protected:
  // Answers left in the queue would reach the next test's dialogs, so they are dropped here. The
  // error code keeps a failed removal from throwing out of the teardown.
  void TearDown() override {
    zvr_modal_answers::clear();
    std::error_code ec;
    if (!folder.empty()) std::filesystem::remove_all(folder, ec);
    keystone_gl_test::TearDown();
  }
  // The folder name depends only on the process id, so repeated calls put their files side by side
  // and one removal in TearDown() takes them all.
  std::string scratch(const std::string& name) {
    folder = (std::filesystem::temp_directory_path() / ("zvr-dmxdlg-" + std::to_string(getpid()))).string();
    std::filesystem::create_directories(folder);
    return folder + "/" + name;
  }
  std::string folder;
};

TEST_F(DmxGrabberDialog, DefineFixtureTakesTheLayoutOnOkOnly) {
  zvr_keystone2grabber_dmx g;
  {
    // The dialog works on g.fixture itself, so what build_fixture() writes outlives the dialog's
    // scope.
    zvr_dialogdmxgrabber dialog(nullptr, g.fixture);
    dialog.set_layout({4, 4, 0, 0, 0, 0});
    EXPECT_EQ(dialog.preview()[47].text, "b");
    dialog.build_fixture();
  }
  EXPECT_EQ(g.fixture.subfixtures.size(), 16u);

  // OK with the dialog filled from the fixture: the grab follows it.
  zvr_modal_answers::queue_result(wxID_OK);
  g.dmx_start_value = 3;
  ASSERT_TRUE(zvr_define_fixture(g));
  EXPECT_EQ(g.get_grab_size(), std::make_pair(4, 4));
  EXPECT_EQ(g.dmx_start_value, 0) << "the fixture's start shows and is taken";

  zvr_modal_answers::queue_result(wxID_CANCEL);
  // Emptied first, so that a fixture built in spite of Cancel would show.
  g.fixture.subfixtures.clear();
  EXPECT_FALSE(zvr_define_fixture(g));
  EXPECT_TRUE(g.fixture.subfixtures.empty());
}

TEST_F(DmxGrabberDialog, TooLargeLayoutIsWarnedAndFixtureFilesLoadAndSave) {
  zvr_keystone2grabber_dmx g;
  zvr_dialogdmxgrabber dialog(nullptr, g.fixture);
  // Warned in the dialog, logged once while it stays too large, never in a box.
  zvr_modal_answers::queue_result(wxID_OK);
  dialog.set_layout({10, 10, 0, 1, 1, 1});
  // 660 channels after 600: the layout changes but does not fit in between, so the second call
  // adds no log record.
  dialog.set_layout({11, 10, 0, 1, 1, 1});
  EXPECT_EQ(zvr_modal_answers::pending_results(), 1u) << "a box was shown";
  EXPECT_TRUE(dialog.warns_too_large());
  size_t warnings = 0;
  for (const auto& r : log.records()) warnings += r.text.find("G009") != std::string::npos;
  EXPECT_EQ(warnings, 1u);
  EXPECT_FALSE(dialog.preview()[0].marked);

  const std::string path = scratch("bar.zvr_dmx_fixture");
  dialog.set_layout({2, 1, 10, 1, 0, 0});
  EXPECT_FALSE(dialog.warns_too_large());
  ASSERT_TRUE(dialog.save_fixture(path));
  EXPECT_EQ(g.fixture.subfixtures.size(), 2u) << "saving builds the grabber's fixture first";
  // Moves the dialog away from the saved layout, so the values checked after loading must come
  // from the file.
  dialog.set_layout({1, 1, 0, 0, 0, 2});
  ASSERT_TRUE(dialog.load_fixture(path));
  EXPECT_EQ(dialog.layout().width, 2);
  EXPECT_EQ(dialog.layout().before, 1);
  EXPECT_EQ(dialog.layout().start, 10);
  log.clear();
  // The temporary stream closes at the end of this statement, so the cut-off text is on disk
  // before load_fixture() reads it.
  std::ofstream(scratch("broken.zvr_dmx_fixture")) << "<ZVR_DMX_Fixture";
  EXPECT_FALSE(dialog.load_fixture(scratch("broken.zvr_dmx_fixture")));
  EXPECT_TRUE(log.contains("G001"));
  EXPECT_EQ(g.fixture.subfixtures.size(), 2u);
}

TEST_F(DmxGrabberDialog, PatchFileReachesTheArtnetGrabber) {
  zvr_keystone2grabber_artnet g;
  ASSERT_TRUE(g.apply_settings({2, 1, 0, 0, 0}));
  const std::string good = scratch("p.zvrartnetpatch");
  std::ofstream(good) << "<Zorvander_ARTNETPatch><Section SizeX='2' SizeY='1' InFormat='RGBA' OutFormat='RGB'>"
                         "<Pixel X='0' Y='0' InputOffset='0' OutputOffset='0'/></Section></Zorvander_ARTNETPatch>";
  ASSERT_TRUE(zvr_set_patch_file(g, good));
  EXPECT_EQ(g.patch.pixels.size(), 1u);
  // This file is well-formed XML with a different root element, so it is refused for its content
  // and not for its syntax.
  std::ofstream(scratch("none.zvrartnetpatch")) << "<Other/>";
  EXPECT_FALSE(zvr_set_patch_file(g, scratch("none.zvrartnetpatch")));
  EXPECT_EQ(g.patch.pixels.size(), 1u) << "a file without a patch keeps the one the grabber has";
  EXPECT_TRUE(log.contains("G003"));
}

}  // namespace
}  // namespace zvr_ktest

#include "keystone/element_order.h"

namespace zvr_ktest {
namespace {

// The result lists old indexes in their new drawing order, the last one on top. With 1 and 3
// selected, "to top" picks out just those two and gives 0, 2, 4, 1, 3, while "up" moves the whole
// span 1 to 3, unselected 2 included, past element 4 and gives 0, 4, 1, 2, 3.
TEST(ElementOrder, ButtonsMoveTheSelectionAsOneSpan) {
  const std::vector<bool> one_and_three{false, true, false, true, false};
  using m = t_element_order_move;
  struct {
    std::vector<bool> selected;
    m move;
    std::vector<std::size_t> expected;
    const char* why;
  } cases[] = {
      {one_and_three, m::to_top, {0, 2, 4, 1, 3}, "++: on top"},
      {one_and_three, m::to_bottom, {1, 3, 0, 2, 4}, "--: beneath all"},
      {one_and_three, m::up, {0, 4, 1, 2, 3}, "+: the element after the span comes before it"},
      {one_and_three, m::down, {1, 2, 3, 0, 4}, "-: the element before the span goes behind it"},
      {{false, false, true}, m::up, {0, 1, 2}, "+ with the last selected changes nothing"},
      {{true, false, false}, m::down, {0, 1, 2}, "- with the first selected changes nothing"},
      {{true}, m::to_top, {0}, "a single element"},
      {{false, false}, m::up, {0, 1}, "nothing selected"},
  };
  for (const auto& c : cases) EXPECT_EQ(zvr_element_order(c.selected, c.move), c.expected) << c.why;
}

}  // namespace
}  // namespace zvr_ktest
