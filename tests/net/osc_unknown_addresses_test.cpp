// The count of messages to addresses that answer nothing: what the receive
// thread may count by itself, and the summaries the main thread writes.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "net/osc_unknown_addresses.h"

namespace {

using memory = osc_unknown_addresses::t_memory;
using clock_type = osc_unknown_addresses::clock;

// An OSC message without arguments, as its datagram.
std::string datagram(const std::string& address) {
  std::string m = address;
  m.append(4 - address.size() % 4, '\0');
  return m + std::string(",\0\0\0", 4);
}

bool counted_by_receiver(osc_unknown_addresses& unknown, const std::string& bytes, uint64_t generation) {
  return unknown.count_remembered(bytes.data(), bytes.size(), generation);
}

TEST(OscUnknownAddresses, TheReceiverCountsOnlyWhatIsRememberedAndStillHolds) {
  osc_unknown_addresses unknown;
  const auto t0 = clock_type::now();
  unknown.take_summary(t0, true);
  // Nothing is remembered before the main thread found it answering nothing.
  EXPECT_FALSE(counted_by_receiver(unknown, datagram("/nowhere"), 1));
  EXPECT_TRUE(unknown.count("/nowhere", memory::forever, 1));        // logged as it comes
  EXPECT_FALSE(unknown.count("/zvr/by/name", memory::name_generation, 1));
  EXPECT_FALSE(unknown.count("/zvr/track/active/x", memory::none, 1));
  struct {
    std::string bytes;
    uint64_t generation;
    bool counted;
  } cases[] = {
      {datagram("/nowhere"), 1, true},
      {datagram("/nowhere"), 7, true},  // outside "/zvr/": whatever the names do
      {datagram("/zvr/by/name"), 1, true},
      {datagram("/zvr/by/name"), 2, false},  // a widget was named since: the main thread looks again
      {datagram("/zvr/track/active/x"), 1, false},  // follows the show: never taken off the main thread
      {datagram("/zvr/other"), 1, false},
      {std::string("/nowhere"), 1, false},  // no end to the address: not a whole message
      {std::string("#bundle\0", 8) + datagram("/nowhere"), 1, false},  // bundles go to the main thread
      {std::string(), 1, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(counted_by_receiver(unknown, c.bytes, c.generation), c.counted) << c.bytes << " at " << c.generation;

  // Within the period nothing is reported; then the counted ones (not the
  // one logged) with the first of them.
  EXPECT_EQ(unknown.take_summary(t0 + osc_unknown_addresses::report_period / 2, true), "");
  const std::string summary = unknown.take_summary(t0 + osc_unknown_addresses::report_period, true);
  EXPECT_EQ(summary, "IO048: OSC: 5 more messages to unknown addresses in the last 0.25 s, the first to /zvr/by/name");
  // A new period logs its first again; an empty one reports nothing.
  const auto t1 = t0 + 2 * osc_unknown_addresses::report_period;
  EXPECT_EQ(unknown.take_summary(t1, true), "");
  EXPECT_TRUE(unknown.count("/zvr/by/name", memory::name_generation, 2));
  EXPECT_TRUE(counted_by_receiver(unknown, datagram("/zvr/by/name"), 2));

  // Counting off (messages dumped, or receiving switched off): every message
  // goes to the main thread, and nothing is remembered meanwhile.
  unknown.take_summary(t1 + osc_unknown_addresses::report_period, false);
  EXPECT_FALSE(counted_by_receiver(unknown, datagram("/nowhere"), 2));
  unknown.count("/nowhere", memory::forever, 2);
  unknown.take_summary(t1 + 2 * osc_unknown_addresses::report_period, true);
  EXPECT_FALSE(counted_by_receiver(unknown, datagram("/nowhere"), 2));
}

TEST(OscUnknownAddresses, ManyDistinctAddressesKeepTheMemoryBounded) {
  osc_unknown_addresses unknown;
  for (std::size_t i = 0; i < 3 * osc_unknown_addresses::remembered_limit; ++i)
    unknown.count("/nowhere/" + std::to_string(i), memory::forever, 0);
  // The latest are still remembered, the earliest went with a full memory.
  EXPECT_TRUE(counted_by_receiver(
      unknown, datagram("/nowhere/" + std::to_string(3 * osc_unknown_addresses::remembered_limit - 1)), 0));
  EXPECT_FALSE(counted_by_receiver(unknown, datagram("/nowhere/0"), 0));
  // An address longer than is worth remembering stays the main thread's.
  const std::string longest = "/" + std::string(osc_unknown_addresses::remembered_address_max - 1, 'x');
  unknown.count(longest, memory::forever, 0);
  unknown.count(longest + "y", memory::forever, 0);
  EXPECT_TRUE(counted_by_receiver(unknown, datagram(longest), 0));
  EXPECT_FALSE(counted_by_receiver(unknown, datagram(longest + "y"), 0));
}

// The receive thread counts while the main thread counts, remembers and
// reports (ThreadSanitizer watches this one).
TEST(OscUnknownAddresses, CountsFromTheReceiveThreadAndTheMainThreadAddUp) {
  osc_unknown_addresses unknown;
  auto now = clock_type::now();
  unknown.take_summary(now, true);
  unknown.count("/nowhere", memory::forever, 0);  // logged
  const int sent = 20000;
  std::atomic<int> by_receiver{0};
  std::thread receiver([&] {
    const std::string bytes = datagram("/nowhere");
    for (int i = 0; i < sent; ++i) by_receiver += counted_by_receiver(unknown, bytes, 0);
  });
  long long reported = 0;
  int by_main = 0;
  const auto add = [&](const std::string& summary) {
    if (summary.empty()) return;
    reported += std::stoll(summary.substr(std::string("IO048: OSC: ").size()));
  };
  for (int i = 0; i < 2000; ++i) {
    by_main += !unknown.count("/zvr/by/name", memory::name_generation, static_cast<uint64_t>(i));
    now += osc_unknown_addresses::report_period / 10;
    add(unknown.take_summary(now, true));
  }
  receiver.join();
  add(unknown.take_summary(now + osc_unknown_addresses::report_period, true));
  EXPECT_EQ(by_receiver.load(), sent);
  EXPECT_EQ(reported, by_receiver.load() + by_main);
}

}  // namespace
