#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>
#include <wx/string.h>

// The wire layer of CITP: the three headers every message starts with, the
// little-endian packet builder and a bounded reader of received messages.
// A content type is four ASCII bytes in reading order, handled as the 32-bit
// little-endian word they form.

constexpr std::uint32_t citp_content_type(const char (&code)[5]) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(code[0])) |
         static_cast<std::uint32_t>(static_cast<unsigned char>(code[1])) << 8 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(code[2])) << 16 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(code[3])) << 24;
}

// The four bytes of a content type as text, for notes.
std::string citp_content_type_text(std::uint32_t content_type);

constexpr std::uint32_t citp_cookie = citp_content_type("CITP");
constexpr std::uint32_t citp_layer_pinf = citp_content_type("PINF");
constexpr std::uint32_t citp_layer_msex = citp_content_type("MSEX");

// The first 20 bytes of every message.
struct CITP_Header {
  static constexpr std::size_t size = 20;
  std::uint32_t Cookie = citp_cookie;
  std::uint8_t VersionMajor = 1;
  std::uint8_t VersionMinor = 0;
  std::uint16_t Reserved = 0;
  std::uint32_t MessageSize = 0;  // the whole message, this header included
  std::uint16_t MessagePartCount = 1;
  std::uint16_t MessagePart = 0;
  std::uint32_t ContentType = 0;  // the layer: "PINF" or "MSEX"
};

// A CITP_Header of the layer "PINF" and the PINF message type at offset 20.
struct CITP_PINF_Header {
  static constexpr std::size_t size = 24;
  CITP_Header CITP;
  std::uint32_t ContentType = 0;
};

// A CITP_Header of the layer "MSEX", the MSEX version at 20 and 21 and the
// MSEX message type at offset 22.
struct CITP_MSEX_Header {
  static constexpr std::size_t size = 26;
  CITP_Header CITP;
  std::uint8_t VersionMajor = 1;
  std::uint8_t VersionMinor = 0;
  std::uint32_t ContentType = 0;
};

// A growable outgoing message. The builder writes a zero placeholder of its
// header's size, then the body; a header writer fills the header in last,
// taking MessageSize from the length at that moment.
class citp_packet_stream {
 public:
  void write_u8(std::uint8_t v);
  void write_u16(std::uint16_t v);
  void write_u32(std::uint32_t v);
  void write_u64(std::uint64_t v);
  void write_zeros(std::size_t count);
  void write_bytes(const void* data, std::size_t count);
  // UTF-16 little-endian followed by a zero unit.
  void write_ucs2(const wxString& text);
  // The C library's multibyte form (UTF-8 under the usual locale) and a zero
  // byte; UTF-8 when that encoding cannot hold the text.
  void write_text8(const wxString& text);
  // Overwrites bytes already written (header writers); beyond the end it grows.
  void put_u8(std::size_t offset, std::uint8_t v);
  void put_u16(std::size_t offset, std::uint16_t v);
  void put_u32(std::size_t offset, std::uint32_t v);

  const std::vector<std::uint8_t>& bytes() const { return bytes_; }
  const std::uint8_t* data() const { return bytes_.data(); }
  std::size_t size() const { return bytes_.size(); }

 private:
  std::vector<std::uint8_t> bytes_;
};

// The 20-byte CITP header over the start of the stream: "CITP", 1, 0, 0,
// the stream's length, part count 1, part 0 and the content type.
void write_citp_header(citp_packet_stream& stream, std::uint32_t content_type);
// The PINF message type at 20, then the CITP header of the layer "PINF".
void write_pinf_header(citp_packet_stream& stream, std::uint32_t pinf_content_type);
// MSEX 1.0 at 20 and 21, the message type at 22, then the CITP header of "MSEX".
void write_msex_header(citp_packet_stream& stream, std::uint32_t msex_content_type);

// One received message, valid only for the call it is handed to; a callback
// that keeps anything copies it. Every read is bounded by size: a field that
// does not fit reads as 0 (or an empty text) and has() tells which.
struct citp_message {
  const std::uint8_t* data = nullptr;
  std::size_t size = 0;

  bool has(std::size_t offset, std::size_t width) const {
    return offset <= size && width <= size - offset;
  }
  std::uint8_t u8(std::size_t offset) const;
  std::uint16_t u16(std::size_t offset) const;
  std::uint32_t u32(std::size_t offset) const;
  // The bytes at offset, zero where the message has ended.
  std::uint32_t u32_or_zero_padded(std::size_t offset) const;
  // An 8-bit text ending in a NUL byte; *next (when given) gets the offset
  // after the NUL, or size when the text runs to the end unterminated.
  std::string text8(std::size_t offset, std::size_t* next = nullptr) const;
  // A UTF-16 little-endian text ending in a zero unit, same rules.
  wxString ucs2(std::size_t offset, std::size_t* next = nullptr) const;
  // Up to count bytes from offset, fewer when the message ends first.
  std::vector<std::uint8_t> bytes(std::size_t offset, std::size_t count) const;
};

// The headers of a received message; false when it is too short for them.
bool read_citp_header(const citp_message& message, CITP_Header& header);
bool read_pinf_header(const citp_message& message, CITP_PINF_Header& header);
bool read_msex_header(const citp_message& message, CITP_MSEX_Header& header);
