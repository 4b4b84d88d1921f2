// The DMX device: received universes become events only for changed
// channels (16-bit pairs as one), its key texts, its output writes, the
// per-frame Art-Net output merge, and Art-Net input end to end on loopback.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "dmx_test_support.h"
#include "io/io_dmx.h"
#include "log_capture.h"
#include "platform/artnet_node.h"

namespace zvr_dmx_test {
namespace {

using bytes = std::vector<uint8_t>;
namespace artnet = zvr_platform::artnet;

// Fixture whose device is built on the first call of dmx(), not in SetUp, so a test or a derived
// fixture can write its settings first and have the constructor see them.
class DmxDevice : public dmx_fixture {
 protected:
  void TearDown() override {
    // The device goes first, while what the base fixture set up still exists.
    device.reset();
    dmx_fixture::TearDown();
  }
  zvr_iodmx& dmx() {
    if (!device) {
      device = std::make_unique<zvr_iodmx>();
      zvr_set_iodmx_instance(device.get());
    }
    return *device;
  }
  // A universe with the given (channel number, byte) pairs set.
  static bytes frame_with(std::initializer_list<std::pair<int, uint8_t>> channels) {
    bytes f(dmx_universe_bytes, 0);
    // Keys count channels from 1 and frame bytes from 0, so the pair {10, 255} sets f[9]. A number
    // below 1 would index outside the vector.
    for (const auto& [n, b] : channels) f[static_cast<std::size_t>(n - 1)] = b;
    return f;
  }
  // The value dispatch hands on for (keyA, keyB), io_no_value when nothing was queued.
  float dispatched(int32_t keyA, int32_t keyB) {
    // The queue is looked at before dispatching, because get_value alone could hand back the value
    // of an earlier event and hide that the last frame posted nothing. Dispatching also empties
    // the queue for the next step.
    if (dmx().queued_count(keyA, keyB) == 0) return io_no_value;
    dmx().dispatch_events();
    return dmx().get_value(keyA, keyB);
  }
  std::unique_ptr<zvr_iodmx> device;
};

TEST_F(DmxDevice, KeyTextsRoundTrip) {
  EXPECT_EQ(dmx().key_text(0, 10), "1/10");
  EXPECT_EQ(dmx().key_text(1, 5), "2/5");
  EXPECT_EQ(dmx().key_text(io_no_key, 5), "-/-");
  EXPECT_EQ(dmx().key_text(0, io_no_key), "-/-");
  struct t_case {
    const char* text;
    int32_t keyA, keyB;
  };
  // Only the universe is shifted by one: "4/512" gives 3 and 512. A text with one bad half loses
  // both keys, so "0/10" does not keep its valid 10.
  const t_case cases[] = {
      {"1/10", 0, 10}, {"4/512", 3, 512}, {"2/5", 1, 5},         {"0/10", io_no_key, io_no_key},
      {"1/x", io_no_key, io_no_key},   {"10", io_no_key, io_no_key}, {"", io_no_key, io_no_key},
      {"99999999999/1", io_no_key, io_no_key},
  };
  for (const t_case& c : cases) {
    // Both start at 0, not at io_no_key, so a parser that returned early without writing its
    // results would fail on the refused texts.
    int32_t a = 0, b = 0;
    dmx().parse_key_text(c.text, a, b);
    EXPECT_EQ(a, c.keyA) << c.text;
    EXPECT_EQ(b, c.keyB) << c.text;
  }
}

TEST_F(DmxDevice, OnlyChangedChannelsBecomeEvents) {
  dmx().post_input_frame(0, frame_with({{10, 255}}).data());
  EXPECT_EQ(dmx().queued_count(0, 10), 1u);
  EXPECT_FLOAT_EQ(dispatched(0, 10), 1.0f) << "255 is exactly 1.0";
  dmx().post_input_frame(0, frame_with({{10, 255}}).data());
  EXPECT_EQ(dmx().queued_count(0, 10), 0u) << "the same frame again posts nothing";
  dmx().post_input_frame(0, frame_with({{10, 51}}).data());
  EXPECT_FLOAT_EQ(dispatched(0, 10), 51 * 0.003921569f);
  // Universes beyond the four, and no frame, are ignored.
  dmx().post_input_frame(4, frame_with({{1, 1}}).data());
  dmx().post_input_frame(-1, frame_with({{1, 1}}).data());
  dmx().post_input_frame(0, nullptr);
  EXPECT_EQ(dmx().queued_count(4, 1), 0u);
}

TEST_F(DmxDevice, SixteenBitPairsPostOnceOnTheCoarseChannel) {
  // The lines have to be loaded before the first frame: they make channels 1 and 2 count as one
  // value, where an unmapped channel 2 would post an event of its own.
  dmx().load_maplines(*map_of({{0, 1, "/zvr/test/fine", 11}, {0, 512, "/zvr/test/last", 11}}));
  struct t_step {
    const char* why;
    bytes frame;
    float value;  // posted on (0, 1)
  };
  // The stored curve: coarse / 255 + fine / 65025, kept for the maps made with it.
  const t_step steps[] = {
      {"coarse 128", frame_with({{1, 128}}), 0.50196081f},
      {"only the fine byte changes", frame_with({{1, 128}, {2, 255}}), 0.5058824f},
      {"both full", frame_with({{1, 255}, {2, 255}}), 1.0039216f},
      {"(0, 255) lies below (1, 0)", frame_with({{2, 255}}), 255 * 1.5378702e-05f},
  };
  // The steps depend on their order, since each frame is compared with the one before. The second
  // changes only byte 2 and still posts on channel 1: 128 / 255 + 255 / 65025 = 0.5058824. With
  // both bytes full the sum is 1.0039216, so a value from this curve can exceed 1.
  for (const t_step& s : steps) {
    dmx().post_input_frame(0, s.frame.data());
    // Checked ahead of dispatched(), which would empty the queue and make this pass whatever was
    // posted.
    EXPECT_EQ(dmx().queued_count(0, 2), 0u) << s.why << ": the fine channel posts nothing";
    EXPECT_NEAR(dispatched(0, 1), s.value, 1e-6) << s.why;
  }
  // Channel 512's fine byte is the frame's byte 512: inside the universe, 0.
  dmx().post_input_frame(0, frame_with({{512, 255}}).data());
  EXPECT_FLOAT_EQ(dispatched(0, 512), 1.0f);
}

TEST_F(DmxDevice, FramesBeforeStartUpEndsPostNothingButCount) {
  // This flag is a global. The checks up to its reset are EXPECTs, which carry on after a failure;
  // an ASSERT here would leave the test with the flag still false.
  zvr_startup_complete = false;
  dmx().post_input_frame(1, frame_with({{3, 30}}).data());
  dmx().post_input_frame(0, frame_with({{7, 70}}).data());
  EXPECT_EQ(dmx().queued_count(1, 3), 0u);
  EXPECT_EQ(dmx().queued_count(0, 7), 0u);
  zvr_startup_complete = true;
  // The first frame after it posts what differs from 0 in every universe.
  dmx().post_input_frame(0, frame_with({{7, 70}}).data());
  // The frame is identical to the one received during start-up and still posts, so frames that
  // arrive early must not become the state that later ones are compared with.
  EXPECT_EQ(dmx().queued_count(0, 7), 1u);
  // Universe 1 gets no new frame here: its event comes from the bytes kept during start-up,
  // released by a frame for universe 0.
  EXPECT_EQ(dmx().queued_count(1, 3), 1u);
}

TEST_F(DmxDevice, OutputWritesAreCheckedAndSendUsesTheChannelNumber) {
  zvr_test::log_capture log;
  // set_output_channel counts channels from 0, while send takes the channel number from 1. The
  // neighbour at index 10 is read below to catch a send that is off by one.
  EXPECT_TRUE(dmx().set_output_channel(0, 0, 255));
  EXPECT_EQ(dmx().output_channel(0, 0), 255);
  // Feedback for the line on "1/10" reaches DMX channel 10 (index 9).
  EXPECT_TRUE(dmx().send(0, 10, 1.0f));
  EXPECT_EQ(dmx().output_channel(0, 9), 255);
  EXPECT_EQ(dmx().output_channel(0, 10), 0);
  EXPECT_TRUE(dmx().send(3, 512, 0.5f));
  EXPECT_EQ(dmx().output_channel(3, 511), 127) << "floor(0.5 * 255)";
  struct t_case {
    const char* why;
    std::function<bool()> write;
    const char* message;
  };
  // The writes are lambdas so that each runs inside the loop, after the log was emptied. NaN has
  // its own row because it is neither below 0 nor above 1, and a test for those two alone would
  // let it through.
  const t_case refused[] = {
      {"value above 1", [&] { return dmx().send(0, 1, 1.5f); }, "Send DMX: value out of range [ 0..1 ]"},
      {"negative value", [&] { return dmx().send(0, 1, -0.1f); }, "Send DMX: value out of range [ 0..1 ]"},
      {"NaN", [&] { return dmx().send(0, 1, std::nanf("")); }, "Send DMX: value out of range [ 0..1 ]"},
      {"channel number 0", [&] { return dmx().send(0, 0, 1.0f); }, "Send DMX: second index out of range [ 1..512 ]"},
      {"universe 5", [&] { return dmx().set_output_channel(4, 0, 1); }, "Send DMX: first index out of range [ 1..4 ]"},
      {"index 512", [&] { return dmx().set_output_channel(0, 512, 1); },
       "Send DMX: second index out of range [ 1..512 ]"},
      {"index -1", [&] { return dmx().set_output_channel(0, -1, 1); }, "Send DMX: second index out of range [ 1..512 ]"},
  };
  for (const t_case& c : refused) {
    // Several rows expect the same text, so a message left from the previous row would satisfy the
    // next one.
    log.clear();
    EXPECT_FALSE(c.write()) << c.why;
    EXPECT_TRUE(log.contains(c.message)) << c.why;
  }
  wxString a, b;
  int32_t min_a = 0, max_a = 0, min_b = 0, max_b = 0;
  EXPECT_TRUE(dmx().get_output_address_format(a, b, min_a, max_a, min_b, max_b));
  EXPECT_EQ(a, "Universe Index");
  EXPECT_EQ(b, "First DMX Channel");
  // The limits are the numbers a user types, counted from 1, not the indexes set_output_channel
  // takes.
  EXPECT_EQ(std::vector<int32_t>({min_a, max_a, min_b, max_b}), std::vector<int32_t>({1, 4, 1, 512}));
}

TEST_F(DmxDevice, InputLogNamesChannelReceiverAndScaledValue) {
  config().set_bool("/io/dmx/", "log_dmx_input", true);
  zvr_test::log_capture log;
  t_eventmap line;
  line.keyB = 7;
  line.receiver = "/zvr/render/opacity";
  t_ioevent event;
  event.value = 0.5f;
  dmx().dispatch_events();  // the frame reads the setting
  dmx().on_input(event, line);
  // 0.5 is logged as 128, while send stores 127 for the same value: the log and the output scale
  // differently, so one cannot stand in for the other.
  EXPECT_TRUE(log.contains("DMX Input: (007) /zvr/render/opacity, 0.500000, 128"));
}

// Art-Net with the node on this process's loopback address and the fixed
// port; its output goes to a peer on another loopback address.
class DmxArtnet : public DmxDevice {
 protected:
  void SetUp() override {
    DmxDevice::SetUp();
    config().set_bool("/io/dmx/artnet/", "open_artnet", true);
    config().set_int("/io/dmx/artnet/", "subnet", 0);
    config().set_int("/io/dmx/artnet/", "firstuniverse", 1);
    // With the first universe at 1 and a count of 3, Art-Net addresses 1 to 3 become the device's
    // universes 0 to 2.
    config().set_int("/io/dmx/artnet/", "universe_count", 3);
    // Bound before any device exists, so that what the node sends waits in the socket until a test
    // reads it.
    peer = std::make_unique<udp_peer>(peer_address(), artnet::udp_port);
    ASSERT_TRUE(peer->ok()) << "cannot bind " << peer_address();
  }
  void TearDown() override {
    // The device closes its node before the peer's socket goes away.
    DmxDevice::TearDown();
    peer.reset();
  }
  // The next DMX datagram the peer receives (announcements skipped).
  bool next_dmx(bytes& datagram, artnet::dmx_packet& p) {
    // An empty datagram means that nothing came within a second. The limit of ten keeps a stream
    // of other packets from holding the test forever.
    for (int i = 0; i < 10; ++i) {
      datagram = peer->receive(1000);
      if (datagram.empty()) return false;
      if (artnet::parse_dmx(datagram.data(), datagram.size(), p)) return true;
    }
    return false;
  }
  std::unique_ptr<udp_peer> peer;
};

TEST_F(DmxArtnet, PeerUniverseTwoChannelFiveMovesTheWidgetOnTwoFive) {
  zvr_test::log_capture log;
  value_widget& w = widget("/zvr/test/artnet");
  int32_t a = 0, b = 0;
  dmx().parse_key_text("2/5", a, b);
  dmx().load_maplines(*map_of({{a, b, "/zvr/test/artnet", 1}}));
  ASSERT_TRUE(dmx().artnet_open());
  EXPECT_TRUE(log.contains("Started artnet on " + program_address())) << "the interface it is on";
  bytes channels(512, 0);
  // Index 4 is channel 5, and address 2 in the packet is universe index 1, which together make the
  // key (1, 5) parsed from "2/5".
  channels[4] = 255;
  ASSERT_TRUE(peer->send_to(program_address(), artnet::udp_port,
                            artnet::make_dmx(2, 1, channels.data(), channels.size())));
  ASSERT_TRUE(eventually([&] { return dmx().queued_count(1, 5) > 0; }));
  dmx().dispatch_events();
  EXPECT_FLOAT_EQ(w.getValue(), 1.0f);
}

TEST_F(DmxArtnet, ShortPacketLeavesTheRestOfTheUniverseAtZero) {
  ASSERT_TRUE(dmx().artnet_open());
  // Every channel is first raised to 10, so that a later fall to 0 is a change and posts an event.
  const bytes full(512, 10);
  ASSERT_TRUE(peer->send_to(program_address(), artnet::udp_port, artnet::make_dmx(1, 1, full.data(), 512)));
  ASSERT_TRUE(eventually([&] { return dmx().queued_count(0, 512) > 0; }));
  // Without this dispatch the events of the first packet would still be queued, and the second
  // wait would end before the short packet arrived.
  dmx().dispatch_events();
  const bytes short_one(24, 20);
  ASSERT_TRUE(peer->send_to(program_address(), artnet::udp_port, artnet::make_dmx(1, 2, short_one.data(), 24)));
  // Channel 512 is not in the 24-byte packet. Its event is the fall from 10 to 0, which comes only
  // if the missing channels are cleared.
  ASSERT_TRUE(eventually([&] { return dmx().queued_count(0, 512) > 0; }));
  dmx().dispatch_events();
  EXPECT_FLOAT_EQ(dmx().get_value(0, 24), 20 * 0.003921569f);
  EXPECT_FLOAT_EQ(dmx().get_value(0, 25), 0.0f) << "channels past the packet read 0";
  EXPECT_FLOAT_EQ(dmx().get_value(0, 512), 0.0f);
}

TEST_F(DmxArtnet, RequestsOfAFrameAreMergedPerUniverseAndSpill) {
  zvr_test::log_capture log;
  t_artnet_send_request r;
  r.universe = 1;
  r.first_channel = 500;
  r.data.assign(20, 0);
  // The bytes are 1 to 20, all different, so a shifted or lost byte shows in the comparison.
  // Indexes 500 to 511 hold the first twelve.
  for (int i = 0; i < 20; ++i) r.data[static_cast<std::size_t>(i)] = static_cast<uint8_t>(i + 1);
  dmx().request_artnet_send(r);
  // Outside the universe: refused with a note, never copied.
  for (int32_t first : {512, -1, 100000}) {
    t_artnet_send_request bad;
    // No good request uses universe 3, so a refused one that slipped through would arrive as an
    // extra datagram.
    bad.universe = 3;
    bad.first_channel = first;
    bad.data.assign(8, 0xFF);
    dmx().request_artnet_send(bad);
  }
  dmx().dispatch_events();
  EXPECT_TRUE(log.contains("first channel 512 outside 0..511"));
  EXPECT_TRUE(log.contains("first channel -1 outside 0..511"));

  // Keyed by port address, so the order in which the universes are sent does not matter.
  std::map<int, bytes> sent;
  bytes datagram;
  artnet::dmx_packet p;
  while (sent.size() < 2 && next_dmx(datagram, p)) sent[p.port_address] = bytes(p.data, p.data + p.length);
  ASSERT_EQ(sent.size(), 2u);
  bytes one(512, 0), two(512, 0);
  for (int i = 0; i < 12; ++i) one[static_cast<std::size_t>(500 + i)] = static_cast<uint8_t>(i + 1);
  // The remaining eight bytes, 13 to 20, go on at the start of the next universe, indexes 0 to 7.
  for (int i = 0; i < 8; ++i) two[static_cast<std::size_t>(i)] = static_cast<uint8_t>(13 + i);
  EXPECT_EQ(sent[1], one);
  EXPECT_EQ(sent[2], two);
  EXPECT_TRUE(peer->receive(200).empty()) << "universe 3 got nothing, and each universe went once";
}

TEST_F(DmxArtnet, ReopeningLeavesOneNodeAndSwitchedOffOpensNothing) {
  ASSERT_TRUE(dmx().artnet_open());
  // Called with a node still open: the old one has to release the port before the new one binds
  // it.
  EXPECT_TRUE(dmx().open_artnet_input()) << "the fixed port is free again once the old node is closed";
  EXPECT_TRUE(dmx().artnet_open());
  config().set_bool("/io/dmx/artnet/", "open_artnet", false);
  // The capture begins only now, after the openings above, because closing a node that is switched
  // off must log nothing.
  zvr_test::log_capture log;
  // Being switched off counts as success, so true does not mean that a node is open; artnet_open()
  // tells that.
  EXPECT_TRUE(dmx().open_artnet_input());
  EXPECT_FALSE(dmx().artnet_open());
  EXPECT_TRUE(log.records().empty());
}

TEST_F(DmxDevice, ArtnetOnAnAddressNoInterfaceHasIsReported) {
  config().set_bool("/io/dmx/artnet/", "open_artnet", true);
  // An address of no interface here: the node cannot open, so no socket is
  // made; the output still points at loopback should that ever change.
  config().set_string("/io/dmx/artnet/", "output_address", "127.0.0.1");
  config().set_string("/io/dmx/artnet/", "networkinterface", "192.0.2.1");  // a documentation address
  zvr_test::log_capture log;
  // This call builds the device, so the three settings above have to be written before it.
  EXPECT_FALSE(dmx().artnet_open());
  EXPECT_TRUE(log.contains("Unable to open artnet interface: (Art-Net) "));
}

}  // namespace
}  // namespace zvr_dmx_test
