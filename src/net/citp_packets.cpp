/*
 * Builds outgoing CITP messages and reads received ones a byte at a time, lowest byte first, so
 * neither the host's byte order nor struct padding reaches the wire. A message grows in a
 * citp_packet_stream: zeros for the header, then the body. The PINF and MSEX writers put their own
 * fields over the zeros and call write_citp_header last. Received bytes are read through the size
 * checks of citp_message, and the read_ functions copy header fields without judging them, so
 * comparing cookie and version is left to the caller.
 */
#include "net/citp_packets.h"

#include <algorithm>
#include <cstring>
#include <wx/strconv.h>

std::string citp_content_type_text(std::uint32_t content_type) {
  std::string text;
  // The lowest byte is the first character: 0x464E4950 gives 50 49 4E 46, which is "PINF".
  for (int i = 0; i < 4; ++i) {
    const char c = static_cast<char>((content_type >> (8 * i)) & 0xFF);
    // Bytes outside printable ASCII become '?', so the result keeps four characters and brings no
    // NUL or control byte into a log.
    text += (c >= 0x20 && c < 0x7F) ? c : '?';
  }
  return text;
}

void citp_packet_stream::write_u8(std::uint8_t v) { bytes_.push_back(v); }

void citp_packet_stream::write_u16(std::uint16_t v) {
  bytes_.push_back(static_cast<std::uint8_t>(v & 0xFF));
  bytes_.push_back(static_cast<std::uint8_t>(v >> 8));
}

void citp_packet_stream::write_u32(std::uint32_t v) {
  for (int i = 0; i < 4; ++i) bytes_.push_back(static_cast<std::uint8_t>((v >> (8 * i)) & 0xFF));
}

void citp_packet_stream::write_u64(std::uint64_t v) {
  for (int i = 0; i < 8; ++i) bytes_.push_back(static_cast<std::uint8_t>((v >> (8 * i)) & 0xFF));
}

void citp_packet_stream::write_zeros(std::size_t count) { bytes_.insert(bytes_.end(), count, 0); }

void citp_packet_stream::write_bytes(const void* data, std::size_t count) {
  // Leaves before data is touched, so a null pointer is fine with a count of 0. Otherwise data
  // must not point into this stream, as the insert may move its buffer.
  if (count == 0) return;
  const auto* p = static_cast<const std::uint8_t*>(data);
  bytes_.insert(bytes_.end(), p, p + count);
}

void citp_packet_stream::write_ucs2(const wxString& text) {
  // wxString holds code points; characters beyond the basic plane take a
  // surrogate pair, as UTF-16 wants.
  for (wxString::const_iterator it = text.begin(); it != text.end(); ++it) {
    const std::uint32_t c = static_cast<std::uint32_t>((*it).GetValue());
    if (c >= 0x10000) {
      // U+1F600 leaves 0xF600: the upper ten bits give 0xD83D, the lower ten 0xDE00.
      const std::uint32_t v = c - 0x10000;
      write_u16(static_cast<std::uint16_t>(0xD800 | (v >> 10)));
      write_u16(static_cast<std::uint16_t>(0xDC00 | (v & 0x3FF)));
    } else {
      write_u16(static_cast<std::uint16_t>(c));
    }
  }
  write_u16(0);
}

void citp_packet_stream::write_text8(const wxString& text) {
  wxCharBuffer converted = text.mb_str(wxConvLibc);
  // A text the C library's encoding cannot hold (any non-ASCII name under
  // the C locale) goes out as UTF-8 rather than empty.
  if (!converted.data() || (!text.empty() && converted.length() == 0)) converted = text.utf8_str();
  // The length stops at the first NUL, so a text with one inside is cut there and the terminator
  // below stays the only zero byte.
  if (converted.data()) write_bytes(converted.data(), std::strlen(converted.data()));
  write_u8(0);
}

void citp_packet_stream::put_u8(std::size_t offset, std::uint8_t v) {
  if (bytes_.size() < offset + 1) bytes_.resize(offset + 1, 0);
  bytes_[offset] = v;
}

void citp_packet_stream::put_u16(std::size_t offset, std::uint16_t v) {
  put_u8(offset, static_cast<std::uint8_t>(v & 0xFF));
  put_u8(offset + 1, static_cast<std::uint8_t>(v >> 8));
}

void citp_packet_stream::put_u32(std::size_t offset, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) put_u8(offset + i, static_cast<std::uint8_t>((v >> (8 * i)) & 0xFF));
}

void write_citp_header(citp_packet_stream& stream, std::uint32_t content_type) {
  // Padding must come before the length is taken: an empty stream would have grown to only 8 bytes
  // by then and would record 8 instead of 20.
  if (stream.size() < CITP_Header::size) stream.put_u8(CITP_Header::size - 1, 0);
  stream.put_u32(0, citp_cookie);
  stream.put_u8(4, 1);
  stream.put_u8(5, 0);
  stream.put_u16(6, 0);
  stream.put_u32(8, static_cast<std::uint32_t>(stream.size()));
  stream.put_u16(12, 1);
  stream.put_u16(14, 0);
  stream.put_u32(16, content_type);
}

void write_pinf_header(citp_packet_stream& stream, std::uint32_t pinf_content_type) {
  // Goes before the CITP header because it can lengthen the stream: an empty one grows to 24 bytes
  // here, and MessageSize then counts them.
  stream.put_u32(20, pinf_content_type);
  write_citp_header(stream, citp_layer_pinf);
}

void write_msex_header(citp_packet_stream& stream, std::uint32_t msex_content_type) {
  stream.put_u8(20, 1);
  stream.put_u8(21, 0);
  stream.put_u32(22, msex_content_type);
  write_citp_header(stream, citp_layer_msex);
}

std::uint8_t citp_message::u8(std::size_t offset) const { return has(offset, 1) ? data[offset] : 0; }

std::uint16_t citp_message::u16(std::size_t offset) const {
  if (!has(offset, 2)) return 0;
  return static_cast<std::uint16_t>(data[offset] | data[offset + 1] << 8);
}

std::uint32_t citp_message::u32(std::size_t offset) const {
  if (!has(offset, 4)) return 0;
  return u32_or_zero_padded(offset);
}

// With only 01 02 left this gives 0x0201, where u32 gives 0.
std::uint32_t citp_message::u32_or_zero_padded(std::size_t offset) const {
  std::uint32_t v = 0;
  for (std::size_t i = 0; i < 4; ++i)
    if (has(offset + i, 1)) v |= static_cast<std::uint32_t>(data[offset + i]) << (8 * i);
  return v;
}

std::string citp_message::text8(std::size_t offset, std::size_t* next) const {
  std::string text;
  std::size_t i = offset;
  while (i < size && data[i] != 0) text += static_cast<char>(data[i++]);
  // An unterminated text sets *next to size, so a following text8 from there reads empty and
  // chained reads stay in bounds.
  if (next) *next = i < size ? i + 1 : size;
  return text;
}

wxString citp_message::ucs2(std::size_t offset, std::size_t* next) const {
  std::size_t i = offset;
  std::size_t length = 0;
  bool ended = false;
  while (has(i, 2)) {
    const std::uint16_t unit = u16(i);
    i += 2;
    if (unit == 0) {
      ended = true;
      break;
    }
    // Counts bytes, not units, because the converter below takes a byte length. The zero unit is
    // left out.
    length += 2;
  }
  if (next) *next = ended ? i : size;
  if (length == 0) return wxString();
  const wxWCharBuffer wide = wxMBConvUTF16LE().cMB2WC(reinterpret_cast<const char*>(data + offset), length, nullptr);
  // A failed conversion gives an empty text, but *next is already set, so the fields behind it can
  // still be read.
  return wide.data() ? wxString(wide.data()) : wxString();
}

std::vector<std::uint8_t> citp_message::bytes(std::size_t offset, std::size_t count) const {
  // Keeps size - offset below from wrapping round. With size 30, offset 28 and count 5, two bytes
  // are returned.
  if (offset >= size) return {};
  const std::size_t n = std::min(count, size - offset);
  return std::vector<std::uint8_t>(data + offset, data + offset + n);
}

bool read_citp_header(const citp_message& message, CITP_Header& header) {
  if (!message.has(0, CITP_Header::size)) return false;
  header.Cookie = message.u32(0);
  header.VersionMajor = message.u8(4);
  header.VersionMinor = message.u8(5);
  header.Reserved = message.u16(6);
  header.MessageSize = message.u32(8);
  header.MessagePartCount = message.u16(12);
  header.MessagePart = message.u16(14);
  header.ContentType = message.u32(16);
  return true;
}

bool read_pinf_header(const citp_message& message, CITP_PINF_Header& header) {
  // The full 24 bytes are checked first, so a message of 20 to 23 bytes leaves header untouched.
  if (!message.has(0, CITP_PINF_Header::size) || !read_citp_header(message, header.CITP)) return false;
  header.ContentType = message.u32(20);
  return true;
}

bool read_msex_header(const citp_message& message, CITP_MSEX_Header& header) {
  if (!message.has(0, CITP_MSEX_Header::size) || !read_citp_header(message, header.CITP)) return false;
  header.VersionMajor = message.u8(20);
  header.VersionMinor = message.u8(21);
  header.ContentType = message.u32(22);
  return true;
}
