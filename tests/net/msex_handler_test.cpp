/*
 * Runs a CITP_Mediaserver behind a real TCP connection on the loopback address and checks what it
 * answers, records and hands on. The fixture's console writes requests, the peer is polled on the
 * same thread, and the server's replies are then compared byte by byte at fixed offsets. Callbacks
 * are written down as strings in arrival order, so one comparison covers which were called, with
 * what and in which sequence. Time comes from a settable counter of seconds, so stream requests
 * lapse without any waiting.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "citp_test_console.h"
#include "log_capture.h"
#include "net/msex_handler.h"

using zvr_test::bytes;
using zvr_test::citp_console;
using zvr_test::le16;
using zvr_test::le32;

namespace {

// The media server's callbacks as calls written down.
class recording_server : public CITP_Mediaserver {
 public:
  using CITP_Mediaserver::CITP_Mediaserver;
  void On_Get_Media_Library_Information_Message(std::uint8_t count, std::uint32_t word,
                                                const std::vector<std::uint8_t>& numbers) override {
    // The word is the same list read as one little-endian 32-bit value: elements 1, 2, 3 give
    // 0x030201, which is 197121.
    calls.push_back("media libraries " + std::to_string(count) + " " + std::to_string(word) + " " + list(numbers));
  }
  void On_Get_Effect_Library_Information_Message(std::uint8_t count, std::uint32_t,
                                                 const std::vector<std::uint8_t>&) override {
    calls.push_back("effect libraries " + std::to_string(count));
  }
  void On_Get_Media_Information_Message(std::uint8_t library, std::uint8_t count, std::uint32_t word,
                                        const std::vector<std::uint8_t>& numbers) override {
    calls.push_back("media " + std::to_string(library) + " " + std::to_string(count) + " " + std::to_string(word) +
                    " " + list(numbers));
  }
  void On_Get_Effect_Information_Message(std::uint8_t library, std::uint8_t, std::uint32_t,
                                         const std::vector<std::uint8_t>&) override {
    calls.push_back("effects " + std::to_string(library));
  }
  void On_Get_Element_Thumbnail_Message(const citp_message& m) override {
    calls.push_back("thumbnail");
    // Copies the whole message, header included, so a test can compare it with the bytes the
    // console sent.
    last.assign(m.data, m.data + m.size);
  }
  void On_Receive_PNam_Message(const citp_message& m) override {
    // A PINF header takes 24 bytes, so the name starts at offset 24; an MSEX body starts at 26.
    calls.push_back("name " + m.text8(24));
    last.assign(m.data, m.data + m.size);
  }

  std::vector<std::string> calls;
  bytes last;

 private:
  // Puts a comma after each number, the last one too: 0 and 1 print as "[0,1,]", an empty list as
  // "[]".
  static std::string list(const std::vector<std::uint8_t>& numbers) {
    std::string s = "[";
    for (auto n : numbers) s += std::to_string(n) + ",";
    return s + "]";
  }
};

// Builds a stream request with a 12-byte body, 38 bytes with its header. The timeout is in
// seconds; 0 asks for a single frame.
bytes rqst(std::uint16_t source, const char (&format)[5], std::uint16_t width, std::uint16_t height,
           std::uint8_t timeout) {
  citp_packet_stream s;
  s.write_u16(source);
  s.write_u32(citp_content_type(format));
  s.write_u16(width);
  s.write_u16(height);
  s.write_u8(25);  // FPS
  s.write_u8(timeout);
  return zvr_test::msex_message("RqSt", s.bytes());
}

class MsexHandler : public ::testing::Test {
 protected:
  // Relies on the declaration order of the members: the peer must be listening on its free port
  // before the console asks for bound_port() and connects, and the server needs the peer's
  // address.
  MsexHandler() : peer("127.0.0.1", 0, "Zorvander Mediaserver", "Running"), server(&peer), console(peer.bound_port()) {
    server.set_clock([this] { return now; });
    server.set_video_sources({{"Render", "/zvr/render", 320, 240, 0}, {"Track 1", "/zvr/track/1", 320, 240, 1}});
  }
  // Acceptance happens only while the peer is polled. The check sits here because a fatal failure
  // in SetUp keeps the test body from running.
  void SetUp() override { ASSERT_TRUE(zvr_test::accepted(peer)); }

  // Sends the messages and polls until the peer has handled them all:
  // a GVSr behind them is answered last, so its VSrc marks the end. The
  // replies before it are kept.
  void deliver(const bytes& messages) {
    ASSERT_TRUE(console.write(messages + zvr_test::msex_message("GVSr")));
    replies.clear();
    bytes all;
    bool ended = false;
    zvr_test::pump_until(peer, [&] {
      const bytes more = console.read_available();
      all.insert(all.end(), more.begin(), more.end());
      std::size_t at = 0;
      // The split starts over from the first byte on each poll, since all keeps growing and a
      // message may have arrived only in part the last time.
      replies.clear();
      // The size at offset 8 can be read only once 12 bytes are in. Requiring at least 20, the
      // length of the base header, keeps a size of 0 from looping forever, and the last condition
      // leaves an incomplete message for the next poll.
      while (at + 12 <= all.size() && le32(all, at + 8) >= 20 && at + le32(all, at + 8) <= all.size()) {
        replies.emplace_back(all.begin() + at, all.begin() + at + le32(all, at + 8));
        at += replies.back().size();
      }
      ended = !replies.empty() && le32(replies.back(), 22) == citp_content_type("VSrc");
      return ended;
    });
    ASSERT_TRUE(ended);
    // Drops the marker's VSrc, so replies is empty when the tested messages were not answered.
    replies.pop_back();
  }

  // The frame offered to every source, as the DMX dispatch does each frame.
  bool offer_frame(std::uint16_t source, std::size_t size = 100) {
    // Filler rather than a real image; the tests only check that it arrives unchanged. The 160x120
    // passed along goes into the frame's header and need not match the requested size.
    const bytes jpeg(size, 0xD8);
    return server.send_stream_frame(source, jpeg.data(), jpeg.size(), 160, 120);
  }

  std::int64_t now = 1000000;
  CITP_Peer peer;
  recording_server server;
  citp_console console;
  std::vector<bytes> replies;
};

}  // namespace

TEST_F(MsexHandler, GvsrIsAnsweredWithTheVideoSources) {
  ASSERT_TRUE(console.write(zvr_test::msex_message("GVSr")));
  // 26 bytes of header, 2 of count, 24 for "Render" and 26 for "Track 1". Each source takes 2
  // bytes of identifier, its name in 16-bit units with a terminator, and 8 more bytes.
  const bytes v = console.receive(peer, 78);
  ASSERT_EQ(v.size(), 78u);
  EXPECT_EQ(le32(v, 8), 78u);
  EXPECT_EQ(le32(v, 16), citp_layer_msex);
  EXPECT_EQ(le32(v, 22), citp_content_type("VSrc"));
  EXPECT_EQ(le16(v, 26), 2);
  const bytes first = {0x00, 0x00, 0x52, 0x00, 0x65, 0x00, 0x6E, 0x00, 0x64, 0x00, 0x65, 0x00,
                       0x72, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0x40, 0x01, 0xF0, 0x00};
  EXPECT_EQ(bytes(v.begin() + 28, v.begin() + 52), first);
  EXPECT_EQ(le16(v, 52), 1);  // the second source's identifier
  const citp_message m{v.data(), v.size()};
  std::size_t next = 0;
  EXPECT_EQ(m.ucs2(54, &next), "Track 1");
  EXPECT_EQ(next, 54u + 16u);
}

TEST_F(MsexHandler, ALongSourceNameIsCutToTheConversionBuffer) {
  server.set_video_sources({{wxString(wxT('n'), 700), "/zvr/render", 320, 240, 0}});
  ASSERT_TRUE(console.write(zvr_test::msex_message("GVSr")));
  // Of the 700 characters 511 remain, plus the terminator: 1024 bytes of name and 1062 in all.
  const std::size_t expected = 26 + 2 + 2 + (511 + 1) * 2 + 8;
  const bytes v = console.receive(peer, expected);
  ASSERT_EQ(v.size(), expected);
  EXPECT_EQ(le32(v, 8), expected);
}

TEST_F(MsexHandler, NackBytes) {
  ASSERT_TRUE(server.answer_nack(citp_content_type("GELI")));
  // The body is just the content type being refused, so the size field reads 26 + 4 = 30, or 0x1E.
  const bytes expected = {0x43, 0x49, 0x54, 0x50, 0x01, 0x00, 0x00, 0x00, 0x1E, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00,
                          0x00, 0x4D, 0x53, 0x45, 0x58, 0x01, 0x00, 0x4E, 0x61, 0x63, 0x6B, 0x47, 0x45, 0x4C, 0x49};
  EXPECT_EQ(console.receive(peer, 30), expected);
}

TEST_F(MsexHandler, AOneFrameRequestGivesExactlyOneStreamFrame) {
  deliver(rqst(0, "JPEG", 160, 120, 0));
  ASSERT_TRUE(server.has_stream_request(0));
  EXPECT_EQ(server.get_stream_request_size(0), std::make_pair(160, 120));
  EXPECT_EQ(server.get_stream_request_size(1), std::make_pair(0, 0));

  // No data: nothing sent, the request still stands.
  EXPECT_FALSE(server.send_stream_frame(0, nullptr, 0, 160, 120));
  EXPECT_TRUE(server.has_stream_request(0));

  EXPECT_TRUE(offer_frame(0, 100));
  EXPECT_FALSE(server.has_stream_request(0));
  EXPECT_FALSE(offer_frame(0, 100));
  // 38 bytes precede the image data: the 26-byte header, then source, format, width, height and
  // data size in 2 + 4 + 2 + 2 + 2 bytes.
  const bytes f = console.receive(peer, 138);
  ASSERT_EQ(f.size(), 138u);
  EXPECT_EQ(le32(f, 8), 138u);
  EXPECT_EQ(le32(f, 22), citp_content_type("StFr"));
  EXPECT_EQ(le16(f, 26), 0);
  EXPECT_EQ(le32(f, 28), citp_content_type("JPEG"));
  EXPECT_EQ(le16(f, 32), 160);
  EXPECT_EQ(le16(f, 34), 120);
  EXPECT_EQ(le16(f, 36), 100);
  EXPECT_EQ(bytes(f.begin() + 38, f.end()), bytes(100, 0xD8));
  // Nothing more came.
  zvr_test::pump_until(peer, [] { return false; }, 50);
  EXPECT_TRUE(console.read_available().empty());
}

TEST_F(MsexHandler, ATimedRequestLapsesAfterItsSeconds) {
  deliver(rqst(1, "JPEG", 64, 48, 5));
  now += 5;  // up to and including second S + 5
  EXPECT_TRUE(offer_frame(1));
  EXPECT_TRUE(offer_frame(1));
  EXPECT_TRUE(server.has_stream_request(1));
  // Second S + 6 is past the limit. The refused offer is also what clears the request.
  now += 1;
  EXPECT_FALSE(offer_frame(1));
  EXPECT_FALSE(server.has_stream_request(1));
}

TEST_F(MsexHandler, ARequestOfAnotherFormatIsNeverServedAndStillLapses) {
  deliver(rqst(0, "RGB8", 64, 48, 0) + rqst(1, "PNG ", 64, 48, 3));
  EXPECT_TRUE(server.has_stream_request(0));
  EXPECT_EQ(server.get_stream_request_size(1), std::make_pair(64, 48));
  EXPECT_FALSE(offer_frame(0));
  EXPECT_FALSE(offer_frame(1));
  // Offering a frame uses up a request with timeout 0 even though its format kept anything from
  // being sent.
  EXPECT_FALSE(server.has_stream_request(0));  // one frame's time has passed
  EXPECT_TRUE(server.has_stream_request(1));
  now += 4;
  EXPECT_FALSE(offer_frame(1));
  EXPECT_FALSE(server.has_stream_request(1));
  zvr_test::pump_until(peer, [] { return false; }, 50);
  EXPECT_TRUE(console.read_available().empty());
}

TEST_F(MsexHandler, ALaterRequestReplacesTheEarlierOne) {
  deliver(rqst(0, "JPEG", 64, 48, 5) + rqst(0, "JPEG", 320, 240, 0));
  EXPECT_EQ(server.get_stream_request_size(0), std::make_pair(320, 240));
  EXPECT_TRUE(offer_frame(0));
  EXPECT_FALSE(server.has_stream_request(0));  // its timeout 0 counts now
}

TEST_F(MsexHandler, RequestedSizesBeyondTheMaximumAreRefused) {
  zvr_test::log_capture log;
  // One request too large both ways, one with zero width and one a single pixel too wide; the
  // maximum itself is accepted further down.
  deliver(rqst(0, "JPEG", 65535, 65535, 0) + rqst(1, "JPEG", 0, 240, 0) +
          rqst(0, "JPEG", CITP_Mediaserver::max_stream_width + 1, 240, 0));
  EXPECT_FALSE(server.has_stream_request(0));
  EXPECT_FALSE(server.has_stream_request(1));
  EXPECT_TRUE(log.contains("CITP_Mediaserver::record_stream_request - size 65535x65535 outside"));
  deliver(rqst(0, "JPEG", CITP_Mediaserver::max_stream_width, CITP_Mediaserver::max_stream_height, 0));
  EXPECT_TRUE(server.has_stream_request(0));

  // A cut RqSt records nothing.
  bytes cut = rqst(1, "JPEG", 64, 48, 0);
  cut.resize(36);
  // Lowers the size field from 38 to match the cut, which takes off the FPS and timeout bytes.
  // Otherwise the header would lay claim to two bytes of the GVSr that follows.
  cut[8] = 36;
  deliver(cut);
  EXPECT_FALSE(server.has_stream_request(1));
}

TEST_F(MsexHandler, AFrameTooLargeForItsSizeFieldIsNotSentAndTheRequestStays) {
  deliver(rqst(0, "JPEG", 320, 240, 0));
  // One byte more than the 16-bit size field can express. Unlike a frame in the wrong format, this
  // refusal does not use up the one-frame request.
  EXPECT_FALSE(offer_frame(0, 65536));
  EXPECT_TRUE(server.has_stream_request(0));  // the caller may encode smaller
  EXPECT_TRUE(offer_frame(0, CITP_Mediaserver::max_frame_buffer_size));
  const bytes f = console.receive(peer, 38 + 65535);
  ASSERT_EQ(f.size(), 38u + 65535u);
  EXPECT_EQ(le16(f, 36), 65535);
}

TEST_F(MsexHandler, RequestsReachTheCallbacksByLibraryType) {
  const bytes pnam = zvr_test::pinf_message("PNam", {'D', 'e', 's', 'k', 0});
  const bytes geth = zvr_test::msex_message("GETh", {'J', 'P', 'E', 'G', 64, 0, 48, 0, 1, 1, 0, 1, 3});
  deliver(zvr_test::msex_message("GELI", {1, 2, 0, 1}) +       // media, two libraries, cut short
          zvr_test::msex_message("GELI", {2, 0}) +              // effects
          zvr_test::msex_message("GELI", {3, 0}) +              // other: no call
          zvr_test::msex_message("GEIn", {1, 4, 3, 1, 2, 3}) +  // three elements named
          zvr_test::msex_message("GEIn", {0, 1, 0}) +           // other: no call
          zvr_test::msex_message("GEIn", {2, 7, 0}) + geth + pnam);
  // The first GELI carries only the numbers 0 and 1; its word is 256 because the two absent bytes
  // count as zero.
  EXPECT_EQ(server.calls, (std::vector<std::string>{"media libraries 2 256 [0,1,]", "effect libraries 0",
                                                    "media 4 3 197121 [1,2,3,]", "effects 7", "thumbnail",
                                                    "name Desk"}));
  // Both the thumbnail request and the name message overwrite last, so this holds only because
  // PNam is sent at the end.
  EXPECT_EQ(server.last, pnam);
}

TEST_F(MsexHandler, MessagesAServerOnlySendsAreLoggedAndNotAnswered) {
  zvr_test::log_capture log;
  deliver(zvr_test::msex_message("StFr") + zvr_test::msex_message("Zzzz") + zvr_test::pinf_message("Qqqq") +
          zvr_test::msex_message("LSta") + zvr_test::msex_message("ELIn") + zvr_test::msex_message("EThn") +
          zvr_test::pinf_message("PLoc", {0x60, 0xEA, 'L', 'i', 'g', 'h', 't', 0, 'D', 'e', 's', 'k', 0, 'R', 0}));
  EXPECT_TRUE(replies.empty());
  EXPECT_TRUE(server.calls.empty());
  for (const char* line : {"Stream Frame message", "parseMSEXPacket: unknown ContentType",
                           "CITP COOKIE_PINF: unknown ContentType", "CITP_Mediaserver::parseLSTAPacket received, ignored",
                           "CITP_Mediaserver::parseELINPacket received, ignored",
                           "CITP_Mediaserver::parseETHNPacket received, ignored",
                           "CITP_Peer::parsePLOCPacket, pnamHeader->Name: Desk"})
    EXPECT_TRUE(log.contains(line)) << line;
  // Unknown and ignored messages must not cost the console its connection.
  EXPECT_TRUE(peer.has_connection());
}
