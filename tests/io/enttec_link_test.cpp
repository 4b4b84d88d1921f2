// The Enttec DMX USB Pro's framing over a real tty (a pty whose far end
// plays the interface): the reader's byte streams, the packet writer and the
// reply reader.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "dmx_test_support.h"
#include "io/enttec_link.h"
#include "platform/serial_link.h"

namespace zvr_dmx_test {
namespace {

using bytes = std::vector<uint8_t>;

bytes concat(std::initializer_list<bytes> parts) {
  bytes all;
  for (const bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// Opens the program's end of a pty as a serial link for each test; the test writes to and reads
// from the other end as the interface would.
class EnttecLink : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pty.ok());
    link = zvr_platform::open_serial_link(pty.slave_path());
    ASSERT_NE(link, nullptr);
  }
  // Waits until the tty has count bytes to read (a pty passes them on at once, nearly).
  void wait_for(std::size_t count) {
    std::size_t waiting = 0;
    // The result is dropped on purpose: when the bytes don't all arrive within 2 s, the test goes
    // on and its own checks on the reader fail.
    eventually([&] { return link->queue_status(waiting) && waiting >= count; }, 2000);
  }
  // Declared before link, so it is destroyed after it: the link closes while the pty still exists.
  pty_pair pty;
  std::unique_ptr<zvr_platform::serial_link> link;
};

TEST_F(EnttecLink, ReaderTakesFramesOfAnyLengthAndRefusesMalformedOnes) {
  bytes full(512);
  // 7 shares no factor with 256, so any 256 channels in a row hold different values and a reader
  // that is off by a few channels can't pass.
  for (std::size_t i = 0; i < full.size(); ++i) full[i] = static_cast<uint8_t>(i * 7);
  struct t_case {
    const char* why;
    bytes stream;
    t_enttec_read::t_status status;
    int peeked;
    const char* note;
    bytes channels;  // the first channels expected; the rest read 0
  };
  // The length is sent low byte first and counts status and start code. In the first row it is 5,
  // so three channels follow: 0x0A, 0x14, 0x1E, which are 10, 20, 30. A whole universe makes 512 +
  // 2 = 514, so 515 (0x03, 0x02 is 3 + 2 * 256) is the first length refused. Those streams stop
  // after the header, since the length alone must decide. peeked is 2 with one junk byte before
  // 7E, and 0 when the stream starts with 7E or has none.
  const t_case cases[] = {
      {"one junk byte, then three channels", {0x00, 0x7E, 0x05, 0x05, 0x00, 0x00, 0x00, 0x0A, 0x14, 0x1E, 0xE7},
       t_enttec_read::frame, 2, "", {10, 20, 30}},
      {"a short universe needs no pile of bytes behind it", enttec_dmx(bytes(24, 0x80)), t_enttec_read::frame, 0,
       "", bytes(24, 0x80)},
      {"a whole universe", enttec_dmx(full), t_enttec_read::frame, 0, "", full},
      {"status and start code alone: a frame of no channels", enttec_dmx({}), t_enttec_read::frame, 0, "", {}},
      {"length 1 cannot hold the start code", enttec_message(5, {0}), t_enttec_read::malformed, 0, "len too short",
       {}},
      {"length 0", enttec_message(5, {}), t_enttec_read::malformed, 0, "len too short", {}},
      {"length 515", {0x7E, 0x05, 0x03, 0x02}, t_enttec_read::malformed, 0, "len too large", {}},
      {"length 65535", {0x7E, 0x05, 0xFF, 0xFF}, t_enttec_read::malformed, 0, "len too large", {}},
      {"another label", enttec_message(3, {1, 2, 3, 4, 5}), t_enttec_read::malformed, 0, "header is not label", {}},
      {"wrong end byte", {0x7E, 0x05, 0x03, 0x00, 0x00, 0x00, 0x09, 0x00}, t_enttec_read::malformed, 0,
       "end is not DMX_END_CODE", {}},
      {"junk without a start byte", {0x01, 0x02, 0xE7}, t_enttec_read::nothing, 0, "", {}},
  };
  for (const t_case& c : cases) {
    // Rows share one link, so bytes a refused message leaves behind must not reach the next row.
    link->purge(zvr_platform::serial_purge_receive);
    ASSERT_TRUE(pty.write(c.stream)) << c.why;
    wait_for(c.stream.size());
    uint8_t channels[enttec_max_data];
    // Filled with a value other than 0, so the zeros expected behind the last channel must come
    // from the reader.
    std::memset(channels, 0xAA, sizeof channels);
    const t_enttec_read r = enttec_read_input(*link, channels, 120);
    EXPECT_EQ(r.status, c.status) << c.why;
    EXPECT_EQ(r.peeked, c.peeked) << c.why;
    EXPECT_EQ(r.note, c.note) << c.why;
    // Without a frame the contents of the buffer are left open, so they are not checked.
    if (c.status != t_enttec_read::frame) continue;
    EXPECT_EQ(r.channel_count, static_cast<int>(c.channels.size())) << c.why;
    for (int i = 0; i < enttec_max_data; ++i) {
      const uint8_t want = i < static_cast<int>(c.channels.size()) ? c.channels[static_cast<std::size_t>(i)] : 0;
      ASSERT_EQ(channels[i], want) << c.why << ", channel " << i + 1;
    }
  }
}

TEST_F(EnttecLink, MalformedMessagePurgesWhatIsQueuedBehindIt) {
  ASSERT_TRUE(pty.write(concat({enttec_message(5, {0}), enttec_dmx({1, 2, 3})})));
  // The messages are 6 and 10 bytes long. All 16 must be queued before the read, or the second
  // could arrive after the purge and be counted below.
  wait_for(7 + 9);
  uint8_t channels[enttec_max_data];
  EXPECT_EQ(enttec_read_input(*link, channels, 120).status, t_enttec_read::malformed);
  // Starts at 1, so a call that leaves the value alone can't pass for an empty queue.
  std::size_t waiting = 1;
  ASSERT_TRUE(link->queue_status(waiting));
  EXPECT_EQ(waiting, 0u) << "the reader starts again on the next start byte";
}

TEST_F(EnttecLink, ReaderGivesUpOnACutMessageWithinItsBudgetAndKeepsNoLock) {
  // Header and two of the five data bytes; the rest never comes.
  ASSERT_TRUE(pty.write({0x7E, 0x05, 0x05, 0x00, 0x00, 0x00}));
  wait_for(6);
  uint8_t channels[enttec_max_data];
  const auto start = std::chrono::steady_clock::now();
  const t_enttec_read r = enttec_read_input(*link, channels, 120);
  const auto spent = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(r.status, t_enttec_read::incomplete);
  // The lower bound shows that the reader waited for the missing bytes; the upper one leaves a
  // slow computer 280 ms beyond the 120 given.
  EXPECT_GE(spent, std::chrono::milliseconds(100));
  EXPECT_LT(spent, std::chrono::milliseconds(400));
  // Another thread (the main thread's output) gets the serial mutex at once.
  std::thread other([] {
    // The mutex is recursive: a try on the reader's own thread would succeed even with the lock
    // still held, so it takes a second thread to notice.
    std::unique_lock<std::recursive_mutex> lock(enttec_serial_mutex(), std::try_to_lock);
    EXPECT_TRUE(lock.owns_lock());
  });
  other.join();
}

TEST_F(EnttecLink, OutputPacketIsFramedWithItsLength) {
  // Index 0 is the start code, so channel n sits at index n and a whole universe takes 513 bytes.
  bytes data(513, 0);
  data[1] = 255;  // DMX channel 1
  data[512] = 7;  // DMX channel 512
  ASSERT_TRUE(enttec_send_packet(enttec_label_send_dmx, link.get(), data.data(), 513));
  const bytes got = pty.read_all(1000);
  // 4 header bytes + 513 data bytes + the end byte. 513 is 0x0201, hence 0x01 before 0x02 in the
  // header.
  ASSERT_EQ(got.size(), 518u);
  EXPECT_EQ(bytes(got.begin(), got.begin() + 4), (bytes{0x7E, 0x06, 0x01, 0x02}));
  EXPECT_EQ(bytes(got.begin() + 4, got.end() - 1), data);
  EXPECT_EQ(got.back(), 0xE7);
  EXPECT_FALSE(enttec_send_packet(enttec_label_send_dmx, nullptr, data.data(), 513)) << "no link";
}

TEST_F(EnttecLink, ReplyReaderSkipsOtherMessagesAndFailsWhenBytesAreMissing) {
  struct t_case {
    const char* why;
    bytes stream;
    bool ok;
    bytes reply;
  };
  // Five bytes, the size asked for below, so a full reply fills the buffer exactly.
  const bytes params = {0x04, 0x01, 0x09, 0x01, 0x28};
  const t_case cases[] = {
      {"a received universe in front of the reply", concat({enttec_dmx({1, 2, 3}), enttec_message(3, params)}), true,
       params},
      {"junk in front", concat({{0x11, 0xE7}, enttec_message(3, params)}), true, params},
      {"a start byte as the label begins the next message", concat({{0x7E}, enttec_message(3, params)}), true, params},
      {"a shorter reply leaves the rest zero", enttec_message(3, {0x04, 0x01}), true, {0x04, 0x01, 0, 0, 0}},
      {"no reply at all", {}, false, {}},
      {"the reply cut short", {0x7E, 0x03, 0x05, 0x00, 0x04}, false, {}},
      {"a length beyond 512", {0x7E, 0x03, 0x01, 0x02}, false, {}},
      {"wrong end byte", {0x7E, 0x03, 0x01, 0x00, 0x04, 0x00}, false, {}},
  };
  for (const t_case& c : cases) {
    link->purge(zvr_platform::serial_purge_receive);
    if (!c.stream.empty()) {
      ASSERT_TRUE(pty.write(c.stream));
      wait_for(c.stream.size());
    }
    // As above, a filler other than 0 shows that a short reply's missing bytes are cleared: 04 01
    // must come back as 04 01 00 00 00.
    uint8_t reply[5] = {0xAA, 0xAA, 0xAA, 0xAA, 0xAA};
    EXPECT_EQ(enttec_receive_packet(enttec_label_widget_params, link.get(), reply, 5), c.ok) << c.why;
    if (c.ok) {
      EXPECT_EQ(bytes(reply, reply + 5), c.reply) << c.why;
    }
  }
}

}  // namespace
}  // namespace zvr_dmx_test
