// The running program makes grabbers on the OSC command
// "/zvr/render/keystone_add_grabber" (until the keystone editor offers
// them): a DMX grabber over the red output writes its colour into channels
// 1..3 of universe 0 of the program's DMX device, an Art-Net grabber comes
// with its dialog's defaults, and another type makes nothing.
#include <gtest/gtest.h>

#include <GL/glew.h>

#include <memory>
#include <string>
#include <vector>

#include "show/track.h"
#include "app/render.h"
#include "clips/clip.h"
#include "io/io_dmx.h"
#include "keystone/grabber_artnet.h"
#include "keystone/grabber_dmx.h"
#include "output_pictures.h"
#include "program_test.h"
#include "show/track_manager.h"
#include "test_environment.h"

namespace {

const zvr_test::t_rgb k_red{220, 30, 40};

class GrabberProgram : public zvr_test::program_test {
 protected:
  void SetUp() override {
    program_test::SetUp();
    if (!zvr_test::have_display()) GTEST_SKIP() << "no X display";
    if (!have_tool("oscsend")) GTEST_SKIP() << "liblo-tools missing";
    start_program_with_osc(320, 240, {{"/io/dmx/artnet/", "open_artnet", "0"}});
    if (HasFatalFailure()) return;
    ASSERT_NE(g_render, nullptr);
    ASSERT_NE(zvr_iodmx_instance(), nullptr);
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

TEST_F(GrabberProgram, OscMakesGrabbersAndTheDmxGrabberDrivesUniverseZero) {
  make_current();
  clips_.push_back(zvr_test::still_clip(zvr_test::write_still("grabber-red", k_red, 320, 240)));
  ASSERT_NE(clips_.back(), nullptr);
  ASSERT_TRUE(zvr_trackmanager::instance->place_clip(zvr_wptr<zvr_clip>(clips_.back().get()), 0, 0));

  // The start-up's one beamer element comes first.
  const std::size_t before = g_render->keystone_elements.size();
  ASSERT_TRUE(send_osc("/zvr/render/keystone_add_grabber f 8"));
  ASSERT_TRUE(frames_until([&] { return g_render->keystone_elements.size() == before + 1; }));
  auto* dmx = dynamic_cast<zvr_keystone2grabber_dmx*>(g_render->keystone_elements.elements()[before].get());
  ASSERT_NE(dmx, nullptr);
  EXPECT_FLOAT_EQ(dmx->transX, 0.4f);
  EXPECT_EQ(dmx->get_grab_size(), std::make_pair(1, 1));
  // A layout of one pixel, "pre" then RGB, as the fixture dialog makes it.
  zvr_subfixture s;
  for (int t = 0; t <= 3; ++t) {
    zvr_fixturechannel c;
    c.name = t == 0 ? "pre" : "rgb";
    c.value_type = t;
    s.channels.push_back(c);
  }
  dmx->fixture.subfixtures = {s};
  dmx->colour_matrix.damp_up.value = 10;
  zvr_iodmx* device = zvr_iodmx_instance();
  EXPECT_TRUE(frames_until([&] {
    return device->output_channel(0, 1) == k_red[0] && device->output_channel(0, 2) == k_red[1] &&
           device->output_channel(0, 3) == k_red[2];
  })) << int(device->output_channel(0, 1)) << "," << int(device->output_channel(0, 2)) << ","
      << int(device->output_channel(0, 3));
  EXPECT_EQ(device->output_channel(0, 0), 0);

  ASSERT_TRUE(send_osc("/zvr/render/keystone_add_grabber f 10"));
  ASSERT_TRUE(frames_until([&] { return g_render->keystone_elements.size() == before + 2; }));
  auto* artnet = dynamic_cast<zvr_keystone2grabber_artnet*>(g_render->keystone_elements.elements()[before + 1].get());
  ASSERT_NE(artnet, nullptr);
  EXPECT_EQ(artnet->get_grab_size(), std::make_pair(16, 16)) << "a remote command takes the dialog's defaults";
  EXPECT_TRUE(frames_until([&] { return artnet->last_output().size() == 16u * 16u * 3u; }));

  ASSERT_TRUE(send_osc("/zvr/render/keystone_add_grabber f 3"));
  for (int i = 0; i < 5; ++i) frame();
  EXPECT_EQ(g_render->keystone_elements.size(), before + 2);
}

}  // namespace
