// The DMX device against OLA's Art-Net node, both on loopback inside a
// network namespace of this test's own (so that none of olad's plug-ins
// reaches a real network): OLA's universe 2 moves the widget on "2/5", and
// the program's Art-Net output for universe 3 arrives in OLA's universe 3.
//   olad runs as the olad user (it refuses root) with an empty settings
//   folder; OLA sends a universe only to nodes that told it they listen for
//   it, which the program's node does when it starts.
#include <gtest/gtest.h>

#include <cstdlib>

#include "dmx_test_support.h"
#include "io/io_dmx.h"
#include "ola_daemon.h"

namespace zvr_dmx_test {
namespace {

using zvr_test::run_output;

constexpr const char* inside_variable = "ZVR_DMX_OLA_NAMESPACE";

class DmxOla : public dmx_fixture {};

TEST_F(DmxOla, OlaUniverseMovesTheWidgetAndProgramOutputReachesOla) {
  if (!std::getenv(inside_variable)) {
    // Here: run this test again in a namespace with nothing but loopback.
    const std::string why = zvr_test::ola_namespace_unavailable(
        {"olad", "ola_patch", "ola_set_dmx", "setpriv", "unshare", "ip", "curl"});
    if (!why.empty()) GTEST_SKIP() << why;
    // Without the display: the run inside needs none, and may not reach it from there.
    EXPECT_TRUE(zvr_test::run_again_in_namespace("env -u DISPLAY ", inside_variable,
                                                 "DmxOla.OlaUniverseMovesTheWidgetAndProgramOutputReachesOla"))
        << "the run inside the namespace failed";
    return;
  }

  // Inside the namespace.
  const zvr_test::ola_artnet_daemon olad("/tmp/zvr-dmx-ola-");
  ASSERT_TRUE(olad.why_not().empty()) << olad.why_not();
  const std::string device = olad.artnet_device(15000);
  ASSERT_FALSE(device.empty()) << "olad did not start its Art-Net device";
  // OLA universe 2 goes out as Art-Net universe 2; Art-Net universe 3 comes in as OLA universe 3.
  ASSERT_EQ(std::system(("ola_patch -d " + device + " -p 2 -u 2 >/dev/null").c_str()), 0);
  ASSERT_EQ(std::system(("ola_patch -d " + device + " -p 1 -i -u 3 >/dev/null").c_str()), 0);

  // The program on 127.0.0.2, universes 1 to 3, its output to OLA's address.
  config().set_bool("/io/dmx/artnet/", "open_artnet", true);
  config().set_string("/io/dmx/artnet/", "networkinterface", "127.0.0.2");
  config().set_string("/io/dmx/artnet/", "output_address", "127.0.0.1");
  config().set_int("/io/dmx/artnet/", "firstuniverse", 1);
  config().set_int("/io/dmx/artnet/", "universe_count", 3);
  value_widget& w = widget("/zvr/test/ola");
  zvr_iodmx dmx;
  zvr_set_iodmx_instance(&dmx);
  ASSERT_TRUE(dmx.artnet_open());
  dmx.load_maplines(*map_of({{1, 5, "/zvr/test/ola", 1}}));

  // OLA learns of the node from its announcement; it may take a poll or two.
  ASSERT_TRUE(eventually(
      [&] {
        if (dmx.queued_count(1, 5) > 0) return true;
        std::system("ola_set_dmx -u 2 -d 0,0,0,0,255 >/dev/null 2>&1");
        return false;
      },
      15000))
      << "OLA's universe 2 did not arrive";
  dmx.dispatch_events();
  EXPECT_FLOAT_EQ(w.getValue(), 1.0f);

  std::string seen;
  const bool arrived = eventually(
      [&] {
        t_artnet_send_request r;
        r.universe = 3;
        r.first_channel = 0;
        r.data = {7, 8, 9};
        dmx.request_artnet_send(r);
        dmx.dispatch_events();
        seen = run_output("curl -s 'http://127.0.0.1:9090/get_dmx?u=3'");
        return seen.find("[7,8,9,0") != std::string::npos;
      },
      15000);
  EXPECT_TRUE(arrived) << "OLA's universe 3 reads " << seen;
  zvr_set_iodmx_instance(nullptr);
}

}  // namespace
}  // namespace zvr_dmx_test
