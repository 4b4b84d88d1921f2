// The program's Art-Net node on 127.0.0.1 against a plain UDP peer: DMX in
// on its ports, the local-sender rule, ArtPoll answered, DMX out; and the
// packet reader against malformed datagrams.
#include <gtest/gtest.h>

#include <mutex>

#include "dmx_test_support.h"
#include "platform/artnet_node.h"

namespace zvr_dmx_test {
namespace {

namespace artnet = zvr_platform::artnet;
using zvr_platform::artnet_node;
using bytes = std::vector<uint8_t>;

// Checks the Art-Net packet functions byte by byte, then a running node against a UDP peer on
// loopback. The fixture configures and starts the node with the peer as its send address; tests
// send datagrams to the node's bound port and call read_until, which keeps reading the node while
// its handler stores what arrives under a mutex. Replies and outgoing DMX are read back from the
// peer. The last tests open nodes of their own, to see an address refused and a missing
// destination respected.
bytes dmx_datagram(uint16_t port_address, const bytes& channels) {
  return artnet::make_dmx(port_address, 1, channels.data(), channels.size());
}

TEST(ArtnetPackets, DmxReaderRefusesWhatIsNotAWholePacket) {
  const bytes good = dmx_datagram(0x0102, bytes(24, 9));
  // Copies the good packet and changes one byte, so each such case differs from an accepted packet
  // in a single place.
  auto with = [&](std::size_t at, uint8_t value) {
    bytes b = good;
    b[at] = value;
    return b;
  };
  struct t_case {
    const char* why;
    bytes datagram;
    bool ok;
    std::size_t length;
  };
  // The header takes 18 bytes, with the channel count in bytes 16 and 17, high byte first. The
  // good packet holds 0 and 24 there, so 26 claims two channels more than were sent. The 513 case
  // sets 2 and 1, which is 2 * 256 + 1, and appends a byte so that all 513 channels are present:
  // only the upper limit can refuse it.
  const t_case cases[] = {
      {"24 channels", good, true, 24},
      {"the header alone", bytes(good.begin(), good.begin() + 18), false, 0},
      {"cut inside the header", bytes(good.begin(), good.begin() + 12), false, 0},
      {"length beyond the datagram", with(17, 26), false, 0},
      {"length 0", with(17, 0), false, 0},
      {"length 513", [&] { bytes b = dmx_datagram(0, bytes(512, 1)); b[16] = 2; b[17] = 1; b.push_back(0); return b; }(),
       false, 0},
      {"an odd length shorter than the datagram", with(17, 23), true, 23},
      {"another identifier", with(0, 'a'), false, 0},
      {"another op code", with(9, 0x20), false, 0},
  };
  for (const t_case& c : cases) {
    artnet::dmx_packet p;
    EXPECT_EQ(artnet::parse_dmx(c.datagram.data(), c.datagram.size(), p), c.ok) << c.why;
    if (c.ok) {
      EXPECT_EQ(p.length, c.length) << c.why;
      // Holds for all accepted cases, since they are made from the good packet; the fields of a
      // refused packet are not looked at.
      EXPECT_EQ(p.port_address, 0x0102) << c.why;
    }
  }
  artnet::dmx_packet p;
  EXPECT_FALSE(artnet::parse_dmx(nullptr, 0, p));
}

TEST(ArtnetPackets, DmxIsWrittenWithEvenLengthAndBigEndianCount) {
  const bytes b = dmx_datagram(0x0012, {1, 2, 3});
  // Three channels are padded with a zero to four. The assertion also guards the fixed indexes
  // read below.
  ASSERT_EQ(b.size(), 18u + 4u);
  // The explicit 8 keeps the zero after the name in the comparison; without it the string would
  // end after seven characters.
  EXPECT_EQ(std::string(b.begin(), b.begin() + 8), std::string("Art-Net\0", 8));
  // Byte orders are mixed: the op code 0x5000 and the port address 0x0012 go low byte first, the
  // channel count 4 goes high byte first.
  EXPECT_EQ(b[8], 0x00);
  EXPECT_EQ(b[9], 0x50);
  EXPECT_EQ(b[11], 14) << "protocol version";
  EXPECT_EQ(b[14], 0x12);
  EXPECT_EQ(b[15], 0x00);
  EXPECT_EQ(b[16], 0);
  EXPECT_EQ(b[17], 4);
  EXPECT_EQ(bytes(b.begin() + 18, b.end()), (bytes{1, 2, 3, 0}));
}

class ArtnetNode : public ::testing::Test {
 protected:
  // A node on 127.0.0.1, any free port, listening on universes 1 to 3 of subnet 0.
  void SetUp() override {
    // Port 0 lets the system pick a free port, so tests ask bound_port() where to send.
    node = std::make_unique<artnet_node>("127.0.0.1", 0);
    ASSERT_TRUE(node->valid()) << node->error();
    node->set_subnet_addr(0);
    for (int p = 0; p < 3; ++p) {
      node->set_port_type(p, artnet_node::port_output_enabled, 0);
      node->set_port_addr(p, artnet_node::direction_output, 1 + p);
    }
    node->allow_receiving_from_localhost(true);
    node->set_dmx_handler([this](int port, const uint8_t* data, std::size_t length) {
      std::lock_guard<std::mutex> lock(mutex);
      received.push_back({port, bytes(data, data + length)});
    });
    ASSERT_TRUE(peer.ok());
    // Has to come before start(), because the announcement sent there goes to this address.
    node->set_send_address("127.0.0.1", peer.port());
    ASSERT_TRUE(node->start()) << node->error();
    // The node tells the peer of itself as it starts.
    const bytes announcement = peer.receive(1000);
    // Receiving the announcement here also takes it out of the peer's queue, so a later test does
    // not mistake it for the answer it waits for.
    EXPECT_EQ(artnet::packet_opcode(announcement.data(), announcement.size()), artnet::op_poll_reply);
  }
  // Reads until the handler saw count universes or a second passed.
  std::size_t read_until(std::size_t count) {
    eventually(
        [&] {
          // The lock is taken only after the read: the handler locks the same mutex, which is not
          // recursive, and would block for good if it ran inside read() with the lock held.
          node->read(10);
          std::lock_guard<std::mutex> lock(mutex);
          return received.size() >= count;
        },
        1000);
    std::lock_guard<std::mutex> lock(mutex);
    return received.size();
  }
  struct t_received {
    int port;
    bytes data;
  };
  udp_peer peer;
  std::unique_ptr<artnet_node> node;
  std::mutex mutex;
  std::vector<t_received> received;  // mutex
};

TEST_F(ArtnetNode, UniverseArrivesOnThePortThatListensForIt) {
  bytes channels(24, 0);
  channels[4] = 255;  // channel 5
  ASSERT_TRUE(peer.send_to("127.0.0.1", node->bound_port(), dmx_datagram(2, channels)));
  ASSERT_EQ(read_until(1), 1u);
  EXPECT_EQ(received[0].port, 1) << "universe 2 is the second of 1 to 3";
  EXPECT_EQ(received[0].data, channels);
  // The port keeps its last universe for later reading, while port 0, which has received nothing,
  // gives an empty result.
  EXPECT_EQ(node->read_dmx(1), channels);
  EXPECT_TRUE(node->read_dmx(0).empty());

  // Universes the node does not listen on, and malformed packets, reach no port.
  peer.send_to("127.0.0.1", node->bound_port(), dmx_datagram(4, channels));
  // 0x12 is universe 2 of subnet 1. Its low half matches a universe the node listens for, so only
  // the subnet can keep it out.
  peer.send_to("127.0.0.1", node->bound_port(), dmx_datagram(0x12, channels));  // subnet 1
  bytes cut = dmx_datagram(1, channels);
  // The whole packet has 18 + 24 = 42 bytes. Cut to 30 it carries 12 channels but still claims 24,
  // and since universe 1 is listened for, only its length speaks against it.
  cut.resize(30);
  peer.send_to("127.0.0.1", node->bound_port(), cut);
  peer.send_to("127.0.0.1", node->bound_port(), bytes(2000, 'A'));
  // Asking for two universes makes this wait the full second; the count staying at 1 shows that
  // none of the four datagrams got through.
  EXPECT_EQ(read_until(2), 1u);
}

TEST_F(ArtnetNode, LocalSendersAreIgnoredUnlessAllowed) {
  node->allow_receiving_from_localhost(false);
  peer.send_to("127.0.0.1", node->bound_port(), dmx_datagram(1, {1, 2}));
  // The wait also lets the node read this datagram while the rule is in force. Left in the socket,
  // it could be counted after the rule is lifted.
  EXPECT_EQ(read_until(1), 0u);
  node->allow_receiving_from_localhost(true);
  peer.send_to("127.0.0.1", node->bound_port(), dmx_datagram(1, {1, 2}));
  EXPECT_EQ(read_until(1), 1u);
}

TEST_F(ArtnetNode, PollIsAnsweredToThePollerWithNamesAndPorts) {
  node->set_short_name("Twenty characters!!!");
  node->set_long_name(std::string(80, 'L'));
  ASSERT_TRUE(peer.send_to("127.0.0.1", node->bound_port(), artnet::make_poll()));
  bytes reply;
  // One thread plays both sides, so each round first lets the node read the poll and then looks
  // briefly for the answer.
  eventually([&] {
    node->read(10);
    reply = peer.receive(10);
    return !reply.empty();
  });
  artnet::poll_reply_fields f;
  ASSERT_TRUE(artnet::parse_poll_reply(reply.data(), reply.size(), f));
  EXPECT_EQ(reply.size(), artnet::poll_reply_size);
  EXPECT_EQ(f.short_name, "Twenty characters") << "17 characters kept";
  EXPECT_EQ(f.long_name, std::string(63, 'L'));
  EXPECT_EQ(f.port_count, 3);
  EXPECT_EQ(f.sw_out[0], 1);
  EXPECT_EQ(f.sw_out[2], 3);
  EXPECT_EQ(f.ip, (std::array<uint8_t, 4>{127, 0, 0, 1}));
}

TEST_F(ArtnetNode, DmxGoesOutOnlyWhileTheNodeSendsRaw) {
  bytes universe(512, 0);
  universe[0] = 200;
  EXPECT_FALSE(node->raw_send_dmx(7, 512, universe.data())) << "node type 1 sends nothing";
  node->set_node_type(artnet_node::type_raw);
  ASSERT_TRUE(node->raw_send_dmx(7, 512, universe.data()));
  const bytes got = peer.receive(1000);
  artnet::dmx_packet p;
  ASSERT_TRUE(artnet::parse_dmx(got.data(), got.size(), p));
  EXPECT_EQ(p.port_address, 7);
  EXPECT_EQ(bytes(p.data, p.data + p.length), universe);
  // The array has 512 bytes, so a length of 513 must be turned down before the data is read.
  EXPECT_FALSE(node->raw_send_dmx(7, 513, universe.data()));
}

TEST(ArtnetNodeOpening, AddressNoInterfaceHasIsRefused) {
  // Only opened, never started sending: no interface has these addresses
  // (192.0.2.1 is a documentation address nobody owns), so no socket is made
  // for them; the send address points at loopback all the same.
  for (const char* address : {"192.0.2.1", "not an address", ""}) {
    artnet_node node(address);
    node.set_send_address("127.0.0.1");
    // A refused address does not throw: the object stays usable, reports itself invalid with an
    // error text, and start() fails.
    EXPECT_FALSE(node.valid()) << address;
    EXPECT_FALSE(node.error().empty()) << address;
    EXPECT_FALSE(node.start()) << address;
  }
}

TEST(ArtnetNodeOpening, LoopbackNodeSendsNothingUntilGivenADestination) {
  // The loopback has no broadcast address: without a send address the node
  // neither announces itself nor sends DMX.
  artnet_node node("127.0.0.1", 0);
  ASSERT_TRUE(node.valid());
  ASSERT_TRUE(node.start());
  // With the raw type set, the node type can no longer be the reason for the refusal below; what
  // remains is the missing destination.
  node.set_node_type(artnet_node::type_raw);
  const bytes universe(512, 1);
  EXPECT_FALSE(node.raw_send_dmx(1, 512, universe.data()));
}

}  // namespace
}  // namespace zvr_dmx_test
