// Grabbers read back their area of the composed output and send it on: the
// colour matrix's damping, the Art-Net bytes by output type and patch, the
// DMX channels through a fixture layout, and their keystone-file elements.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <memory>
#include <regex>
#include <vector>

#include <tinyxml.h>

#include "gl/render_output.h"
#include "core/process_state.h"
#include "io/io_dmx.h"
#include "keystone/colour_matrix.h"
#include "keystone/grabber_artnet.h"
#include "keystone/grabber_dmx.h"
#include "keystone_fixture.h"
#include "media/globalmediacache.h"

namespace zvr_ktest {
namespace {

// The XML text with the widget ids left out: each widget of the process has its own.
std::string printed(const TiXmlNode& node) {
  TiXmlPrinter printer;
  node.Accept(&printer);
  // Only the id's digits are cut out, so a difference in another attribute still makes two texts
  // unequal.
  return std::regex_replace(std::string(printer.CStr()), std::regex("InnerWidget id=\"[0-9]+\""), "InnerWidget");
}

class ColourMatrix : public keystone_test {
 protected:
  void SetUp() override {
    keystone_test::SetUp();
    set_frame_time(1000.0);
  }
  // Runs one frame of the matrix. The clock moves before apply(), because the damping depends on
  // the time since the last frame. write_bytes() gets a bare pointer, so out is first sized like
  // the input, which has to hold 4 bytes for each pixel given to resize_state().
  void step(zvr_colormatrix_control& m, const std::vector<uint8_t>& in, std::vector<uint8_t>& out, int ms = 40) {
    set_frame_time(frame_time.load() + ms);
    m.apply(in.data());
    out.assign(in.size(), 0);
    m.write_bytes(out.data());
  }
};

TEST_F(ColourMatrix, DefaultCurvesPassBytesThroughOnceSettled) {
  zvr_colormatrix_control m;
  // 10 ms for the whole range is less than the 40 ms of one step, so a single step reaches the
  // target.
  m.damp_up.value = 10;
  // 64 pixels of 4 bytes are 256 bytes, one for each possible value.
  m.resize_state(64, 1);
  std::vector<uint8_t> in(256), out;
  for (int v = 0; v < 256; ++v) in[static_cast<std::size_t>(v)] = static_cast<uint8_t>(v);
  step(m, in, out);
  EXPECT_EQ(out, in);
}

TEST_F(ColourMatrix, LevelsRiseAndFallAtTheDampSpeeds) {
  zvr_colormatrix_control m;
  m.resize_state(1, 1);
  std::vector<uint8_t> out;
  const std::vector<uint8_t> white{255, 255, 255, 255}, black{0, 0, 0, 0};
  step(m, white, out);
  EXPECT_NEAR(m.levels()[0], 0.04, 1e-9) << "1000 ms for the whole range, 40 ms a frame";
  EXPECT_NEAR(m.levels()[3], 0.04, 1e-9) << "alpha is damped too";
  // Together with the first step this is 25 x 0.04 = 1.0, a little more than the target of 255 /
  // 256, so the level has to stop at the target and not run past it.
  for (int i = 0; i < 24; ++i) step(m, white, out);
  EXPECT_NEAR(m.levels()[0], 255.0 / 256.0, 1e-9) << "at the target after 25 frames";
  step(m, white, out, 0);
  EXPECT_NEAR(m.levels()[0], 255.0 / 256.0, 1e-9) << "no time, no change";
  // Falling has its own speed: 40 ms of 400 ms is a tenth of the range.
  m.damp_down.value = 400;
  step(m, black, out);
  EXPECT_NEAR(m.levels()[0], 255.0 / 256.0 - 0.1, 1e-9);
}

TEST_F(ColourMatrix, BrightnessGainClampsAtFullAndLoadsMissingDampAsMinimum) {
  zvr_colormatrix_control m;
  m.damp_up.value = 10;
  // A curve held at 1.0 doubles the colours: 100 becomes 200, and 200 would become 400 and stops
  // at 255.
  m.curves[0]->set_points({{0.0, 1.0}, {0.5, 1.0}, {0.95, 1.0}}, 0);
  m.child_changed(0, 0, 0, 47);
  m.resize_state(1, 1);
  std::vector<uint8_t> out;
  step(m, {200, 100, 0, 200}, out);
  EXPECT_EQ(out, (std::vector<uint8_t>{255, 200, 0, 200})) << "200 x 2 clamps to 255, alpha keeps its byte";

  TiXmlElement root("root");
  m.save_xml(&root);
  TiXmlElement* saved = root.FirstChildElement("ColorMatrixControl");
  ASSERT_NE(saved, nullptr);
  // Stands for a keystone file that lacks this value.
  saved->RemoveAttribute("damp_down");
  zvr_colormatrix_control loaded;
  loaded.load_xml(saved, 0);
  EXPECT_EQ(loaded.damp_up.value, 10);
  EXPECT_EQ(loaded.damp_down.value, 10) << "a missing value clamps up to the minimum";
  loaded.damp_up.value = 10;
  loaded.resize_state(1, 1);
  // With the default curves the first byte would stay 200, so 255 can only come from the saved
  // curve.
  step(loaded, {200, 100, 0, 200}, out);
  EXPECT_EQ(out[0], 255) << "the loaded curve is in use";
}

// A 320 x 240 output, left half red and right half blue, as the renderer's composite.
class GrabberOutput : public keystone_gl_test {
 protected:
  void SetUp() override {
    keystone_gl_test::SetUp();
    // Without a window there is no GL context for the textures below; TearDown() makes the same
    // check before it clears the pool.
    if (!window) return;
    zvr_globalmediacache::clear_texture_pool();  // names of an earlier test's context
    std::vector<uint8_t> px(320 * 240 * 4);
    for (int y = 0; y < 240; ++y)
      for (int x = 0; x < 320; ++x) {
        uint8_t* p = &px[static_cast<std::size_t>(y * 320 + x) * 4];
        p[0] = x < 160 ? 255 : 0;
        p[2] = x < 160 ? 0 : 255;
        p[3] = 255;
      }
    output.output_texture = make_texture(320, 240, px, GL_LINEAR);
    // The address of a member is handed out here, so TearDown() has to take it back before the
    // fixture is destroyed.
    zvr_set_render_output(&output);
    (**settings).set_bool("/io/dmx/artnet/", "open_artnet", false);
    (**settings).set_bool("/io/dmx/", "connectonstart", false);
    // Created after the two settings are written, so that the device starts with Art-Net closed.
    device = std::make_unique<zvr_iodmx>();
    zvr_set_iodmx_instance(device.get());
    set_frame_time(1000.0);
  }
  void TearDown() override {
    // The global pointer is cleared before the device it points to is destroyed, and the texture
    // pool is emptied while the base class still keeps the context.
    zvr_set_iodmx_instance(nullptr);
    device.reset();
    zvr_set_render_output(nullptr);
    if (window) zvr_globalmediacache::clear_texture_pool();
    keystone_gl_test::TearDown();
  }
  // The grabber's area: left, bottom, right, top in output coordinates.
  static void place(zvr_keystone2grabber& g, float l, float b, float r, float t) {
    // Pivots are stored relative to the centre. For the area 0, 0, 0.5, 1 the centre is (0.25,
    // 0.5), pivot 1 at the top left is (-0.25, 0.5) and pivot 2 at the bottom right is (0.25,
    // -0.5). A left edge greater than the right one is allowed and mirrors the grab.
    g.transX = (l + r) / 2;
    g.transY = (b + t) / 2;
    g.base.pivots[1]->transX = l - g.transX;
    g.base.pivots[1]->transY = t - g.transY;
    g.base.pivots[2]->transX = r - g.transX;
    g.base.pivots[2]->transY = b - g.transY;
    // Only two opposite corners are set above; this call brings pivots 0 and 3 into line with
    // them.
    g.square_area();
  }
  // The 40 ms step lets a damp_up of 10 settle within one frame, which is why the tests can expect
  // full levels right after it.
  void frame(zvr_keystone2grabber& g) {
    set_frame_time(frame_time.load() + 40);
    g.before_draw_and_render();
    zvr_globalmediacache::recycle_textures(1);
  }
  t_render_output output;
  std::unique_ptr<zvr_iodmx> device;
};

TEST_F(GrabberOutput, ReadBackGivesRgbaOrRgbBottomRowFirst) {
  zvr_keystone2grabber_dmx g;
  // The nines show that a refused read leaves the caller's buffer as it was.
  std::vector<uint8_t> untouched(8, 9);
  EXPECT_FALSE(g.read_grabbed_pixels(untouched.data())) << "nothing before the first grab";
  EXPECT_EQ(untouched, std::vector<uint8_t>(8, 9));
  place(g, 0.0f, 0.0f, 1.0f, 1.0f);
  g.set_grab_size(2, 1);
  frame(g);
  std::vector<uint8_t> px(8);
  ASSERT_TRUE(g.read_grabbed_pixels(px.data()));
  EXPECT_EQ(px, (std::vector<uint8_t>{255, 0, 0, 255, 0, 0, 255, 255}));
  place(g, 1.0f, 0.0f, 0.0f, 1.0f);  // pivot 1 right of pivot 2: mirrored
  frame(g);
  ASSERT_TRUE(g.read_grabbed_pixels(px.data()));
  EXPECT_EQ(px, (std::vector<uint8_t>{0, 0, 255, 255, 255, 0, 0, 255}));
  // This changes only how the last grab is read, so no new frame is needed. Two pixels now take 6
  // bytes, and the last two of the buffer are not compared.
  g.grabber.rgba = false;
  ASSERT_TRUE(g.read_grabbed_pixels(px.data()));
  EXPECT_EQ(std::vector<uint8_t>(px.begin(), px.begin() + 6), (std::vector<uint8_t>{0, 0, 255, 255, 0, 0}));
  EXPECT_EQ(g.base.pivots[0]->transX, g.base.pivots[1]->transX) << "pivot 0 follows the corners";
  EXPECT_EQ(g.base.pivots[3]->transY, g.base.pivots[1]->transY);
}

TEST_F(GrabberOutput, ArtnetGrabberQueuesBytesByOutputTypeAndPatch) {
  zvr_keystone2grabber_artnet g;
  g.colour_matrix.damp_up.value = 10;
  place(g, 0.0f, 0.0f, 1.0f, 1.0f);
  ASSERT_TRUE(g.apply_settings({2, 1, 3, 10, 0}));
  EXPECT_EQ(g.element_name, "Art-Net Grabber / 2x1, RGB, Universe 3, Offset 10");
  frame(g);
  EXPECT_EQ(g.last_output(), (std::vector<uint8_t>{255, 0, 0, 0, 0, 255}));
  // Output type 1 sends four bytes per pixel, the fourth being 0 here. last_output() changes only
  // with the next frame.
  g.output_type = 1;
  frame(g);
  EXPECT_EQ(g.last_output(), (std::vector<uint8_t>{255, 0, 0, 0, 0, 0, 255, 0}));

  // Input offsets count bytes of the RGBA grab, so 4 is the blue right pixel, which goes to output
  // 0, and the red one goes to output 6. Bytes 3 to 5 have no entry and stay 0; the output ends at
  // 6 + 3 = 9 bytes.
  g.set_patch(zvr_parse_patch_text("<Zorvander_ARTNETPatch><Section SizeX='2' SizeY='1' InFormat='RGBA' "
                                   "OutFormat='RGB'><Pixel X='1' Y='0' InputOffset='4' OutputOffset='0'/>"
                                   "<Pixel X='0' Y='0' InputOffset='0' OutputOffset='6'/></Section>"
                                   "</Zorvander_ARTNETPatch>",
                                   "t"));
  ASSERT_FALSE(g.patch.empty());
  frame(g);
  EXPECT_EQ(g.last_output(), (std::vector<uint8_t>{0, 0, 255, 0, 0, 0, 255, 0, 0}));
  // The 2 x 1 grab has bytes 0 to 7, so 8 is the first offset outside it. The frame that meets it
  // drops the table, and the one after that sends by output type again.
  g.patch.pixels[1].input_offset = 8;  // past the grab
  frame(g);
  EXPECT_TRUE(g.patch.empty()) << "a bad entry drops the table";
  frame(g);
  EXPECT_EQ(g.last_output().size(), 8u) << "and the output type applies again";

  log.clear();
  // 255 is the highest universe accepted, as the next test shows; a refused call leaves the
  // earlier settings in place.
  EXPECT_FALSE(g.apply_settings({2, 1, 256, 0, 0}));
  EXPECT_TRUE(log.contains("G004"));
  EXPECT_EQ(g.universe_start, 3) << "a universe the output cannot carry is refused, not wrapped";
}

TEST_F(GrabberOutput, ArtnetOutputStopsAtTheLastUniverse) {
  zvr_keystone2grabber_artnet g;
  g.colour_matrix.damp_up.value = 10;
  place(g, 0.0f, 0.0f, 1.0f, 1.0f);
  ASSERT_TRUE(g.apply_settings({200, 2, 255, 10, 0}));  // 1200 bytes from channel 10 of universe 255
  frame(g);
  // 512 - 10 = 502 bytes fit behind the offset, and the rest of the 1200 would need a universe
  // after 255.
  EXPECT_EQ(g.last_output().size(), 502u);
  EXPECT_TRUE(log.contains("G005"));
}

TEST_F(GrabberOutput, DmxGrabberWritesItsLayoutIntoUniverseZero) {
  zvr_keystone2grabber_dmx g;
  g.colour_matrix.damp_up.value = 10;
  place(g, 0.0f, 0.0f, 0.5f, 1.0f);
  zvr_subfixture s;
  for (const auto& [name, type] : std::vector<std::pair<const char*, int>>{{"pre", 0}, {"rgb", 1}, {"rgb", 2}, {"rgb", 3}, {"post", 0}}) {
    zvr_fixturechannel c;
    c.name = name;
    c.value_type = type;
    s.channels.push_back(c);
  }
  // Each sub-fixture has 5 channels, so the second starts at channel 5 and its red is channel 6,
  // the one checked below.
  g.fixture.subfixtures = {s, s, s};  // more sub-fixtures than the one pixel
  // Channels 0 and 4 are "pre" and "post" of the first sub-fixture; 77 would be lost if the
  // grabber wrote to them.
  device->set_output_channel(0, 0, 77);
  device->set_output_channel(0, 4, 77);
  frame(g);
  EXPECT_EQ(device->output_channel(0, 0), 77) << "a channel of value type 0 is left alone";
  EXPECT_EQ(device->output_channel(0, 1), 255);
  EXPECT_EQ(device->output_channel(0, 2), 0);
  EXPECT_EQ(device->output_channel(0, 3), 0);
  EXPECT_EQ(device->output_channel(0, 4), 77);
  EXPECT_EQ(device->output_channel(0, 6), 0) << "a sub-fixture without a pixel sends nothing";
  EXPECT_TRUE(log.contains("G007"));

  g.dmx_sendtype = 1;
  // The area is still red, so a frame that sent its values would turn this 5 into 255.
  device->set_output_channel(0, 1, 5);
  frame(g);
  EXPECT_EQ(device->output_channel(0, 1), 5) << "send type 1: the preview only";
}

TEST_F(GrabberOutput, BothGrabbersRoundTripThroughTheKeystoneFile) {
  zvr_keystone2grabber_dmx dmx;
  place(dmx, 0.1f, 0.2f, 0.3f, 0.4f);
  dmx.dmx_start_value = 12;
  // Two sub-fixtures in rows of 2 make the 2 x 1 size expected after loading.
  dmx.fixture.matrix_width = 2;
  dmx.set_grab_size(2, 1);
  dmx.fixture.subfixtures.resize(2);
  dmx.fixture.subfixtures[1].channels.resize(3);
  dmx.fixture.subfixtures[1].channels[1].name = "rgbw";
  dmx.colour_matrix.damp_down.value = 300;
  zvr_keystone2grabber_artnet art;
  art.apply_settings({4, 2, 7, 20, 2});
  // The pixel at X 3, Y 1 of a grab 4 wide is number 7, and 7 x 4 bytes gives the input offset 28.
  art.set_patch(zvr_parse_patch_text("<Zorvander_ARTNETPatch><Section SizeX='4' SizeY='2' InFormat='RGBA' "
                                     "OutFormat='RGBW'><Pixel X='3' Y='1' InputOffset='28' OutputOffset='0'/>"
                                     "</Section></Zorvander_ARTNETPatch>",
                                     "t"));
  TiXmlElement first("ZorvanderKeystone2File");
  dmx.save_xml(&first);
  art.save_xml(&first);

  zvr_keystone2grabber_dmx dmx2;
  zvr_keystone2grabber_artnet art2;
  dmx2.load_xml(first.FirstChildElement("Keystone2Grabber_DMX"), 0);
  art2.load_xml(first.FirstChildElement("Keystone2Grabber_ARTNET"), 0);
  EXPECT_EQ(dmx2.get_grab_size(), std::make_pair(2, 1)) << "the fixture gives the size";
  EXPECT_EQ(art2.universe_start, 7);
  EXPECT_EQ(art2.dmx_offset, 20);
  EXPECT_EQ(art2.output_type, 2);
  EXPECT_EQ(art2.patch.pixels.size(), 1u);
  TiXmlElement second("ZorvanderKeystone2File");
  dmx2.save_xml(&second);
  art2.save_xml(&second);
  // Comparing two saves covers each value that is written, also those without a check of their own
  // above, such as the damping and the channel name.
  EXPECT_EQ(printed(first), printed(second));
}

}  // namespace
}  // namespace zvr_ktest
