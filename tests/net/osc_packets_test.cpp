// The module's own packets: live sign, time signal and IO events.
#include <climits>

#include "osc_test_support.h"

namespace {

using zvr_test::bundle_messages;

// The type tags fix the order and width of the values, which a receiver reads by position. The
// float was not set above and goes out as 0.
TEST(OscPackets, LiveSignCarriesTheFrameAndMachine) {
  osc_livesign_values v;
  v.frame_millis = 123456;
  v.frame_counter = 3086;
  v.cached_frame_bytes = 1 << 20;
  v.processor_cores = 8;
  v.render_width = 1920;
  v.render_height = 0;  // raised to 1
  const std::vector<char> packet = osc_livesign_packet(v);
  const std::vector<osc::ReceivedMessage> m = bundle_messages(packet);
  ASSERT_EQ(m.size(), 1u);
  EXPECT_STREQ(m[0].AddressPattern(), "/zvr/reply");
  EXPECT_STREQ(m[0].TypeTags(), "siiifiii");
  auto a = m[0].ArgumentsBegin();
  EXPECT_STREQ((a++)->AsString(), "livesign");
  EXPECT_EQ((a++)->AsInt32(), 123456);
  EXPECT_EQ((a++)->AsInt32(), 3086);
  EXPECT_EQ((a++)->AsInt32(), 1 << 20);
  EXPECT_EQ((a++)->AsFloat(), 0.0f);
  EXPECT_EQ((a++)->AsInt32(), 8);
  EXPECT_EQ((a++)->AsInt32(), 1920);
  EXPECT_EQ((a++)->AsInt32(), 1);
  EXPECT_GE(osc_processor_cores(), 1);
}

// The signal announces frame_millis + 1000 / framerate in whole milliseconds: 10000 + 33 at 30
// frames per second. In the last row the sum is 30 past the 32-bit maximum, and as the first step
// past it lands on INT32_MIN, the result is INT32_MIN + 29.
TEST(OscPackets, TimeSignalIsTheNextFrameTime) {
  struct {
    int32_t frame_millis;
    int framerate;
    int64_t expected;
    const char* why;
  } cases[] = {
      {10000, 25, 10040, "40 ms at 25 frames per second"},
      {10000, 30, 10033, "integer division"},
      {10000, 0, 10040, "a frame rate of 0 counts as 25, no division by zero"},
      {10000, -5, 10040, "so does a negative one"},
      {10000, 2000, 10000, "above 1000 the step is 0"},
      {INT32_MAX - 10, 25, static_cast<int64_t>(INT32_MIN) + 29, "the 32-bit sum wraps, then widens with its sign"},
  };
  for (const auto& c : cases) {
    const std::vector<char> packet = osc_time_signal_packet(c.frame_millis, c.framerate);
    const std::vector<osc::ReceivedMessage> m = bundle_messages(packet);
    ASSERT_EQ(m.size(), 1u) << c.why;
    EXPECT_STREQ(m[0].AddressPattern(), "/zvr/broadcast");
    // "h" is a 64-bit integer, although the sum is formed in 32 bits.
    EXPECT_STREQ(m[0].TypeTags(), "sh");
    auto a = m[0].ArgumentsBegin();
    EXPECT_STREQ((a++)->AsString(), "time_signal");
    EXPECT_EQ(a->AsInt64(), c.expected) << c.why;
  }
}

// The device, the input, the value with six decimals and the mode are joined by spaces. Modes
// other than 1, 2 and 3 become "none" and are not refused.
TEST(OscPackets, IoEventText) {
  struct {
    int mode;
    const char* expected;
  } cases[] = {
      {1, "midi1 note/60 0.500000 fix"},
      {2, "midi1 note/60 0.500000 increment"},
      {3, "midi1 note/60 0.500000 decrement"},
      {0, "midi1 note/60 0.500000 none"},
      {7, "midi1 note/60 0.500000 none"},
  };
  for (const auto& c : cases) EXPECT_EQ(osc_io_event_text("midi1", "note/60", 0.5f, c.mode), c.expected) << c.mode;

  const std::vector<char> packet = osc_io_event_packet("dmx ch1 1.000000 fix");
  const std::vector<osc::ReceivedMessage> m = bundle_messages(packet);
  ASSERT_EQ(m.size(), 1u);
  // The event goes out on the address that the dispatch reads as a simulated one, so a receiving
  // instance can replay it.
  EXPECT_STREQ(m[0].AddressPattern(), "/zvr/io/simulate");
  EXPECT_STREQ(m[0].ArgumentsBegin()->AsString(), "dmx ch1 1.000000 fix");
}

using OscModulePackets = zvr_test::osc_settings_fixture;

// Each send is tried against a real socket. The packets must equal what the free functions build,
// so the module adds only the settings and the destination.
TEST_F(OscModulePackets, SentThroughTheirDestinations) {
  zvr_test::udp_listener listener;
  ASSERT_TRUE(listener.ok());
  all_destinations_to(listener);
  zvr_osc osc;

  osc_livesign_values v;
  v.frame_millis = 1000;
  osc.send_livesign(v);  // "sendingreply" off: nothing
  osc.distribute_io_event("kbd", "a", 1.0f, 1);  // "distribute_io_events" off: nothing
  // One wait covers both calls above: a datagram from either would end it with data.
  EXPECT_TRUE(listener.receive(200).empty());

  config().set_bool("/osc/", "sendingreply", true);
  osc.send_livesign(v);
  EXPECT_EQ(listener.receive(2000), osc_livesign_packet(v));

  // The rate is left at 0 so that the module's own packet has to match one built with 25, that is
  // 5040.
  config().set_int("/performance/", "framerate", 0);
  osc.send_time_signal(5000);
  EXPECT_EQ(listener.receive(2000), osc_time_signal_packet(5000, 25));

  config().set_bool("/osc/broadcast/", "distribute_io_events", true);
  osc.distribute_io_event("kbd", "a", 0.5f, 2);
  const std::vector<char> packet = listener.receive(2000);
  const std::vector<osc::ReceivedMessage> m = bundle_messages(packet);
  ASSERT_EQ(m.size(), 1u);
  EXPECT_STREQ(m[0].ArgumentsBegin()->AsString(), "kbd a 0.500000 increment");
}

}  // namespace
