// Master and slave among instances, by IPv4 address.
#include <algorithm>

#include "log_capture.h"
#include "osc_test_support.h"

namespace {

// The first octet lands in the top byte, so ip(127, 0, 0, 7) is 0x7F000007, in host order. Each
// octet is widened to uint32_t before its shift, so 255 << 24 does not run into the sign bit of an
// int.
constexpr uint32_t ip(int a, int b, int c, int d) {
  return (static_cast<uint32_t>(a) << 24) | (static_cast<uint32_t>(b) << 16) | (static_cast<uint32_t>(c) << 8) |
         static_cast<uint32_t>(d);
}

TEST(OscPeers, SignOfTheAddressDifference) {
  struct {
    uint32_t local, sender;
    int sign;
    const char* why;
  } cases[] = {
      {ip(127, 0, 0, 3), ip(127, 0, 0, 7), -1, "a higher sender is a slave"},
      {ip(127, 0, 0, 7), ip(127, 0, 0, 3), 1, "a lower sender is the master"},
      {ip(127, 0, 0, 1), ip(127, 0, 0, 1), 0, "this host"},
      // Numbers for the sign arithmetic only (255.0.0.2 as the local address): nothing is sent.
      {0xFF000002u, ip(127, 0, 0, 1), -1, "the difference wraps and reads signed"},
      {0xFFFFFFFFu, ip(127, 0, 0, 1), -1, "any address as local"},
  };
  // The sign is that of local minus sender in 32 bits, read as signed: .3 - .7 is -4, hence -1.
  // 0xFF000002 - 0x7F000001 is 0x80000001, which is negative although the local address is the
  // larger unsigned number.
  for (const auto& c : cases) EXPECT_EQ(osc_peer_sign(c.local, c.sender), c.sign) << c.why;
}

TEST(OscPeers, EndpointText) {
  EXPECT_EQ(osc_endpoint_text({static_cast<int32_t>(ip(127, 0, 0, 7)), 7000}), "127.0.0.7:7000");
  // -1 stands for "any" in the address and in the port, each on its own.
  EXPECT_EQ(osc_endpoint_text({-1, 7000}), "<any>:7000");
  EXPECT_EQ(osc_endpoint_text({static_cast<int32_t>(ip(127, 0, 0, 255)), -1}), "127.0.0.255:<any>");
  EXPECT_EQ(osc_endpoint_text({static_cast<int32_t>(ip(127, 255, 255, 254)), 1}), "127.255.255.254:1");
}

using OscCheckPeer = zvr_test::osc_settings_fixture;

TEST_F(OscCheckPeer, LoopbackSenderIsThisHostAndLogsNothing) {
  zvr_test::log_capture log;
  zvr_osc osc;
  const osc_endpoint sender{static_cast<int32_t>(ip(127, 0, 0, 1)), 7000};
  EXPECT_EQ(osc.check_peer(sender), 0);
  EXPECT_EQ(osc.check_peer(sender), 0);
  EXPECT_FALSE(log.contains("OSC broadcast: found"));

  osc_endpoint local;
  ASSERT_TRUE(osc_local_endpoint_for(sender, local));
  EXPECT_EQ(local.address, static_cast<int32_t>(ip(127, 0, 0, 1)));
  EXPECT_GT(local.port, 0);
}

TEST_F(OscCheckPeer, NewSenderIsLoggedOnceByItsRole) {
  // Reaching 127.0.0.2 goes out from 127.0.0.1, so that sender is higher: a slave.
  const osc_endpoint sender{static_cast<int32_t>(ip(127, 0, 0, 2)), 7000};
  osc_endpoint local;
  ASSERT_TRUE(osc_local_endpoint_for(sender, local));
  if (local.address != static_cast<int32_t>(ip(127, 0, 0, 1))) GTEST_SKIP() << "loopback source is not 127.0.0.1";
  zvr_test::log_capture log;
  zvr_osc osc;
  EXPECT_EQ(osc.check_peer(sender), -1);
  EXPECT_EQ(osc.check_peer(sender), -1);
  const std::vector<std::string> lines = log.texts(wxLOG_Status);
  // The second call still returns -1 but adds no line, so the whole text occurs exactly once.
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "OSC broadcast: found slave: 127.0.0.2:7000"), 1);
}

}  // namespace
