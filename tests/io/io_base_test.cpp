/*
 * Follows input events through a device: post_event queues a value under its key pair, a frame
 * dispatches the queues to the lines set by apply_maplines, and those lines change nodes or are
 * recorded. Around that path the tests check the queue bound, simulated event texts, feedback to
 * the device, attached displays, the device list and forwarding over OSC. Configuration and the
 * OSC module are shared by the whole process, so tests that change them put back what later tests
 * depend on. A posted value shows in get_value only after a frame has run.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include <oscpack/osc/OscReceivedElements.h>

#include "../net/udp_listener.h"
#include "io_test_support.h"
#include "log_capture.h"
#include "net/osc_module.h"

using namespace zvr_iotest;

namespace {

// Adds control of the queue bound and the log level to the common device fixture.
class IoBase : public io_fixture {
 protected:
  // Puts the bound back to 10 and the level to 1 and has them read again, so no later test
  // inherits a tiny queue. This comes before the base TearDown, while the fixture's configuration
  // is still in use.
  void TearDown() override {
    cfg->set_int("/io/base/", "maxqueue", 10);
    cfg->set_int("/stability/", "loglevel", 1);
    io_reload_flood_settings();
    io_fixture::TearDown();
  }
  // The reload comes after both writes, so the flood check works with the new pair of values.
  void set_flood(int32_t max_queue, int32_t log_level) {
    cfg->set_int("/io/base/", "maxqueue", max_queue);
    cfg->set_int("/stability/", "loglevel", log_level);
    io_reload_flood_settings();
  }
  // The values dispatched for (0, 5), frame by frame, until its queue is
  // empty; through a line that takes every event (a passing one takes the newest).
  std::vector<float> drain(probe_device& d, int32_t a, int32_t b) {
    std::vector<float> values;
    // The events were posted before this call, so the check also relies on queues outliving a
    // change of map.
    d.apply_maplines(*map_of({{a, b, "/zvr/render/opacity", 0}}));
    // Frames are 40 ms apart. One event leaves the queue in each, so get_value after a frame is
    // exactly the value that frame took.
    for (int frame_no = 1; d.queued_count(a, b) > 0; ++frame_no) {
      frame(frame_no * 40.0);
      values.push_back(d.get_value(a, b));
    }
    return values;
  }
};

// The note carries the queue length found before the new event goes in. The first post finds
// nothing and is silent, posts 2 to 11 report 1 to 10, and post 12 reports 10 again because the
// bound held. That makes eleven notes for twelve posts.
TEST_F(IoBase, QueueKeepsTheNewestEventsAndNotesFloodingAtLevelThree) {
  struct {
    int32_t max_queue;
    int posts;
    std::vector<float> kept;  // values posted are 1, 2, ... (tenths)
    const char* why;
  } cases[] = {
      {10, 12, {0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 0.9f, 1.0f, 1.1f, 1.2f}, "the two oldest give way"},
      {1, 3, {0.3f}, "a bound of 1 keeps just the newest"},
      {0, 3, {0.3f}, "so does a bound of 0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    set_flood(c.max_queue, 3);
    zvr_test::log_capture log;
    for (int i = 1; i <= c.posts; ++i) device->post_event(0, 5, i / 10.0f, io_mode_fix, io_tag_midi);
    std::vector<std::string> notes;
    // Collects the counts only: the prefix is 32 characters long, so substr(32) leaves the number.
    for (const std::string& t : log.texts(wxLOG_Status))
      if (t.rfind("IO012: Event flooding - queued: ", 0) == 0) notes.push_back(t.substr(32));
    if (c.max_queue == 10) {
      const std::vector<std::string> counts = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "10"};
      EXPECT_EQ(notes, counts);
    }
    const std::vector<float> got = drain(*device, 0, 5);
    ASSERT_EQ(got.size(), c.kept.size());
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_FLOAT_EQ(got[i], c.kept[i]);
  }
}

// Each key pair has a bound of its own. Five posts on (0, 5) leave two there, while the one on (0,
// 6) neither loses its place nor takes one away.
TEST_F(IoBase, FloodingIsQuietBelowLevelThreeAndPairsNeverPushEachOtherOut) {
  set_flood(2, 2);
  zvr_test::log_capture log;
  for (int i = 0; i < 5; ++i) device->post_event(0, 5, 0.1f, io_mode_fix, io_tag_midi);
  device->post_event(0, 6, 0.2f, io_mode_fix, io_tag_midi);
  EXPECT_FALSE(log.contains("IO012"));
  EXPECT_EQ(device->queued_count(0, 5), 2u);
  EXPECT_EQ(device->queued_count(0, 6), 1u);
}

// Tells three states apart: -33 for a pair the device has no entry for, 0 once a line has made the
// entry, and the event's value after a frame. Posting alone changes nothing.
TEST_F(IoBase, GetValueIsTheLastDispatchedValue) {
  EXPECT_FLOAT_EQ(device->get_value(1, 7), -33.0f) << "never seen";
  device->apply_maplines(*map_of({{1, 7, "/zvr/render/opacity", 1}}));
  EXPECT_FLOAT_EQ(device->get_value(1, 7), 0.0f) << "a line, no event yet";
  device->post_event(1, 7, 0.4f, io_mode_fix, io_tag_midi);
  EXPECT_FLOAT_EQ(device->get_value(1, 7), 0.0f) << "posted is not dispatched";
  frame(40.0);
  EXPECT_FLOAT_EQ(device->get_value(1, 7), 0.4f);
  EXPECT_TRUE(device->has_maplines(1, 7));
}

// A text holds items separated by commas, each with device, key pair, value and mode word; a
// missing mode counts as fix. The bad items differ in which part cannot be read, and "probex"
// shows that a device name must match in full.
TEST_F(IoBase, SimulatedTextsPostEventsOrReportTheBadItem) {
  probe_device* dmx = make_device("dmx", io_tag_dmx);
  struct {
    const char* text;
    const char* report;  // nullptr: posts
  } cases[] = {
      {"probe 1/7 0.5, dmx 1/10 1 Decrement", nullptr},
      {"probe", "simulate event: not enough arguments"},
      {"nosuch 1/1", "simulate event: cannot read receiver nosuch"},
      {"probe 1/1 x1", "simulate event: cannot read value"},
      {"probe 1-1 1", "simulate event: cannot read event, copy/paste from I/O panel"},
      {"probex 1/1", "simulate event: cannot read receiver probex"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    cfg->set_int("/stability/", "lasterrcount", 0);
    zvr_test::log_capture log;
    simulate_io_event(c.text);
    // The good text has no report to look for; the queue counts after the loop prove that it
    // posted.
    if (c.report) {
      EXPECT_TRUE(log.contains(c.report));
    }
  }
  // Only the first text posted anything: one event each.
  device->apply_maplines(*map_of({{1, 7, "/zvr/render/opacity", 1}}));
  dmx->apply_maplines(*map_of({{1, 10, "/zvr/render/speed", 6, 0.5, 0.0}}));
  EXPECT_EQ(device->queued_count(1, 7), 1u);
  EXPECT_EQ(dmx->queued_count(1, 10), 1u);
  // None of the bad items aimed at 1/1 may have queued anything before it was turned down.
  EXPECT_EQ(device->queued_count(1, 1), 0u);
  // The start value for the step line: 0.8 less the delta of 0.5 gives the 0.3 expected below.
  child("speed").setValue(0.8f);
  frame(40.0);
  frame(80.0);
  EXPECT_FLOAT_EQ(child("opacity").getValue(), 0.5f) << "mode fix, value 0.5";
  EXPECT_NEAR(child("speed").getValue(), 0.3f, 1e-6) << "Decrement negates the delta";
}

// Device names match in any case. Both texts step the speed up by the delta: 0.5 becomes 0.75 with
// "increment", then 1.0 with the unknown word, since fix also steps upwards.
TEST_F(IoBase, ModeWordsAndTheCaseOfTheDeviceName) {
  device->apply_maplines(*map_of({{0, 1, "/zvr/render/speed", 6, 0.25, 0.0}}));
  child("speed").setValue(0.5f);
  simulate_io_event("PROBE 0/1 1 increment");
  frame(40.0);
  frame(80.0);
  EXPECT_FLOAT_EQ(child("speed").getValue(), 0.75f);
  simulate_io_event("Probe 0/1 1 whatever");  // any other word is "fix"
  frame(120.0);
  frame(160.0);
  EXPECT_FLOAT_EQ(child("speed").getValue(), 1.0f);
}

// The lookup key is the line's receiver in lower case, and the address passed in is compared as it
// is. The mixed-case call therefore sends nothing, which leaves one entry in sent.
TEST_F(IoBase, FeedbackFollowsTheLowerCasedReceiverOfTheCurrentMap) {
  device->apply_maplines(*map_of({{1, 7, "/zvr/Render/Opacity", 1}, {1, 8, "/zvr/render/speed", 1}}));
  device->send_to_receiver("/zvr/render/opacity", 0.25f);
  device->send_to_receiver("/zvr/Render/Opacity", 0.5f);  // callers lower-case first
  ASSERT_EQ(device->sent.size(), 1u);
  EXPECT_EQ(device->sent[0].keyA, 1);
  EXPECT_EQ(device->sent[0].keyB, 7);
  EXPECT_FLOAT_EQ(device->sent[0].value, 0.25f);
  // A reload that drops the line drops its feedback: no motor fader moves for an unmapped address.
  device->apply_maplines(*map_of({{1, 8, "/zvr/render/speed", 1}}));
  device->send_to_receiver("/zvr/render/opacity", 0.75f);
  device->send_to_receiver("/zvr/render/speed", 1.0f);
  ASSERT_EQ(device->sent.size(), 2u);
  EXPECT_EQ(device->sent[1].keyB, 8);
}

// A line of type 11 uses its own channel and the next: at 10 it also takes 11. The second map
// moves that type to channel 20, so 21 becomes used while 10 and 11 must be forgotten, or stale
// answers would outlive the map.
TEST_F(IoBase, DoublePrecisionAndChannelUseAreCachedUntilTheMapChanges) {
  device->apply_maplines(*map_of({{0, 10, "/zvr/render/opacity", 11}, {0, 20, "/zvr/render/speed", 1}}));
  EXPECT_TRUE(device->is_double_precision(0, 10));
  EXPECT_FALSE(device->is_double_precision(0, 20));
  EXPECT_TRUE(device->is_channel_used(0, 11)) << "the fine byte of the 16-bit line below";
  EXPECT_TRUE(device->is_channel_used(0, 20));
  EXPECT_FALSE(device->is_channel_used(0, 21));
  device->apply_maplines(*map_of({{0, 20, "/zvr/render/speed", 11}}));
  EXPECT_FALSE(device->is_double_precision(0, 10));
  EXPECT_FALSE(device->is_channel_used(0, 11));
  EXPECT_TRUE(device->is_channel_used(0, 21));
}

TEST_F(IoBase, PairsOfAnyKeysQueueAnswerAndDispatchInKeyOrder) {
  // Pairs inside the devices' usual ranges and far outside them, mixed.
  const std::vector<std::pair<int32_t, int32_t>> pairs = {{20, 0}, {0, 600}, {0, 3}, {-5, 1}, {15, 527}, {0, 528}};
  std::vector<t_line> lines;
  for (const auto& p : pairs) lines.push_back({p.first, p.second, "/zvr/render/opacity", 11});
  device->apply_maplines(*map_of(lines));
  for (const auto& p : pairs) {
    SCOPED_TRACE(std::to_string(p.first) + "/" + std::to_string(p.second));
    EXPECT_TRUE(device->is_double_precision(p.first, p.second));
    // Two channels on is past both bytes of the 16-bit line and is no other pair of the list.
    EXPECT_FALSE(device->is_double_precision(p.first, p.second + 2));
    device->post_event(p.first, p.second, 0.5f, io_mode_fix, io_tag_midi);
    device->post_event(p.first, p.second, 0.5f, io_mode_fix, io_tag_midi);
    EXPECT_EQ(device->queued_count(p.first, p.second), 2u);
  }
  device->apply_maplines(*map_of({}));
  for (const auto& p : pairs) EXPECT_FALSE(device->is_double_precision(p.first, p.second)) << "emptied with the map";
  // Notes the keys of each line in the order the device calls them.
  struct order : probe_device {
    using probe_device::probe_device;
    void on_input(const t_ioevent&, const t_eventmap& line) override { seen.push_back({line.keyA, line.keyB}); }
    std::vector<std::pair<int32_t, int32_t>> seen;
  };
  // Clears the stored mappings under this device's name before it is built, so only the lines
  // applied here count.
  cfg->remove_section("/ordermappings/");
  order rec("order", io_tag_midi);
  rec.apply_maplines(*map_of(lines));
  for (const auto& p : pairs) rec.post_event(p.first, p.second, 0.5f, io_mode_fix, io_tag_midi);
  rec.dispatch_events();
  // Events were posted in list order but must arrive sorted by keyA, then keyB: (-5, 1) first,
  // then (0, 3), (0, 528), (0, 600), (15, 527) and (20, 0).
  std::vector<std::pair<int32_t, int32_t>> sorted = pairs;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(rec.seen, sorted);
}

// Replay posts once for each pass line and not once for each pair, so (0, 1) gets two events from
// its lines of type 1 and 11. The line of type 3 on (0, 2) gets none, since repeating its event
// would repeat its action.
TEST_F(IoBase, ReplayPostsTheLastEventOfEveryPassLine) {
  device->apply_maplines(*map_of({{0, 1, "/zvr/render/opacity", 1},
                                  {0, 1, "/zvr/render/level", 11},
                                  {0, 2, "/zvr/render/speed", 3, 0.5, 100}}));
  device->post_event(0, 1, 0.6f, io_mode_fix, io_tag_midi);
  device->post_event(0, 2, 0.6f, io_mode_fix, io_tag_midi);
  // Empties the queues first, so the counts below come from the replay alone.
  frame(40.0);
  device->replay_last_values();
  EXPECT_EQ(device->queued_count(0, 1), 2u) << "two pass lines, two posts";
  EXPECT_EQ(device->queued_count(0, 2), 0u);
}

// Attaching the same display twice must keep a single entry. A display that is destroyed has to
// take itself off the device, because the device holds plain pointers and writes through them on
// dispatch.
TEST_F(IoBase, DisplaysSeeTheirPairAndLeaveEveryDeviceWhenTheyGo) {
  auto display = std::make_unique<zvr_iodisplay>();
  device->attach_display(display.get(), 3, 4);
  device->attach_display(display.get(), 3, 4);
  ASSERT_NE(device->find_entry(3, 4), nullptr);
  EXPECT_EQ(device->find_entry(3, 4)->displays.size(), 1u);
  EXPECT_TRUE(device->has_maplines(3, 4)) << "an attached display makes the entry";
  device->post_event(3, 4, 0.7f, io_mode_fix, io_tag_midi);
  frame(1234.0);
  EXPECT_EQ(display->last_event_ms, 1234);
  EXPECT_FLOAT_EQ(display->last_value, 0.7f);
  display.reset();
  EXPECT_TRUE(device->find_entry(3, 4)->displays.empty());
  device->post_event(3, 4, 0.1f, io_mode_fix, io_tag_midi);
  frame(1274.0);  // would write into the freed display
}

// The list follows construction order, and names are found in any case but only in full.
// Destroying the device through pop_back must also take it off the list, or the list would keep a
// dangling pointer.
TEST_F(IoBase, DevicesListInConstructionOrderAndLeaveWhenDestroyed) {
  probe_device* second = make_device("second", io_tag_dmx);
  const std::vector<zvr_iobase*> expected = {device, second};
  EXPECT_EQ(io_devices(), expected);
  EXPECT_EQ(find_io_device("SECOND"), second);
  EXPECT_EQ(find_io_device("secon"), nullptr);
  devices.pop_back();
  EXPECT_EQ(io_devices(), std::vector<zvr_iobase*>{device});
}

// Two threads post and query while this one dispatches and swaps the map. The swapped map has the
// same content, so the mapped pair stays double precision throughout.
TEST_F(IoBase, OtherThreadsPostWhileTheMainThreadDispatchesAndReloads) {
  device->apply_maplines(*map_of({{0, 1, "/zvr/render/opacity", 11}}));
  std::atomic<bool> stop{false};
  std::atomic<int> queries{0};
  std::vector<std::thread> producers;
  for (int t = 0; t < 2; ++t)
    producers.emplace_back([&, t] {
      for (int i = 0; !stop; ++i) {
        // The thread number is keyA and keyB runs over 0 to 63, so thread 0 also hits the mapped
        // pair while thread 1 fills pairs without lines.
        device->post_event(t, i % 64, 0.5f, io_mode_fix, io_tag_midi);
        if (device->is_double_precision(0, 1)) ++queries;
      }
    });
  // Until the producers have had their share, however the threads are scheduled.
  for (int f = 1; f <= 50 || (queries < 500 && f < 1000000); ++f) {
    frame(f * 40.0);
    if (f % 10 == 0) device->apply_maplines(*map_of({{0, 1, "/zvr/render/opacity", 11}}));
  }
  // Must come before the joins, since the producers loop until they see it.
  stop = true;
  for (std::thread& t : producers) t.join();
  EXPECT_GT(queries.load(), 0);
  EXPECT_TRUE(device->is_double_precision(0, 1));
}

// The argument of a "/zvr/io/simulate" bundle; empty for anything else.
std::string simulated_text(const std::vector<char>& packet) {
  // An empty packet is what the listener gives when nothing arrived in time.
  if (packet.empty()) return {};
  const osc::ReceivedPacket received(packet.data(), static_cast<osc::osc_bundle_element_size_t>(packet.size()));
  if (!received.IsBundle()) return {};
  const osc::ReceivedBundle bundle(received);
  // Only the first message of the bundle is looked at.
  const osc::ReceivedMessage message(*bundle.ElementsBegin());
  if (std::string(message.AddressPattern()) != "/zvr/io/simulate") return {};
  return message.ArgumentsBegin()->AsString();
}

// A post from the main thread is broadcast at once, without a frame. One from another thread is
// only queued, and goes out when the main thread dispatches.
TEST_F(IoBase, PostedEventsGoOutOverOscFromTheMainThreadOnly) {
  zvr_test::udp_listener instances;
  ASSERT_TRUE(instances.ok());
  const int32_t port_before = cfg->get_int("/osc/receiving/", "port", 7000);
  // Every destination the module knows on loopback before it exists, and
  // left there: no later module of this process reaches a default address.
  for (const char* section : {"/osc/sending/", "/osc/sendingreply/", "/osc/broadcast/"})
    cfg->set_string(section, "address", "127.0.0.1");
  cfg->set_int("/osc/receiving/", "port", instances.port());  // broadcasts go to the receive port
  cfg->set_bool("/osc/broadcast/", "distribute_io_events", true);
  auto osc = std::make_unique<zvr_osc>();
  set_osc_module(osc.get());

  device->post_event(1, 7, 0.5f, io_mode_fix, io_tag_midi);
  const std::string text = simulated_text(instances.receive(2000));
  EXPECT_EQ(text, "PROBE 1/7 0.500000 fix");
  // The forwarded text reads back as the same event.
  simulate_io_event(text);
  // One event from the direct post and one from reading the text back; no frame has run between
  // them.
  EXPECT_EQ(device->queued_count(1, 7), 2u);
  // Reading the text back posted an event that was broadcast too. Its packet is taken here, or the
  // check for silence below would find it.
  instances.receive(2000);

  // Another thread's post waits for the main thread's next dispatch.
  std::thread([this] { device->post_event(2, 9, 1.0f, io_mode_decrement, io_tag_midi); }).join();
  EXPECT_TRUE(instances.receive(200).empty());
  frame(40.0);
  EXPECT_EQ(simulated_text(instances.receive(2000)), "PROBE 2/9 1.000000 decrement");

  // The global pointer does not own the module, so it is cleared before the module is destroyed.
  set_osc_module(nullptr);
  osc.reset();
  cfg->set_bool("/osc/broadcast/", "distribute_io_events", false);
  cfg->set_int("/osc/receiving/", "port", port_before);
}

}  // namespace
