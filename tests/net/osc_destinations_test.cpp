// The three destinations reach a real receiver on 127.0.0.1; a name that
// does not resolve and a socket that cannot be made are reported once and
// nothing goes to address 0 (which Linux delivers to this host).
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <oscpack/osc/OscOutboundPacketStream.h>

#include "log_capture.h"
#include "osc_test_support.h"

namespace {

using zvr_test::bundle_messages;
using zvr_test::eventually;
using zvr_test::udp_listener;

std::vector<char> named_bundle(const char* address) {
  std::vector<char> buffer(osc_packet_capacity);
  osc::OutboundPacketStream p(buffer.data(), buffer.size());
  p << osc::BeginBundleImmediate << osc::BeginMessage(address) << osc::EndMessage << osc::EndBundle;
  buffer.resize(p.Size());
  return buffer;
}

std::size_t count_containing(const zvr_test::log_capture& log, const std::string& fragment) {
  const std::vector<zvr_test::log_record> records = log.records();
  return static_cast<std::size_t>(std::count_if(records.begin(), records.end(), [&](const zvr_test::log_record& r) {
    return r.text.find(fragment) != std::string::npos;
  }));
}

using OscDestinations = zvr_test::osc_settings_fixture;

TEST_F(OscDestinations, EachDestinationSendsToItsSettings) {
  udp_listener target, reply, broadcast;
  ASSERT_TRUE(target.ok() && reply.ok() && broadcast.ok());
  config().set_string("/osc/sending/", "address", "127.0.0.1");
  config().set_int("/osc/sending/", "port", target.port());
  config().set_string("/osc/sendingreply/", "address", "127.0.0.1");
  config().set_int("/osc/sendingreply/", "port", reply.port());
  config().set_bool("/osc/", "sendingreply", true);
  config().set_string("/osc/broadcast/", "address", "127.0.0.1");
  config().set_int("/osc/receiving/", "port", broadcast.port());  // broadcasts go to the receive port

  zvr_osc osc;
  const std::vector<char> to_target = named_bundle("/t"), to_reply = named_bundle("/r"), to_all = named_bundle("/b");
  osc.send_to_target(to_target.data(), to_target.size());
  osc.send_reply(to_reply.data(), to_reply.size());
  osc.send_to_broadcast(to_all.data(), to_all.size());
  EXPECT_EQ(target.receive(2000), to_target);
  EXPECT_EQ(reply.receive(2000), to_reply);
  EXPECT_EQ(broadcast.receive(2000), to_all);

  // The finished stream goes out as it is.
  char buffer[256];
  osc::OutboundPacketStream p(buffer, sizeof buffer);
  p << osc::BeginBundleImmediate << osc::BeginMessage("/s") << 7 << osc::EndMessage << osc::EndBundle;
  const std::vector<char> expected(buffer, buffer + p.Size());
  osc.send_to_target(p);
  osc.send_reply(p);
  osc.send_to_broadcast(p);
  osc.sendCore(p, target.port(), 0x7F000001u);
  EXPECT_EQ(target.receive(2000), expected);
  EXPECT_EQ(reply.receive(2000), expected);
  EXPECT_EQ(broadcast.receive(2000), expected);
  EXPECT_EQ(target.receive(2000), expected);
  EXPECT_EQ(osc.transmit_socket_count(), 3u);
}

TEST_F(OscDestinations, NameThatDoesNotResolveIsReportedOnceAndNeverSentToAddressZero) {
  udp_listener listener;  // 0.0.0.0 on this port would arrive here
  ASSERT_TRUE(listener.ok());
  zvr_test::log_capture log;
  config().set_string("/osc/sending/", "address", "no-such-host.invalid");
  config().set_int("/osc/sending/", "port", listener.port());
  zvr_osc osc;
  const std::vector<char> packet = named_bundle("/n");
  const std::string report = "IO016: OSC destination no-such-host.invalid does not resolve";
  ASSERT_TRUE(eventually([&] {
    osc.send_to_target(packet.data(), packet.size());
    return log.contains(report);
  }));
  for (int frame = 0; frame < 100; ++frame) osc.send_to_target(packet.data(), packet.size());
  EXPECT_EQ(count_containing(log, "IO016"), 1u);
  EXPECT_TRUE(listener.receive(200).empty());
  EXPECT_EQ(osc.transmit_socket_count(), 0u);

  // A changed text is a new destination: reported once again.
  config().set_string("/osc/sending/", "address", "other-host.invalid");
  ASSERT_TRUE(eventually([&] {
    osc.send_to_target(packet.data(), packet.size());
    return log.contains("IO016: OSC destination other-host.invalid does not resolve");
  }));
  for (int frame = 0; frame < 20; ++frame) osc.send_to_target(packet.data(), packet.size());
  EXPECT_EQ(count_containing(log, "IO016"), 2u);

  // A name that resolves is sent to once its lookup has answered.
  config().set_string("/osc/sending/", "address", "localhost");
  std::vector<char> got;
  ASSERT_TRUE(eventually([&] {
    osc.send_to_target(packet.data(), packet.size());
    got = listener.receive(10);
    return !got.empty();
  }));
  EXPECT_EQ(got, packet);
  EXPECT_EQ(count_containing(log, "IO016"), 2u);
}

// A reply port whose listener comes and goes: a datagram refused while none
// listens costs nothing of the next one sent while one does.
TEST_F(OscDestinations, AReplyAfterARefusedOneReachesTheListenerThatCameBack) {
  int port = 0;
  {
    const udp_listener free_port;
    port = free_port.port();
  }
  ASSERT_GT(port, 0);
  zvr_osc osc;
  const std::vector<char> packet = named_bundle("/back");
  for (int round = 0; round < 5; ++round) {
    SCOPED_TRACE(round);
    osc.sendCore(0x7F000001u, port, packet.data(), packet.size());  // refused: nobody listens
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    udp_listener back(port);
    ASSERT_TRUE(back.ok());
    osc.sendCore(0x7F000001u, port, packet.data(), packet.size());
    EXPECT_EQ(back.receive(2000), packet);
  }
}

// Holds the process at its descriptor limit, so no socket can be made.
class descriptor_limit {
 public:
  descriptor_limit() {
    getrlimit(RLIMIT_NOFILE, &saved_);
    const int lowest_free = ::dup(0);
    ::close(lowest_free);
    rlimit low = saved_;
    low.rlim_cur = static_cast<rlim_t>(lowest_free);
    active_ = setrlimit(RLIMIT_NOFILE, &low) == 0;
  }
  ~descriptor_limit() { setrlimit(RLIMIT_NOFILE, &saved_); }
  bool active() const { return active_; }

 private:
  rlimit saved_{};
  bool active_ = false;
};

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZVR_SANITIZED_BUILD 1
#endif
#endif

TEST_F(OscDestinations, SocketFailureIsReportedOncePerDestinationUntilItWorks) {
#ifdef ZVR_SANITIZED_BUILD
  // Taking every descriptor away also takes them from the sanitizers, whose
  // checks of the caught exception need a pipe: the plain build runs this.
  GTEST_SKIP() << "needs a build without sanitizers";
#endif
  udp_listener listener;
  ASSERT_TRUE(listener.ok());
  zvr_test::log_capture log;
  zvr_osc osc;
  const std::vector<char> packet = named_bundle("/f");
  {
    descriptor_limit limit;
    ASSERT_TRUE(limit.active());
    for (int frame = 0; frame < 50; ++frame) osc.sendCore(0x7F000001u, listener.port(), packet.data(), packet.size());
  }
  EXPECT_EQ(count_containing(log, "zvr_osc::sendCore failed: "), 1u);
  EXPECT_TRUE(log.contains("zvr_osc::sendCore failed: unable to create udp socket"));

  osc.sendCore(0x7F000001u, listener.port(), packet.data(), packet.size());  // retried: works now
  EXPECT_EQ(listener.receive(2000), packet);
  EXPECT_EQ(osc.transmit_socket_count(), 1u);

  // A second destination failing later is its own report.
  udp_listener other;
  ASSERT_TRUE(other.ok());
  {
    descriptor_limit limit;
    ASSERT_TRUE(limit.active());
    for (int frame = 0; frame < 10; ++frame)
      osc.sendCore(0x7F000001u, other.port(), packet.data(), packet.size());
  }
  EXPECT_EQ(count_containing(log, "zvr_osc::sendCore failed: "), 2u);
}

}  // namespace
