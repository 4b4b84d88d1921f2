/*
 * Cuts byte streams into CITP messages with citp_framer and checks what comes out, however the
 * stream was divided. Streams are built from whole messages and bare headers, then passed through
 * feed, which gathers the delivered messages and the notes about refused input. The cases cover
 * sizes up to the exact capacity, wrong cookies, sizes too small or too large, and the return to
 * normal reading afterwards.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "citp_test_console.h"
#include "net/citp_framing.h"

using zvr_test::bytes;

namespace {

// A CITP message of the given total size (at least 20), its body bytes n.
bytes message_of(std::uint32_t size, std::uint8_t fill) {
  // The header is written last because its MessageSize comes from the stream's length at that
  // moment. A size under 20 would wrap the unsigned subtraction.
  citp_packet_stream s;
  s.write_zeros(CITP_Header::size);
  s.write_zeros(size - CITP_Header::size);
  for (std::size_t i = CITP_Header::size; i < size; ++i) s.put_u8(i, fill);
  write_citp_header(s, citp_layer_msex);
  return s.bytes();
}

// Only the first 12 bytes of a header, up to and including MessageSize, low byte first: 50000 is
// 0xC350 and gives 50 C3 00 00.
bytes header_claiming(std::uint32_t size) {
  bytes h = {'C', 'I', 'T', 'P', 1, 0, 0, 0, 0, 0, 0, 0};
  for (int i = 0; i < 4; ++i) h[8 + i] = static_cast<std::uint8_t>(size >> (8 * i));
  return h;
}

struct framed {
  std::vector<bytes> messages;
  std::vector<citp_framer::note> notes;
};

// Feeds the stream in chunks of chunk bytes (0: whole).
framed feed(const bytes& stream, std::size_t chunk) {
  citp_framer framer;
  framed out;
  // A citp_message is a pointer and a length, so the bytes are copied out during the callback.
  const auto on_message = [&](const citp_message& m) { out.messages.emplace_back(m.data, m.data + m.size); };
  const auto on_note = [&](citp_framer::note n, std::uint64_t) { out.notes.push_back(n); };
  // Without this a chunk of 0 would never advance the loop below.
  if (chunk == 0) chunk = stream.size();
  for (std::size_t at = 0; at < stream.size(); at += chunk)
    framer.feed(stream.data() + at, std::min(chunk, stream.size() - at), on_message, on_note);
  EXPECT_LE(framer.buffered(), citp_framer::capacity);
  return out;
}

}  // namespace

TEST(CitpFraming, WholeMessagesComeOutWhateverTheChunks) {
  const bytes a = message_of(200, 0xAA);  // MessageSize bytes C8 00 00 00: unsigned
  EXPECT_EQ(a[8], 0xC8);
  const bytes b = message_of(20, 0);
  const bytes c = message_of(citp_framer::capacity, 0xCC);  // exactly the buffer
  const bytes stream = a + b + c;
  // Chunks of 1 and 3 split the cookie, and 11 stops one byte before the end of the first
  // MessageSize.
  for (std::size_t chunk : {std::size_t(0), std::size_t(1), std::size_t(3), std::size_t(11), std::size_t(4096)}) {
    const framed f = feed(stream, chunk);
    ASSERT_EQ(f.messages.size(), 3u) << "chunks of " << chunk;
    EXPECT_EQ(f.messages[0], a);
    EXPECT_EQ(f.messages[1], b);
    EXPECT_EQ(f.messages[2], c);
    EXPECT_TRUE(f.notes.empty());
  }
}

TEST(CitpFraming, BadInputIsRefusedAndTheNextMessageStillRead) {
  const bytes next = message_of(30, 0x11);
  // Each case puts its bytes in front of one good message. The first oversized case is complete:
  // 12 header bytes and capacity - 11 more make the capacity + 1 it announces, so the good message
  // must still come out.
  const struct {
    const char* what;
    bytes before;
    citp_framer::note note;
  } cases[] = {
      {"a cookie of CITX", bytes{'C', 'I', 'T', 'X', 1, 0, 0, 0, 30, 0, 0, 0}, citp_framer::note::resynchronised},
      {"a cookie of XITP", bytes{'X', 'I', 'T', 'P', 1, 0, 0, 0, 30, 0, 0, 0}, citp_framer::note::resynchronised},
      {"noise with a partial cookie", bytes{'C', 'I', 0, 'C', 'I', 'T'}, citp_framer::note::resynchronised},
      {"MessageSize below the header", header_claiming(19), citp_framer::note::undersized},
      {"MessageSize 0", header_claiming(0), citp_framer::note::undersized},
      {"MessageSize beyond the buffer", header_claiming(citp_framer::capacity + 1) + bytes(citp_framer::capacity - 11, 'C'),
       citp_framer::note::oversized},
      {"a MessageSize of 4 GB announced, the rest never sent", header_claiming(0xFFFFFFFF),
       citp_framer::note::oversized},
  };
  for (const auto& c : cases) {
    for (std::size_t chunk : {std::size_t(0), std::size_t(1), std::size_t(7)}) {
      const framed f = feed(c.before + next, chunk);
      // Both conditions are needed: other cases are 12 bytes long too, and the complete oversized
      // one has the same note.
      if (c.note == citp_framer::note::oversized && c.before.size() == 12) {
        // Everything after the header counts as the refused message's bytes.
        EXPECT_TRUE(f.messages.empty()) << c.what;
      } else {
        ASSERT_EQ(f.messages.size(), 1u) << c.what << ", chunks of " << chunk;
        EXPECT_EQ(f.messages[0], next) << c.what;
      }
      ASSERT_FALSE(f.notes.empty()) << c.what;
      // Only the first note is fixed; further ones are allowed.
      EXPECT_EQ(f.notes[0], c.note) << c.what;
    }
  }
}

TEST(CitpFraming, AnOversizedMessageIsSkippedAsItArrives) {
  // The refused message's bytes, cookies inside them included, are skipped
  // without ever being held; the message after it is read.
  bytes big = header_claiming(50000);
  while (big.size() < 50000) big = big + message_of(20, 0);
  // The loop overshoots to 50012 bytes (12 + 2500 * 20), so the last inner message is cut to 8
  // bytes. Had the framer looked inside, the other inner messages would show up in got.
  big.resize(50000);
  const bytes next = message_of(25, 7);
  citp_framer framer;
  std::vector<bytes> got;
  const bytes stream = big + next;
  for (std::size_t at = 0; at < stream.size(); at += 1000)
    framer.feed(stream.data() + at, std::min<std::size_t>(1000, stream.size() - at),
                [&](const citp_message& m) { got.emplace_back(m.data, m.data + m.size); }, nullptr);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0], next);
  EXPECT_EQ(framer.skipping(), 0u);
  EXPECT_EQ(framer.buffered(), 0u);
}
