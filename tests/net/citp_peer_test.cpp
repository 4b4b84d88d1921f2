/*
 * Runs a CITP_Peer against real TCP consoles on loopback addresses and checks routing, limits,
 * deadlines and queued output. A handler registers itself for a layer when built; the peer then
 * hands it the whole messages of that layer, and answers go back through the peer's send. The
 * tests drive the peer by polling it in pump_until until a condition holds or the time runs out,
 * so a step that depends on a connection or a message first waits for it.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "citp_test_console.h"
#include "log_capture.h"
#include "net/citp_peer.h"

using zvr_test::bytes;
using zvr_test::citp_console;

namespace {

// Keeps every message of its layer.
class recording_handler : public CITP_PacketHandler {
 public:
  // layer_ is set before the constructor body because the registration reads it. The virtual call
  // made here reaches this class's version even while a derived handler is being built.
  recording_handler(CITP_Peer* owner, std::uint32_t layer) : CITP_PacketHandler(owner), layer_(layer) {
    register_content_types();
  }
  // Copies the bytes, because the message itself is only a pointer and a length.
  void handle_packet(const citp_message& m) override { received.emplace_back(m.data, m.data + m.size); }
  void register_content_types() override { owner_->register_handler(layer_, this); }
  void unregister_content_types() override { owner_->unregister_handler(layer_); }

  std::vector<bytes> received;

 private:
  std::uint32_t layer_;
};

class throwing_handler : public recording_handler {
 public:
  using recording_handler::recording_handler;
  void handle_packet(const citp_message& m) override {
    // Recorded before the throw, so the test can count the messages that reached the handler.
    recording_handler::handle_packet(m);
    throw std::runtime_error("from a callback");
  }
};

// Builds an StFr packet of 26 + body bytes whose body counts up from fill and wraps after 255.
// Different fills tell packets apart: packet_of(10, 1) is 36 bytes long and ends in 1 to 10.
citp_packet_stream packet_of(std::size_t body, std::uint8_t fill) {
  citp_packet_stream s;
  s.write_zeros(CITP_MSEX_Header::size);
  for (std::size_t i = 0; i < body; ++i) s.write_u8(static_cast<std::uint8_t>(fill + i));
  write_msex_header(s, citp_content_type("StFr"));
  return s;
}

}  // namespace

TEST(CitpPeer, ListensOnTheGivenAddressAndTellsItsIdentity) {
  CITP_Peer peer("127.0.0.1", 0, "Zorvander Mediaserver", "Running");
  EXPECT_TRUE(peer.is_listening());
  // Port 0 lets the system choose a free port, so the consoles must ask bound_port() for the real
  // one.
  EXPECT_GT(peer.bound_port(), 0);
  EXPECT_EQ(peer.get_name(), "Zorvander Mediaserver");
  EXPECT_EQ(peer.get_state(), "Running");
  EXPECT_EQ(peer.get_code(), 0);
  EXPECT_EQ(peer.get_listening_address(), "127.0.0.1");

  zvr_test::log_capture log;
  EXPECT_FALSE(peer.connectToPeer());  // built with port 0
  EXPECT_TRUE(log.contains("CITP_Peer::connect() - CITP_Peer is not listening for connections"));

  // The port taken: the peer stays, without a server.
  CITP_Peer second("127.0.0.1", peer.bound_port(), "x", "y");
  EXPECT_FALSE(second.is_listening());
  EXPECT_FALSE(second.connectToPeer());
  EXPECT_TRUE(log.contains("CITP_Peer: socket creation error"));
}

TEST(CitpPeer, MessagesReachTheHandlerOfTheirLayerAndWrongOnesAreDropped) {
  CITP_Peer peer("127.0.0.1", 0, "n", "Running");
  recording_handler msex(&peer, citp_layer_msex);
  citp_console console(peer.bound_port());
  ASSERT_TRUE(console.ok());
  ASSERT_TRUE(zvr_test::accepted(peer));
  zvr_test::log_capture log;

  bytes minor = zvr_test::msex_message("GVSr");
  // Bytes 4 and 5 are the major and minor version of the CITP header. The peer takes 1.0 here and
  // drops 1.1 and 2.0, each with its own log text.
  minor[5] = 1;
  bytes major = zvr_test::msex_message("GVSr");
  major[4] = 2;
  const bytes pinf = zvr_test::pinf_message("PNam", {'a', 0});  // no PINF handler
  const bytes good = zvr_test::msex_message("GELI", {1, 0});

  // The good one in two chunks around a pause: reassembled.
  ASSERT_TRUE(console.write(minor));
  ASSERT_TRUE(console.write(major));
  ASSERT_TRUE(console.write(pinf));
  // 15 bytes end inside the 20-byte base header, so the peer has to keep an incomplete header
  // between reads.
  ASSERT_TRUE(console.write(good.data(), 15));
  // A condition that is never true makes this a plain 50 ms of polling. It gives the three wrong
  // messages and the partial one time to arrive, so that the empty list below means something.
  zvr_test::pump_until(peer, [] { return false; }, 50);
  EXPECT_TRUE(msex.received.empty());
  ASSERT_TRUE(console.write(good.data() + 15, good.size() - 15));
  ASSERT_TRUE(zvr_test::pump_until(peer, [&] { return !msex.received.empty(); }));
  ASSERT_EQ(msex.received.size(), 1u);
  EXPECT_EQ(msex.received[0], good);

  EXPECT_TRUE(log.contains("parsePacket:invalidVersionMinor:1"));
  EXPECT_TRUE(log.contains("parsePacket:invalidVersionMajor:2"));
  // The layer follows the text as a decimal number with no space between.
  EXPECT_TRUE(log.contains("CITP parsePacket: no handler for" + std::to_string(citp_layer_pinf)));

  // A second handler of the layer replaces the first; unregistering twice is harmless.
  recording_handler other(&peer, citp_layer_msex);
  ASSERT_TRUE(console.write(good));
  ASSERT_TRUE(zvr_test::pump_until(peer, [&] { return !other.received.empty(); }));
  // Still 1: the message went to the new handler alone.
  EXPECT_EQ(msex.received.size(), 1u);
  other.unregister_content_types();
  other.unregister_content_types();
  ASSERT_TRUE(console.write(good));
  zvr_test::pump_until(peer, [] { return false; }, 50);
  EXPECT_EQ(other.received.size(), 1u);
  // A message without a handler is dropped, but the connection stays open.
  EXPECT_TRUE(peer.has_connection());
}

TEST(CitpPeer, GarbageOnTheConnectionDoesNotStopLaterMessages) {
  CITP_Peer peer("127.0.0.1", 0, "n", "Running");
  recording_handler msex(&peer, citp_layer_msex);
  citp_console console(peer.bound_port());
  ASSERT_TRUE(zvr_test::accepted(peer));
  zvr_test::log_capture log;

  // 20481 is 0x5001, so the size field reads 01 50 00 00.
  bytes oversized = {'C', 'I', 'T', 'P', 1, 0, 0, 0, 0x01, 0x50, 0, 0};  // 20481 bytes announced
  // The new length includes the 12 header bytes, so the message is as long as it claims and the
  // good one starts right behind it. A shorter body would make the peer swallow part of the good
  // message.
  oversized.resize(20481, 0x5A);
  ASSERT_TRUE(console.write(bytes{'X', 'I', 'T', 'P', 'j', 'u', 'n', 'k', 0, 0, 0, 0, 0, 0}));
  ASSERT_TRUE(console.write(oversized));
  const bytes good = zvr_test::msex_message("GVSr");
  ASSERT_TRUE(console.write(good));
  ASSERT_TRUE(zvr_test::pump_until(peer, [&] { return !msex.received.empty(); }));
  EXPECT_EQ(msex.received[0], good);
  EXPECT_TRUE(log.contains("bytes before the next \"CITP\" skipped"));
  EXPECT_TRUE(log.contains("MessageSize beyond the receive buffer, message skipped (20481)"));
}

TEST(CitpPeer, AnExceptionFromAHandlerIsCaughtAndTheNextMessageServed) {
  CITP_Peer peer("127.0.0.1", 0, "n", "Running");
  throwing_handler msex(&peer, citp_layer_msex);
  citp_console console(peer.bound_port());
  ASSERT_TRUE(zvr_test::accepted(peer));
  zvr_test::log_capture log;
  const bytes m = zvr_test::msex_message("GVSr");
  // Both messages go out in one write and may arrive in one read, so the exception from the first
  // must not lose the second.
  ASSERT_TRUE(console.write(m + m));
  ASSERT_TRUE(zvr_test::pump_until(peer, [&] { return msex.received.size() == 2; }));
  EXPECT_TRUE(log.contains("CITP_Peer::OnSocket - exception in handleReadyRead()"));
}

// Answers each message with a packet of its own, to whoever sent it.
class replying_handler : public recording_handler {
 public:
  using recording_handler::recording_handler;
  void handle_packet(const citp_message& m) override {
    recording_handler::handle_packet(m);
    // Called from inside handle_packet, send answers only the console whose message is being
    // handled; outside it, send goes to all. The fill is the count after recording, so the first
    // answer starts with 1 and the second with 2.
    owner_->send(packet_of(10, static_cast<std::uint8_t>(received.size())));
  }
};

TEST(CitpPeer, ServesEveryConsoleUpToItsBoundAndAnswersEachOnItsOwnConnection) {
  CITP_Peer peer("127.0.0.1", 0, "n", "Running");
  replying_handler msex(&peer, citp_layer_msex);
  const citp_packet_stream packet = packet_of(10, 1);
  // With no connection send returns false.
  EXPECT_FALSE(peer.send(packet));  // nobody connected yet

  citp_console first(peer.bound_port());
  ASSERT_TRUE(zvr_test::accepted(peer));
  ASSERT_TRUE(peer.send(packet));
  // 36 is 26 bytes of header and 10 of body. Each receive takes exactly one packet, so nothing is
  // left to be mistaken for a later one.
  EXPECT_EQ(first.receive(peer, 36), packet.bytes());

  // A second console does not push the first off: both get what goes to all.
  citp_console second(peer.bound_port());
  ASSERT_TRUE(second.ok());
  ASSERT_TRUE(zvr_test::pump_until(peer, [&] { return peer.connection_count() == 2; }));
  ASSERT_TRUE(peer.send(packet));
  EXPECT_EQ(second.receive(peer, 36), packet.bytes());
  EXPECT_EQ(first.receive(peer, 36), packet.bytes());
  EXPECT_FALSE(first.closed());

  // A request is answered to the console that sent it alone.
  ASSERT_TRUE(second.write(zvr_test::msex_message("GVSr")));
  ASSERT_TRUE(zvr_test::pump_until(peer, [&] { return msex.received.size() == 1; }));
  // The first answer has the same bytes as the broadcast packet, so the comparison only proves
  // something because second had already read its broadcast.
  EXPECT_EQ(second.receive(peer, 36), packet_of(10, 1).bytes());
  ASSERT_TRUE(first.write(zvr_test::msex_message("GVSr")));
  ASSERT_TRUE(zvr_test::pump_until(peer, [&] { return msex.received.size() == 2; }));
  EXPECT_EQ(first.receive(peer, 36), packet_of(10, 2).bytes());
  // Time for a wrongly sent answer to arrive; without it the empty read below could simply be too
  // early.
  zvr_test::pump_until(peer, [] { return false; }, 50);
  EXPECT_TRUE(second.read_available().empty()) << "the other console's answer stays with it";

  // Beyond the bound a console is refused, with a note; the served ones stay.
  zvr_test::log_capture log;
  std::vector<std::unique_ptr<citp_console>> more;
  // From other hosts: one address gets two places.
  for (std::size_t i = 2; i < CITP_Peer::max_connections; ++i)
    more.push_back(std::make_unique<citp_console>(peer.bound_port(), 0, ("127.0.0." + std::to_string(i)).c_str()));
  ASSERT_TRUE(zvr_test::pump_until(peer, [&] { return peer.connection_count() == CITP_Peer::max_connections; }));
  citp_console refused(peer.bound_port());
  ASSERT_TRUE(zvr_test::pump_until(peer, [&] {
    // Reads first, because the close by the other side is only noticed on a read.
    refused.read_available();
    return refused.closed();
  }));
  // This address also has its two places taken, but with all places full the note is the one for
  // the total, IO045, not IO060.
  EXPECT_TRUE(log.contains("IO045: CITP: console at 127.0.0.1 refused"));
  EXPECT_EQ(peer.connection_count(), CITP_Peer::max_connections);
  ASSERT_TRUE(peer.send(packet));
  EXPECT_EQ(first.receive(peer, 36), packet.bytes());

  // A console that leaves makes room.
  more.pop_back();
  // Waits until the peer has noticed the departure; a console arriving sooner could still be
  // refused.
  ASSERT_TRUE(zvr_test::pump_until(peer, [&] { return peer.connection_count() == CITP_Peer::max_connections - 1; }));
  citp_console late(peer.bound_port(), 0, "127.0.0.20");
  ASSERT_TRUE(zvr_test::pump_until(peer, [&] { return peer.connection_count() == CITP_Peer::max_connections; }));
}

TEST(CitpPeer, AHostHasTwoPlacesAndAConnectionWithoutAWholeMessageInTimeIsClosed) {
  CITP_Peer peer("127.0.0.1", 0, "n", "Running");
  recording_handler msex(&peer, citp_layer_msex);
  zvr_test::log_capture log;
  const bytes message = zvr_test::msex_message("GVSr");

  // A console that sent a whole message may then stay silent; one that began
  // a message or sent nothing at all has the deadline to finish it.
  citp_console idle(peer.bound_port(), 0, "127.0.0.2");
  ASSERT_TRUE(zvr_test::pump_until(peer, [&] { return peer.connection_count() == 1; }));
  ASSERT_TRUE(idle.write(message));
  citp_console half(peer.bound_port(), 0, "127.0.0.2");
  ASSERT_TRUE(zvr_test::pump_until(peer, [&] { return peer.connection_count() == 2; }));
  citp_console third(peer.bound_port(), 0, "127.0.0.2");
  // The refusal shows as a close after connecting, so third is read until it sees it.
  ASSERT_TRUE(zvr_test::pump_until(peer, [&] {
    third.read_available();
    return third.closed();
  }));
  EXPECT_TRUE(log.contains("IO060: CITP: console at 127.0.0.2 refused, that address has 2 connections already"));
  citp_console silent(peer.bound_port(), 0, "127.0.0.3");
  // Three are idle, half and silent; the refused third is not counted.
  ASSERT_TRUE(zvr_test::pump_until(peer, [&] { return peer.connection_count() == 3; }));

  ASSERT_TRUE(half.write(message.data(), message.size() / 2));
  // This one message is from idle. It has to be in before the deadline runs out, or idle would be
  // closed with the others.
  ASSERT_TRUE(zvr_test::pump_until(peer, [&] { return msex.received.size() == 1; }));
  // The count is passed on as milliseconds, so message_deadline has to keep that unit. Waiting up
  // to three times as long leaves room for a slow machine.
  const auto deadline_ms = static_cast<int>(CITP_Peer::message_deadline.count());
  ASSERT_TRUE(zvr_test::pump_until(peer, [&] { return peer.connection_count() == 1; }, 3 * deadline_ms));
  for (citp_console* closed : {&half, &silent}) {
    closed->read_available();
    EXPECT_TRUE(closed->closed());
  }
  EXPECT_TRUE(log.contains("IO061: CITP: the console at 127.0.0.2 sent no whole message within 5 s"));
  EXPECT_TRUE(log.contains("IO061: CITP: the console at 127.0.0.3 sent no whole message within 5 s"));

  // The idle console is still served, past the deadline too.
  ASSERT_TRUE(idle.write(message));
  // The second message in all, so half's partial one was never delivered.
  ASSERT_TRUE(zvr_test::pump_until(peer, [&] { return msex.received.size() == 2; }));
  idle.read_available();
  EXPECT_FALSE(idle.closed());
}

TEST(CitpPeer, ALostConnectionIsClosedAndSendsReportIt) {
  CITP_Peer peer("127.0.0.1", 0, "n", "Running");
  {
    citp_console console(peer.bound_port());
    // The peer must have accepted the console before the block ends and closes it; otherwise the
    // wait for no connection could be met before there ever was one.
    ASSERT_TRUE(zvr_test::accepted(peer));
  }
  ASSERT_TRUE(zvr_test::pump_until(peer, [&] { return !peer.has_connection(); }));
  EXPECT_FALSE(peer.send(packet_of(4, 0)));
}

TEST(CitpPeer, ShortWritesAreQueuedAndArriveWholeAndInOrder) {
  CITP_Peer peer("127.0.0.1", 0, "n", "Running");
  citp_console console(peer.bound_port(), 4096);
  ASSERT_TRUE(zvr_test::accepted(peer));
  // A whole message first: a console that sends none is closed after the deadline.
  ASSERT_TRUE(console.write(zvr_test::msex_message("GVSr")));

  // Frames of 60000 bytes while the console reads nothing: the socket fills,
  // the rest waits in the peer's queue; nothing is cut.
  std::vector<citp_packet_stream> sent;
  for (int i = 0; i < 40; ++i) {
    // The 26 header bytes are taken off so that each packet is 60000 bytes in all, the figure the
    // room check below adds. The changing fill makes lost or swapped packets visible in the final
    // comparison.
    sent.push_back(packet_of(60000 - 26, static_cast<std::uint8_t>(i)));
    ASSERT_TRUE(peer.send(sent.back())) << i;
  }
  // Beyond the queue's room a packet is refused whole and nothing of it goes out.
  while (peer.queued_output_bytes() + 60000 <= CITP_Peer::send_queue_limit) {
    // The fill carries on from the first 40 packets. The loop ends once another 60000 bytes would
    // go over the limit.
    sent.push_back(packet_of(60000 - 26, static_cast<std::uint8_t>(sent.size())));
    ASSERT_TRUE(peer.send(sent.back()));
  }
  EXPECT_GT(peer.queued_output_bytes(), 0u);
  // Starts only now, so the count of notes below covers just the stall.
  zvr_test::log_capture log;
  // This packet is not added to sent, so any byte of it that still got out would break the
  // comparison at the end.
  EXPECT_FALSE(peer.send(packet_of(60000 - 26, 0xEE)));
  // The sending side drains into the socket meanwhile, so the next packet may
  // find room again; either way the stall is noted once.
  citp_packet_stream next = packet_of(60000 - 26, 0xEF);
  // Added only if accepted, so that sent stays an exact record of what the console must receive.
  if (peer.send(next)) sent.push_back(std::move(next));
  int notes = 0;
  for (const std::string& t : log.texts(wxLOG_Status))
    notes += t.find("IO044: CITP: send queue to the console at 127.0.0.1 full") != std::string::npos;
  EXPECT_EQ(notes, 1) << "one note per stall";

  bytes expected;
  for (const auto& p : sent) expected.insert(expected.end(), p.bytes().begin(), p.bytes().end());
  // Reading makes room in the socket while the peer is polled, so the queue can empty. The 20
  // seconds are for over two million bytes through a socket that had filled up.
  const bytes got = console.receive(peer, expected.size(), 20000);
  ASSERT_EQ(got.size(), expected.size());
  EXPECT_TRUE(got == expected);
  // With all bytes received, nothing may still be counted as waiting, or later sends would find
  // less room than there is.
  EXPECT_EQ(peer.queued_output_bytes(), 0u);
}
