// Host texts of the destinations resolved without stalling the caller, from
// several threads at once.
#include "net/osc_host_resolver.h"

#include <thread>
#include <vector>

#include "osc_test_support.h"

namespace {

using status = osc_host_resolver::status;
using zvr_test::eventually;

// A lookup never waits for the network. A dotted address is resolved by the first call, while a
// name is answered later, so the test has to poll for it. A name that fails, and an empty one,
// ends as unresolved.
TEST(OscResolver, DottedAtOnceNamesLater) {
  osc_host_resolver resolver;
  const osc_host_resolver::answer dotted = resolver.lookup("127.3.4.5");
  EXPECT_EQ(dotted.state, status::resolved);
  // The first number is in the highest byte: 127, 3, 4, 5 become 7F 03 04 05.
  EXPECT_EQ(dotted.address, 0x7F030405u);

  EXPECT_TRUE(eventually([&] { return resolver.lookup("localhost").state == status::resolved; }));
  EXPECT_EQ(resolver.lookup("localhost").address, 0x7F000001u);
  EXPECT_TRUE(eventually([&] { return resolver.lookup("no-such-host.invalid").state == status::unresolved; }));
  EXPECT_TRUE(eventually([&] { return resolver.lookup("").state == status::unresolved; }));

  uint32_t a = 0;
  EXPECT_FALSE(parse_dotted_ipv4("localhost", a));
  // Some system parsers accept this short form; here all four numbers are required.
  EXPECT_FALSE(parse_dotted_ipv4("1.2.3", a));
  EXPECT_TRUE(parse_dotted_ipv4("127.0.0.2", a));
  EXPECT_EQ(a, 0x7F000002u);
}

TEST(OscResolver, FailedNameIsLookedUpAgainAfterTheRetryTime) {
  // With a retry time of zero the failed name is due again at once, so the repeated calls below
  // meet lookups in progress.
  osc_host_resolver resolver(std::chrono::milliseconds(0));
  ASSERT_TRUE(eventually([&] { return resolver.lookup("no-such-host.invalid").state == status::unresolved; }));
  // Retried in the background; the answer stays unresolved meanwhile.
  for (int i = 0; i < 20; ++i) EXPECT_EQ(resolver.lookup("no-such-host.invalid").state, status::unresolved);
}

TEST(OscResolver, ManyThreadsAndDestructionWithLookupsQueued) {
  {
    osc_host_resolver resolver;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
      threads.emplace_back([&] {
        for (int i = 0; i < 200; ++i) {
          resolver.lookup("localhost");
          // Only seven different names occur, so the threads keep asking for the same entries.
          resolver.lookup("name-" + std::to_string(i % 7) + ".invalid");
          resolver.lookup("127.0.0.1");
        }
      });
    }
    for (std::thread& t : threads) t.join();
    EXPECT_TRUE(eventually([&] { return resolver.lookup("localhost").state == status::resolved; }));
    for (int i = 0; i < 50; ++i) resolver.lookup("late-" + std::to_string(i) + ".invalid");
  }  // the lookup thread stops with names still queued
}

using OscResolverModule = zvr_test::osc_settings_fixture;

TEST_F(OscResolverModule, RepliesFromAnotherThreadWhileTheMainThreadSends) {
  zvr_test::udp_listener listener;
  ASSERT_TRUE(listener.ok());
  all_destinations_to(listener);
  config().set_string("/osc/sendingreply/", "address", "localhost");  // a name: looked up off-thread
  config().set_bool("/osc/", "sendingreply", true);
  zvr_osc osc;
  // The size includes the closing zero, making a datagram of 8 bytes.
  const char packet[] = "#bundle";
  std::thread replier([&] {
    for (int i = 0; i < 50; ++i) osc.send_reply(packet, sizeof packet);
  });
  for (int i = 0; i < 50; ++i) osc.send_to_target(packet, sizeof packet);
  // The thread uses the local module and packet, so it must end before they do; joining here also
  // completes the sending before the count.
  replier.join();
  int received = 0;
  while (!listener.receive(100).empty()) ++received;
  // Replies sent before the name is resolved may be missing, so the count can lie anywhere from 50
  // to 100.
  EXPECT_GE(received, 50);  // every target send; replies once localhost answered
}

}  // namespace
