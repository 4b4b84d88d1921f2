// The running program makes grabbers on the OSC command
// "/zvr/render/keystone_add_grabber" (until the keystone editor offers
// them): a DMX grabber over the red output writes its colour into channels
// 1..3 of universe 0 of the program's DMX device, an Art-Net grabber comes
// with its dialog's defaults, and another type makes nothing.
#include <gtest/gtest.h>

#include <GL/glew.h>
#include <tinyxml.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "show/track.h"
#include "app/render.h"
#include "clips/clip.h"
#include "io/io_dmx.h"
#include "app/keystone_editor_setup.h"
#include "keystone/artnet_patch.h"
#include "keystone/grabber_artnet.h"
#include "keystone/grabber_dmx.h"
#include "keystone/keystone_file.h"
#include "platform/resources_dir.h"
#include "log_capture.h"
#include "output_pictures.h"
#include "program_test.h"
#include "show/track_manager.h"
#include "test_environment.h"

// Last: it defines _WINDOWS_, which the toolkit headers take for a Windows build.
#include <FreeImage.h>

namespace {

// Three different channel values, so a swapped channel order cannot pass the comparisons below.
const zvr_test::t_rgb k_red{220, 30, 40};

// Starts the program at 320 x 240 with OSC input for each test, and holds the clips a test places
// on a track.
class GrabberProgram : public zvr_test::program_test {
 protected:
  void SetUp() override {
    program_test::SetUp();
    if (!zvr_test::have_display()) GTEST_SKIP() << "no X display";
    if (!have_tool("oscsend")) GTEST_SKIP() << "liblo-tools missing";
    start_program_with_osc(320, 240, {{"/io/dmx/artnet/", "open_artnet", "0"}});
    // An ASSERT that fails inside the start helper only leaves that helper, so the failure has to
    // be asked for here before g_render is looked at.
    if (HasFatalFailure()) return;
    ASSERT_NE(g_render, nullptr);
    ASSERT_NE(zvr_iodmx_instance(), nullptr);
  }
  // The renderer or session may be absent when SetUp skipped or failed, hence the guard. The GL
  // context is made current before the keystone elements go, and the clips are released last.
  void drop_test_objects() override {
    if (g_render && session_) {
      make_current();
      g_render->keystone_elements.clear();
    }
    clips_.clear();
  }
  // Owns the clips. The track manager is handed a zvr_wptr made from the raw pointer, so a clip
  // has to stay in here for as long as the track shows it.
  std::vector<std::unique_ptr<zvr_clip>> clips_;
};

TEST_F(GrabberProgram, OscMakesGrabbersAndTheDmxGrabberDrivesUniverseZero) {
  make_current();
  clips_.push_back(zvr_test::still_clip(zvr_test::write_still("grabber-red", k_red, 320, 240)));
  ASSERT_NE(clips_.back(), nullptr);
  ASSERT_TRUE(zvr_trackmanager::instance->place_clip(zvr_wptr<zvr_clip>(clips_.back().get()), 0, 0));

  // The start-up's one beamer element comes first.
  const std::size_t before = g_render->keystone_elements.size();
  // Argument 8 asks for a DMX grabber, and 10, further down, for an Art-Net one; the casts confirm
  // which type was made.
  ASSERT_TRUE(send_osc("/zvr/render/keystone_add_grabber f 8"));
  // The command arrives over the network and takes effect in some later frame, so the test runs
  // frames until the element count has grown.
  ASSERT_TRUE(frames_until([&] { return g_render->keystone_elements.size() == before + 1; }));
  // New elements are appended, so the old count is the index of the new one.
  auto* dmx = dynamic_cast<zvr_keystone2grabber_dmx*>(g_render->keystone_elements.elements()[before].get());
  ASSERT_NE(dmx, nullptr);
  EXPECT_FLOAT_EQ(dmx->transX, 0.4f);
  EXPECT_EQ(dmx->get_grab_size(), std::make_pair(1, 1));
  // A layout of one pixel, "pre" then RGB, as the fixture dialog makes it.
  zvr_subfixture s;
  // The channels are laid out in loop order: t = 0 is "pre" on channel 0, then t = 1, 2, 3 put red
  // 220, green 30 and blue 40 on channels 1, 2 and 3.
  for (int t = 0; t <= 3; ++t) {
    zvr_fixturechannel c;
    c.name = t == 0 ? "pre" : "rgb";
    c.value_type = t;
    s.channels.push_back(c);
  }
  dmx->fixture.subfixtures = {s};
  dmx->colour_matrix.damp_up.value = 10;
  zvr_iodmx* device = zvr_iodmx_instance();
  // Frames run until all three channels match exactly; on a timeout the values last sent are
  // printed.
  EXPECT_TRUE(frames_until([&] {
    return device->output_channel(0, 1) == k_red[0] && device->output_channel(0, 2) == k_red[1] &&
           device->output_channel(0, 3) == k_red[2];
  })) << int(device->output_channel(0, 1)) << "," << int(device->output_channel(0, 2)) << ","
      << int(device->output_channel(0, 3));
  // The "pre" channel carries no colour, so channel 0 stays at 0 and the colour starts one channel
  // later.
  EXPECT_EQ(device->output_channel(0, 0), 0);

  ASSERT_TRUE(send_osc("/zvr/render/keystone_add_grabber f 10"));
  ASSERT_TRUE(frames_until([&] { return g_render->keystone_elements.size() == before + 2; }));
  auto* artnet = dynamic_cast<zvr_keystone2grabber_artnet*>(g_render->keystone_elements.elements()[before + 1].get());
  ASSERT_NE(artnet, nullptr);
  EXPECT_EQ(artnet->get_grab_size(), std::make_pair(16, 16)) << "a remote command takes the dialog's defaults";
  // One RGB triple for each cell of the 16 x 16 grid: 768 bytes.
  EXPECT_TRUE(frames_until([&] { return artnet->last_output().size() == 16u * 16u * 3u; }));

  // A type that makes nothing gives no event to wait for, so a few frames run and the count must
  // still be the two grabbers added above.
  ASSERT_TRUE(send_osc("/zvr/render/keystone_add_grabber f 3"));
  for (int i = 0; i < 5; ++i) frame();
  EXPECT_EQ(g_render->keystone_elements.size(), before + 2);
}

// A keystone file whose DMX grabber starts past the universe's channels and
// whose Art-Net patch sends a pixel 2 GB out: loaded over OSC, both are
// bounded when read, reported once, and the frames go on.
TEST_F(GrabberProgram, AKeystoneFileWithGrabbersPastTheirChannelsLoadsBounded) {
  make_current();
  const std::size_t before = g_render->keystone_elements.size();
  ASSERT_TRUE(send_osc("/zvr/render/keystone_add_grabber f 8"));
  ASSERT_TRUE(frames_until([&] { return g_render->keystone_elements.size() == before + 1; }));
  ASSERT_TRUE(send_osc("/zvr/render/keystone_add_grabber f 10"));
  ASSERT_TRUE(frames_until([&] { return g_render->keystone_elements.size() == before + 2; }));
  auto* dmx = dynamic_cast<zvr_keystone2grabber_dmx*>(g_render->keystone_elements.elements()[before].get());
  auto* artnet = dynamic_cast<zvr_keystone2grabber_artnet*>(g_render->keystone_elements.elements()[before + 1].get());
  ASSERT_TRUE(dmx && artnet);
  zvr_subfixture s;
  // Starts at 1, so this layout has colour channels only and no leading "pre".
  for (int t = 1; t <= 3; ++t) {
    zvr_fixturechannel c;
    c.name = "rgb";
    c.value_type = t;
    s.channels.push_back(c);
  }
  dmx->fixture.subfixtures = {s};
  // A DMX universe has 512 channels, so a start of 600 lies wholly outside it.
  dmx->dmx_start_value = 600;
  // The first pixel's output offset is 47 below the largest 32-bit signed integer, so it still
  // parses as an int but lies far past any universe. The second pixel writes at offset 0 and is
  // the one that should survive.
  artnet->patch_element = zvr_parse_patch_text(
      "<Zorvander_ARTNETPatch><Section SizeX='16' SizeY='16' InFormat='RGBA' OutFormat='RGB'>"
      "<Pixel X='0' Y='0' InputOffset='0' OutputOffset='2147483600'/>"
      "<Pixel X='1' Y='0' InputOffset='4' OutputOffset='0'/></Section></Zorvander_ARTNETPatch>",
      "test");
  ASSERT_NE(artnet->patch_element, nullptr);
  const std::string file = zvr_test::scratch_directory() + "/channels.zvrkeystone2";
  // The file is written from the live elements, so the out-of-range values set above reach it
  // through the program's own save code.
  ASSERT_TRUE(zvr_keystone_file_role()->save_file(wxFileName(wxString::FromUTF8(file.c_str()))));
  // With the list emptied, the grabbers found after the load can only come from the file. The dmx
  // and artnet pointers belong to the removed elements and must not be used from here on.
  g_render->keystone_elements.clear();

  // Capturing begins before the load command, so messages logged while the file is read are
  // included.
  zvr_test::log_capture log;
  ASSERT_TRUE(send_osc("/zvr/master/load_keystonefile s '" + file + "'"));
  zvr_keystone2grabber_artnet* loaded_artnet = nullptr;
  zvr_keystone2grabber_dmx* loaded_dmx = nullptr;
  // Looks through the whole list in each round because the file also holds the other elements; the
  // wait ends once both grabber types have been found.
  ASSERT_TRUE(frames_until([&] {
    for (const auto& e : g_render->keystone_elements.elements()) {
      if (auto* a = dynamic_cast<zvr_keystone2grabber_artnet*>(e.get())) loaded_artnet = a;
      if (auto* d = dynamic_cast<zvr_keystone2grabber_dmx*>(e.get())) loaded_dmx = d;
    }
    return loaded_artnet && loaded_dmx;
  }));
  EXPECT_EQ(loaded_dmx->dmx_start_value, 0) << "the start channel is refused and stays";
  // Had the first pixel's offset been taken as it stands, the output would have to span more than
  // 2 GB.
  EXPECT_LE(loaded_artnet->patch.output_size, artnet_patch_max_output);
  // The patch's one pixel inside the universes: three bytes a frame.
  EXPECT_TRUE(frames_until([&] { return loaded_artnet->last_output().size() == 3u; }))
      << loaded_artnet->last_output().size();
  // Further frames with the loaded grabbers in place, so that trouble in sending, and not only in
  // reading, would reach the log checked next.
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(frame());
  EXPECT_TRUE(log.contains("G009"));
  EXPECT_TRUE(log.contains("G003"));
  const std::vector<std::string> errors = log.texts(wxLOG_Error);
  // The bad values must be caught by the bounds on reading, so no logged error may speak of a
  // value "out of range".
  EXPECT_EQ(std::count_if(errors.begin(), errors.end(),
                          [](const std::string& t) { return t.find("out of range") != std::string::npos; }),
            0);
}

// One colour in every texel of a 4 x 4 dome map in the resources' dome folder.
void write_plain_map(const char* name, const std::array<int, 4>& rgba) {
  const std::filesystem::path folder = std::filesystem::path(zvr_platform::resources_directory()) / "domeprojection";
  std::filesystem::create_directories(folder);
  FIBITMAP* bitmap = FreeImage_Allocate(4, 4, 32);
  // A failed ASSERT returns from this helper only; the calling SetUp finds it through
  // HasFatalFailure.
  ASSERT_NE(bitmap, nullptr);
  for (int y = 0; y < 4; ++y) {
    // FreeImage stores the bottom row first, which makes no difference here as all texels are
    // alike.
    BYTE* line = FreeImage_GetScanLine(bitmap, y);
    for (int x = 0; x < 4; ++x) {
      // The FI_RGBA constants give each channel's byte position, as FreeImage's order in memory
      // depends on the platform and is often blue first.
      line[x * 4 + FI_RGBA_RED] = static_cast<BYTE>(rgba[0]);
      line[x * 4 + FI_RGBA_GREEN] = static_cast<BYTE>(rgba[1]);
      line[x * 4 + FI_RGBA_BLUE] = static_cast<BYTE>(rgba[2]);
      line[x * 4 + FI_RGBA_ALPHA] = static_cast<BYTE>(rgba[3]);
    }
  }
  const bool saved = FreeImage_Save(FIF_PNG, bitmap, (folder / name).string().c_str(), PNG_DEFAULT);
  // Released before the result is checked, since a failing ASSERT would return and leave the
  // bitmap allocated.
  FreeImage_Unload(bitmap);
  ASSERT_TRUE(saved);
}

// With the dome warp on, a grabber sends the picture the output shows: here
// every output pixel is the picture's centre with red halved by the blend
// map and blue lifted to full by the black level map.
class GrabberDomeProgram : public zvr_test::program_test {
 protected:
  void SetUp() override {
    program_test::SetUp();
    if (!zvr_test::have_display()) GTEST_SKIP() << "no X display";
    if (!have_tool("oscsend")) GTEST_SKIP() << "liblo-tools missing";
    // The maps are on disk before the program starts, because it is started with the dome
    // projection set to open at once.
    write_plain_map("warpmap.png", {128, 0, 128, 0});  // every pixel from the centre
    write_plain_map("blendmap.png", {128, 255, 255, 255});
    write_plain_map("blackadjustmap.png", {0, 0, 255, 255});
    // Covers the three map writes above: without the maps the program is not started.
    if (HasFatalFailure()) return;
    start_program_with_osc(320, 240, {{"/io/dmx/artnet/", "open_artnet", "0"},
                                      {"/windows/domeprojection/", "open_on_start", "1"}});
    if (HasFatalFailure()) return;
    ASSERT_NE(g_render, nullptr);
    ASSERT_NE(zvr_iodmx_instance(), nullptr);
  }
  // The map folder is removed after the base class's teardown. The error code overload keeps a
  // failed or needless removal, as after a skipped test, from throwing.
  void TearDown() override {
    program_test::TearDown();
    std::error_code ignored;
    std::filesystem::remove_all(std::filesystem::path(zvr_platform::resources_directory()) / "domeprojection", ignored);
  }
  void drop_test_objects() override {
    if (g_render && session_) {
      make_current();
      g_render->keystone_elements.clear();
    }
    clips_.clear();
  }
  std::vector<std::unique_ptr<zvr_clip>> clips_;
};

TEST_F(GrabberDomeProgram, DmxAndArtNetGrabbersSendTheWarpedPicture) {
  make_current();
  clips_.push_back(zvr_test::still_clip(zvr_test::write_still("grabber-dome-red", k_red, 320, 240)));
  ASSERT_NE(clips_.back(), nullptr);
  ASSERT_TRUE(zvr_trackmanager::instance->place_clip(zvr_wptr<zvr_clip>(clips_.back().get()), 0, 0));
  // Red is scaled by 128/255 and rounded: (220 * 128 + 127) / 255 = 110. Green is multiplied by
  // full white and stays 30, and blue is raised to 255.
  const zvr_test::t_rgb warped{(k_red[0] * 128 + 127) / 255, k_red[1], 255};

  const std::size_t before = g_render->keystone_elements.size();
  ASSERT_TRUE(send_osc("/zvr/render/keystone_add_grabber f 8"));
  ASSERT_TRUE(frames_until([&] { return g_render->keystone_elements.size() == before + 1; }));
  auto* dmx = dynamic_cast<zvr_keystone2grabber_dmx*>(g_render->keystone_elements.elements()[before].get());
  ASSERT_NE(dmx, nullptr);
  zvr_subfixture s;
  // No "pre" channel here, so red, green and blue go to channels 0, 1 and 2, which sent_near
  // reads.
  for (int t = 1; t <= 3; ++t) {
    zvr_fixturechannel c;
    c.name = "rgb";
    c.value_type = t;
    s.channels.push_back(c);
  }
  dmx->fixture.subfixtures = {s};
  dmx->colour_matrix.damp_up.value = 10;
  zvr_iodmx* device = zvr_iodmx_instance();
  // Allows 3 steps either way for rounding in the warp passes. Red may be 107 to 113, far from the
  // unwarped 220, so the tolerance cannot hide a missing warp.
  const auto sent_near = [&](const zvr_test::t_rgb& c) {
    for (int i = 0; i < 3; ++i)
      if (std::abs(int(device->output_channel(0, i)) - c[i]) > 3) return false;
    return true;
  };
  EXPECT_TRUE(frames_until([&] { return sent_near(warped); }))
      << int(device->output_channel(0, 0)) << "," << int(device->output_channel(0, 1)) << ","
      << int(device->output_channel(0, 2)) << " (the picture before the warp is 220,30,40)";

  ASSERT_TRUE(send_osc("/zvr/render/keystone_add_grabber f 10"));
  ASSERT_TRUE(frames_until([&] { return g_render->keystone_elements.size() == before + 2; }));
  auto* artnet = dynamic_cast<zvr_keystone2grabber_artnet*>(g_render->keystone_elements.elements()[before + 1].get());
  ASSERT_NE(artnet, nullptr);
  const auto artnet_near = [&] {
    const std::vector<uint8_t>& px = artnet->last_output();
    // The size is checked first: until a full frame has been output, the index below could lie
    // past the end.
    if (px.size() != 16u * 16u * 3u) return false;
    for (int i = 0; i < 3; ++i)
      if (std::abs(int(px[(8 * 16 + 8) * 3 + i]) - warped[i]) > 3) return false;
    return true;
  };
  // Looks at cell (8, 8), near the middle of the grid: (8 * 16 + 8) * 3 = 408, so bytes 408 to 410
  // are compared with the warped colour.
  EXPECT_TRUE(frames_until(artnet_near)) << "the Art-Net grabber sends the picture before the warp";
}

}  // namespace
