/*
 * Checks the byte layout of written CITP packets and the bounds of the reading functions. Packets
 * are built in a citp_packet_stream, where the header writers fill space reserved at the front,
 * and are compared byte by byte or read back through citp_message. Numbers are little-endian
 * throughout.
 */
#include <gtest/gtest.h>

#include "citp_test_console.h"
#include "net/citp_beacon.h"
#include "net/citp_packets.h"

using zvr_test::bytes;

TEST(CitpPackets, HeaderWritersFillThePlaceholderWithTheWholeLength) {
  citp_packet_stream s;
  // The 26 zero bytes reserve the header's place; with the 10 body bytes the length written into
  // it is 36.
  s.write_zeros(CITP_MSEX_Header::size);
  s.write_zeros(10);
  write_msex_header(s, citp_content_type("Nack"));
  const bytes& b = s.bytes();
  ASSERT_EQ(b.size(), 36u);
  EXPECT_EQ(bytes(b.begin(), b.begin() + 4), (bytes{'C', 'I', 'T', 'P'}));
  EXPECT_EQ(b[4], 1);
  EXPECT_EQ(b[5], 0);
  EXPECT_EQ(zvr_test::le32(b, 8), 36u);  // MessageSize: the header included
  EXPECT_EQ(zvr_test::le16(b, 12), 1);   // MessagePartCount
  EXPECT_EQ(zvr_test::le16(b, 14), 0);   // MessagePart
  EXPECT_EQ(zvr_test::le32(b, 16), citp_layer_msex);
  EXPECT_EQ(b[20], 1);
  EXPECT_EQ(b[21], 0);
  EXPECT_EQ(zvr_test::le32(b, 22), citp_content_type("Nack"));

  citp_packet_stream p;
  // A PINF header has no version bytes of its own, so its content type is at 20 and the body at
  // 24, against 22 and 26 for MSEX.
  p.write_zeros(CITP_PINF_Header::size);
  write_pinf_header(p, citp_content_type("PNam"));
  EXPECT_EQ(p.size(), 24u);
  EXPECT_EQ(zvr_test::le32(p.bytes(), 16), citp_content_type("PINF"));
  EXPECT_EQ(zvr_test::le32(p.bytes(), 20), citp_content_type("PNam"));
}

TEST(CitpPackets, TextsAreWrittenWithTheirTerminators) {
  citp_packet_stream s;
  s.write_ucs2("Re");
  s.write_ucs2(wxString::FromUTF8("\xF0\x9F\x8E\xAC"));  // beyond the basic plane: a surrogate pair
  s.write_text8("ab");
  // U+1F3AC becomes D83C DFAC, each unit low byte first. The wide texts end in two zero bytes, the
  // 8-bit one in a single zero.
  EXPECT_EQ(s.bytes(), (bytes{'R', 0, 'e', 0, 0, 0, 0x3C, 0xD8, 0xAC, 0xDF, 0, 0, 'a', 'b', 0}));
}

TEST(CitpPackets, ReadsPastTheEndOfAMessageComeBackEmpty) {
  const bytes b = {1, 2, 3, 'x', 'y'};
  const citp_message m{b.data(), b.size()};
  EXPECT_EQ(m.u16(0), 0x0201);
  EXPECT_EQ(m.u16(4), 0);                 // one byte left
  EXPECT_EQ(m.u32(2), 0u);                // three left
  // The bytes 03 78 79 with a zero for the missing top byte.
  EXPECT_EQ(m.u32_or_zero_padded(2), 0x797803u);
  // The largest offset there is: a bounds check that added the width to it would wrap round to 0
  // and let the read through.
  EXPECT_EQ(m.u8(static_cast<std::size_t>(-1)), 0);
  std::size_t next = 0;
  EXPECT_EQ(m.text8(3, &next), "xy");     // unterminated: runs to the end
  EXPECT_EQ(next, b.size());
  EXPECT_EQ(m.text8(9, &next), "");
  EXPECT_EQ(m.bytes(3, 10), (bytes{'x', 'y'}));

  const bytes u = {'R', 0, 'e', 0, 0, 0, 'n', 0};
  const citp_message w{u.data(), u.size()};
  EXPECT_EQ(w.ucs2(0, &next), "Re");
  // Just past the two-byte terminator at 4, so the next text can be read from there.
  EXPECT_EQ(next, 6u);
  EXPECT_EQ(w.ucs2(6, &next), "n");
  EXPECT_EQ(next, u.size());
}

TEST(CitpPackets, PlocMessageOfTheBeacon) {
  citp_packet_stream s;
  build_ploc_packet(1, 60000, "Zorvan", "Running", s);
  const bytes& b = s.bytes();
  // 53 is 24 of header, 2 of port, then 12, 7 and 8 for the three texts with their terminators.
  ASSERT_EQ(b.size(), 53u);
  EXPECT_EQ(zvr_test::le32(b, 8), 53u);
  EXPECT_EQ(zvr_test::le32(b, 16), citp_layer_pinf);
  EXPECT_EQ(zvr_test::le32(b, 20), citp_content_type("PLoc"));
  // 60000 is 0xEA60, low byte first.
  EXPECT_EQ(b[24], 0x60);
  EXPECT_EQ(b[25], 0xEA);
  EXPECT_EQ(std::string(b.begin() + 26, b.begin() + 38), std::string("MediaServer\0", 12));
  EXPECT_EQ(std::string(b.begin() + 38, b.begin() + 45), std::string("Zorvan\0", 7));
  EXPECT_EQ(std::string(b.begin() + 45, b.end()), std::string("Running\0", 8));

  // Under any locale: the C library's UTF-8, or UTF-8 where it cannot convert.
  citp_packet_stream accented;
  build_ploc_packet(1, 60000, wxString::FromUTF8("Z\xC3\xB6rv"), "Running", accented);
  EXPECT_EQ(citp_message({accented.data(), accented.size()}).text8(38), "Z\xC3\xB6rv");

  const struct {
    int kind;
    const char* text;
  } kinds[] = {{0, "LightingServer"}, {2, "Visualizer"}, {3, "OperationHub"}, {7, "unknown"}, {-1, "unknown"}};
  for (const auto& k : kinds) {
    citp_packet_stream p;
    build_ploc_packet(k.kind, 1, "", "", p);
    const citp_message m{p.data(), p.size()};
    EXPECT_EQ(m.text8(26), k.text) << k.kind;
    // The 3 stands for three terminators, those of the kind and of the two empty texts:
    // "Visualizer" gives 24 + 2 + 10 + 3 = 39.
    EXPECT_EQ(p.size(), 24 + 2 + std::string(k.text).size() + 3);
  }
}
