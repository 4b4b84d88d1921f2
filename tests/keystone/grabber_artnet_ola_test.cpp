// An Art-Net grabber's pixels reach OLA's Art-Net node: a 2 x 1 RGB grab of
// an output that is red on the left and blue on the right, at universe 3,
// offset 10, gives OLA's universe 3 the channels 10..15 = 255,0,0,0,0,255.
// The program and olad run on loopback inside a network namespace of the
// test's own; olad runs as the olad user (it refuses root).
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>

#include "gl/render_output.h"
#include "core/process_state.h"
#include "io/io_dmx.h"
#include "keystone/grabber_artnet.h"
#include "keystone_fixture.h"
#include "media/globalmediacache.h"
#include "ola_daemon.h"

namespace zvr_ktest {
namespace {

using zvr_test::run_output;

constexpr const char* inside_variable = "ZVR_GRABBER_OLA_NAMESPACE";

bool eventually(const std::function<bool()>& done, int timeout_ms) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

class GrabberOla : public keystone_gl_test {};

TEST_F(GrabberOla, ArtnetGrabberPixelsArriveInOlasUniverse) {
  if (!std::getenv(inside_variable)) {
    const std::string why = zvr_test::ola_namespace_unavailable(
        {"olad", "ola_dev_info", "ola_patch", "setpriv", "unshare", "ip", "curl"});
    if (!why.empty()) GTEST_SKIP() << why;
    // The display is reached through its socket file, which the namespace keeps.
    EXPECT_TRUE(zvr_test::run_again_in_namespace("", inside_variable,
                                                 "GrabberOla.ArtnetGrabberPixelsArriveInOlasUniverse"))
        << "the run inside the namespace failed";
    return;
  }

  const zvr_test::ola_artnet_daemon olad("/tmp/zvr-grabber-ola-");
  ASSERT_TRUE(olad.why_not().empty()) << olad.why_not();
  const std::string device = olad.artnet_device(15000);
  ASSERT_FALSE(device.empty()) << "olad did not start its Art-Net device";
  ASSERT_EQ(std::system(("ola_patch -d " + device + " -p 1 -i -u 3 >/dev/null").c_str()), 0);

  // The output: 320 x 240, left half red, right half blue.
  std::vector<uint8_t> px(320 * 240 * 4);
  for (int i = 0; i < 320 * 240; ++i) {
    px[static_cast<std::size_t>(i) * 4] = (i % 320) < 160 ? 255 : 0;
    px[static_cast<std::size_t>(i) * 4 + 2] = (i % 320) < 160 ? 0 : 255;
    px[static_cast<std::size_t>(i) * 4 + 3] = 255;
  }
  zvr_globalmediacache::clear_texture_pool();
  t_render_output output;
  output.output_texture = make_texture(320, 240, px, GL_LINEAR);
  zvr_set_render_output(&output);

  zvr_config& cfg = **settings;
  cfg.set_bool("/io/dmx/artnet/", "open_artnet", true);
  cfg.set_string("/io/dmx/artnet/", "networkinterface", "127.0.0.2");
  cfg.set_string("/io/dmx/artnet/", "output_address", "127.0.0.1");
  cfg.set_int("/io/dmx/artnet/", "firstuniverse", 1);
  cfg.set_int("/io/dmx/artnet/", "universe_count", 3);
  zvr_iodmx dmx;
  zvr_set_iodmx_instance(&dmx);
  ASSERT_TRUE(dmx.artnet_open());

  zvr_keystone2grabber_artnet grabber;
  grabber.colour_matrix.damp_up.value = 10;
  grabber.transX = grabber.transY = 0.5f;
  grabber.base.pivots[1]->transX = -0.5f;
  grabber.base.pivots[1]->transY = 0.5f;
  grabber.base.pivots[2]->transX = 0.5f;
  grabber.base.pivots[2]->transY = -0.5f;
  ASSERT_TRUE(grabber.apply_settings({2, 1, 3, 10, 0}));

  std::string seen;
  double now = 1000.0;
  const bool arrived = eventually(
      [&] {
        set_frame_time(now += 40.0);
        grabber.before_draw_and_render();
        zvr_globalmediacache::recycle_textures(1);
        dmx.dispatch_events();
        seen = run_output("curl -s 'http://127.0.0.1:9090/get_dmx?u=3'");
        return seen.find("[0,0,0,0,0,0,0,0,0,0,255,0,0,0,0,255,0") != std::string::npos;
      },
      15000);
  EXPECT_TRUE(arrived) << "OLA's universe 3 reads " << seen;
  zvr_set_iodmx_instance(nullptr);
  zvr_set_render_output(nullptr);
  zvr_globalmediacache::clear_texture_pool();
}

}  // namespace
}  // namespace zvr_ktest
