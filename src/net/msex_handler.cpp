/*
 * Serves the MSEX and PINF layers for the owner peer: handle_packet picks a parser by message
 * type, which replies at once, stores a request, passes fields to an On_ function or just logs.
 * What lasts between calls is the list of video sources and one stream request per source number.
 * record_stream_request stores a request, and later send_stream_frame calls look it up, answer it
 * and erase it once it is served or has lapsed. Replies sent while a message is handled reach only
 * the console that asked; frames sent at other times go to every console. There is no lock, so
 * calls belong on the thread that polls the peer.
 */
#include "net/msex_handler.h"

#include <ctime>
#include <wx/log.h>

namespace {

constexpr std::uint32_t msex(const char (&code)[5]) { return citp_content_type(code); }

// The first bytes of a request's numbers list, at most count, as many as came.
std::vector<std::uint8_t> numbers_carried(const citp_message& message, std::size_t offset, std::uint8_t count) {
  return message.bytes(offset, count);
}

}  // namespace

std::uint32_t t_citp_stream_request::frame_format() const {
  // The stored copy begins at the CITP header, so offsets are those of the received message: the
  // format at 28 follows the source at 26.
  return citp_message{message, sizeof message}.u32(28);
}

// Inside a constructor the call resolves to this class's register_content_types, even if a derived
// class overrides it.
CITP_Mediaserver::CITP_Mediaserver(CITP_Peer* owner) : CITP_PacketHandler(owner) { register_content_types(); }

CITP_Mediaserver::~CITP_Mediaserver() = default;

void CITP_Mediaserver::register_content_types() {
  if (!owner_) return;
  // Both layers lead to this one object, which is why handle_packet has to look at the layer
  // again. An earlier handler of either layer is replaced.
  owner_->register_handler(citp_layer_msex, this);
  owner_->register_handler(citp_layer_pinf, this);
}

void CITP_Mediaserver::unregister_content_types() {
  if (!owner_) return;
  // The peer erases by layer, not by object, so this has to run before another handler registers
  // for MSEX or PINF, or that one is removed instead.
  owner_->unregister_handler(citp_layer_msex);
  owner_->unregister_handler(citp_layer_pinf);
}

void CITP_Mediaserver::set_clock(clock_function clock) { clock_ = std::move(clock); }

std::int64_t CITP_Mediaserver::now_seconds() const {
  // Expiry times are stored from this clock and compared with it later, so a clock set in between
  // shifts when pending requests lapse.
  return clock_ ? clock_() : static_cast<std::int64_t>(std::time(nullptr));
}

void CITP_Mediaserver::handle_packet(const citp_message& message) {
  // A message too short for this field reads as layer 0, matches neither layer and is dropped.
  const std::uint32_t layer = message.u32(16);
  if (layer == citp_layer_pinf) {
    if (!message.has(0, CITP_PINF_Header::size)) return;
    const std::uint32_t type = message.u32(20);
    if (type == citp_content_type("PLoc"))
      parsePLOCPacket(message);
    else if (type == citp_content_type("PNam"))
      parsePNAMPacket(message);
    else
      wxLogDebug("CITP COOKIE_PINF: unknown ContentType");
    return;
  }
  if (layer != citp_layer_msex) return;
  if (!message.has(0, CITP_MSEX_Header::size)) return;
  // The type sits two bytes later than in PINF, behind the MSEX version. Codes match by exact
  // case, and an unknown one is only logged: answer_nack is not called from here.
  const std::uint32_t type = message.u32(22);
  if (type == msex("SInf")) parseSINFPacket(message);
  else if (type == msex("CInf")) parseCINFPacket(message);
  else if (type == msex("GVSr")) send_video_sources(message);
  else if (type == msex("RqSt")) record_stream_request(message);
  else if (type == msex("LSta")) parseLSTAPacket(message);
  else if (type == msex("GELI")) parseGELIPacket(message);
  else if (type == msex("ELIn")) parseELINPacket(message);
  else if (type == msex("ELUp")) parseELUPPacket(message);
  else if (type == msex("GEIn")) parseGEINPacket(message);
  else if (type == msex("MEIn")) parseMEInPacket(message);
  else if (type == msex("EEIn")) parseEEInPacket(message);
  else if (type == msex("GLEI")) parseGLEIPacket(message);
  else if (type == msex("GELT")) parseGELTPacket(message);
  else if (type == msex("ELTh")) parseELTHPacket(message);
  else if (type == msex("GETh")) parseGETHPacket(message);
  else if (type == msex("EThn")) parseETHNPacket(message);
  else if (type == msex("StFr")) wxLogDebug("Stream Frame message");
  else wxLogDebug("parseMSEXPacket: unknown ContentType");
}

// Takes the count, the first four list bytes as one word, and the list itself.
void CITP_Mediaserver::On_Get_Media_Library_Information_Message(std::uint8_t, std::uint32_t,
                                                                const std::vector<std::uint8_t>&) {}
void CITP_Mediaserver::On_Get_Effect_Library_Information_Message(std::uint8_t, std::uint32_t,
                                                                 const std::vector<std::uint8_t>&) {}
// Takes the library first, then the count, the word and the list.
void CITP_Mediaserver::On_Get_Media_Information_Message(std::uint8_t, std::uint8_t, std::uint32_t,
                                                        const std::vector<std::uint8_t>&) {}
void CITP_Mediaserver::On_Get_Effect_Information_Message(std::uint8_t, std::uint8_t, std::uint32_t,
                                                         const std::vector<std::uint8_t>&) {}
void CITP_Mediaserver::On_Get_Element_Thumbnail_Message(const citp_message&) {}
void CITP_Mediaserver::On_Receive_PNam_Message(const citp_message&) {}
void CITP_Mediaserver::send_layer_status() {}
void CITP_Mediaserver::update_layer_status() { send_layer_status(); }

void CITP_Mediaserver::parseSINFPacket(const citp_message&) {}
void CITP_Mediaserver::parseCINFPacket(const citp_message&) {}

void CITP_Mediaserver::send_video_sources(const citp_message&) {
  citp_packet_stream packet;
  packet.write_zeros(CITP_MSEX_Header::size);
  // An empty list is still answered, with a count of 0 in a message of 28 bytes.
  packet.write_u16(static_cast<std::uint16_t>(video_sources_.size()));
  for (std::size_t i = 0; i < video_sources_.size(); ++i) {
    const t_citp_video_source& source = video_sources_[i];
    // The number sent is the position in the list, so reordering the sources renumbers them for
    // the consoles.
    packet.write_u16(static_cast<std::uint16_t>(i));
    // The name's conversion buffer holds 1024 bytes with the NUL: longer names are cut.
    packet.write_ucs2(source.name.Left(max_source_name_units));
    packet.write_u8(255);
    packet.write_u8(255);
    packet.write_u16(0);
    packet.write_u16(static_cast<std::uint16_t>(source.width));
    packet.write_u16(static_cast<std::uint16_t>(source.height));
  }
  write_msex_header(packet, msex("VSrc"));
  owner_->send(packet);
}

void CITP_Mediaserver::record_stream_request(const citp_message& message) {
  // Also guards the copy below, which reads this many bytes from message.data without a check of
  // its own.
  if (!message.has(0, sizeof(t_citp_stream_request::message))) {
    wxLogDebug("CITP_Mediaserver::record_stream_request - RqSt of %u bytes too short, ignored",
               static_cast<unsigned>(message.size));
    return;
  }
  const std::uint16_t source = message.u16(26);
  // A 16-bit value held in 32 bits cannot turn negative, so the lower bound below catches just 0.
  // A refused request leaves an earlier one for the same source in place.
  const std::int32_t width = message.u16(32);
  const std::int32_t height = message.u16(34);
  // Every frame of a request is rendered on the main thread at this size.
  if (width < 1 || height < 1 || width > max_stream_width || height > max_stream_height) {
    wxLogDebug("CITP_Mediaserver::record_stream_request - size %dx%d outside 1x1..%dx%d, refused",
               static_cast<int>(width), static_cast<int>(height), static_cast<int>(max_stream_width),
               static_cast<int>(max_stream_height));
    return;
  }
  t_citp_stream_request request;
  // The received bytes are gone after this call, while the format is read from the request when a
  // frame is sent.
  std::copy(message.data, message.data + sizeof request.message, request.message);
  const std::uint8_t timeout = message.u8(37);
  // A timeout of 5 at second 1000 gives 1005: frames still go out during 1005 and the request
  // lapses at 1006. An expiry of 0 marks a request for a single frame.
  request.expiry = timeout > 0 ? static_cast<std::int32_t>(now_seconds() + timeout) : 0;
  request.width = width;
  request.height = height;
  // Keyed by source alone, so a newer request replaces size, format and expiry, whichever console
  // sent it.
  stream_requests_[source] = request;
}

void CITP_Mediaserver::parseLSTAPacket(const citp_message&) {
  wxLogDebug("CITP_Mediaserver::parseLSTAPacket received, ignored");
}

void CITP_Mediaserver::parseGELIPacket(const citp_message& message) {
  const std::uint8_t type = message.u8(26);
  const std::uint8_t count = message.u8(27);
  // Holds the same bytes the list starts with: 01 02 at the end of the message gives 0x0201.
  const std::uint32_t word = message.u32_or_zero_padded(28);
  // The count is passed on as received, so it can say 10 while the list holds four numbers; the
  // size of the list is what really came. Other types are dropped without a note.
  if (type == 1)
    On_Get_Media_Library_Information_Message(count, word, numbers_carried(message, 28, count));
  else if (type == 2)
    On_Get_Effect_Library_Information_Message(count, word, numbers_carried(message, 28, count));
}

void CITP_Mediaserver::parseELINPacket(const citp_message&) {
  wxLogDebug("CITP_Mediaserver::parseELINPacket received, ignored");
}

void CITP_Mediaserver::parseELUPPacket(const citp_message&) {
  wxLogDebug("CITP_Mediaserver::parseELUPPacket received, ignored");
}

void CITP_Mediaserver::parseGEINPacket(const citp_message& message) {
  const std::uint8_t type = message.u8(26);
  // The library byte moves the count to 28 and the list to 29, one further than in
  // parseGELIPacket.
  const std::uint8_t library = message.u8(27);
  const std::uint8_t count = message.u8(28);
  const std::uint32_t word = message.u32_or_zero_padded(29);
  if (type == 1)
    On_Get_Media_Information_Message(library, count, word, numbers_carried(message, 29, count));
  else if (type == 2)
    On_Get_Effect_Information_Message(library, count, word, numbers_carried(message, 29, count));
}

void CITP_Mediaserver::parseMEInPacket(const citp_message&) {
  wxLogDebug("CITP_Mediaserver::parseMEInPacket received, ignored");
}

void CITP_Mediaserver::parseEEInPacket(const citp_message&) {
  wxLogDebug("CITP_Mediaserver::parseEEInPacket received, ignored");
}

void CITP_Mediaserver::parseGLEIPacket(const citp_message&) {}
void CITP_Mediaserver::parseGELTPacket(const citp_message&) {}

void CITP_Mediaserver::parseELTHPacket(const citp_message&) {
  wxLogDebug("CITP_Mediaserver::parseELTHPacket received, ignored");
}

void CITP_Mediaserver::parseGETHPacket(const citp_message& message) { On_Get_Element_Thumbnail_Message(message); }

void CITP_Mediaserver::parseETHNPacket(const citp_message&) {
  wxLogDebug("CITP_Mediaserver::parseETHNPacket received, ignored");
}

void CITP_Mediaserver::parsePNAMPacket(const citp_message& message) { On_Receive_PNam_Message(message); }

void CITP_Mediaserver::parsePLOCPacket(const citp_message& message) {
  std::size_t next = 0;
  // Read just to find where the name starts. If the type has no NUL, next becomes the message size
  // and the name reads empty.
  message.text8(26, &next);  // Type
  const std::string name = message.text8(next);
  wxLogDebug("CITP_Peer::parsePLOCPacket, pnamHeader->Name: %s", wxString::FromUTF8(name.c_str()));
}

void CITP_Mediaserver::set_video_sources(const std::vector<t_citp_video_source>& sources) {
  // Replaces the whole list with a copy; stream requests already stored are not touched.
  video_sources_ = sources;
}

bool CITP_Mediaserver::answer_nack(std::uint32_t content_type) {
  wxLogDebug("CITP_Mediaserver::answer_nack for %x", content_type);
  citp_packet_stream packet;
  packet.write_zeros(CITP_MSEX_Header::size);
  // The refused message type is the whole body, which makes a message of 30 bytes.
  packet.write_u32(content_type);
  write_msex_header(packet, msex("Nack"));
  return owner_->send(packet);
}

bool CITP_Mediaserver::has_stream_request(std::uint16_t source) const {
  // Looks at no expiry: a lapsed request still counts until send_stream_frame erases it.
  return stream_requests_.count(source) > 0;
}

std::pair<std::int32_t, std::int32_t> CITP_Mediaserver::get_stream_request_size(std::uint16_t source) const {
  const auto found = stream_requests_.find(source);
  // A stored size is at least 1x1, so 0x0 can only mean that there is no request.
  if (found == stream_requests_.end()) return {0, 0};
  return {found->second.width, found->second.height};
}

bool CITP_Mediaserver::send_stream_frame(std::uint16_t source, const std::uint8_t* data, std::size_t byte_count,
                                         std::int32_t width, std::int32_t height) {
  // Without picture data the request stays as it is, so a single-frame request still waits for its
  // picture.
  if (byte_count == 0 || !data) return false;
  const auto found = stream_requests_.find(source);
  if (found == stream_requests_.end()) return false;
  const t_citp_stream_request& request = found->second;
  // Time before format: a request of another format lapses like any other
  // instead of costing a rendered preview every frame for ever.
  const bool one_frame = request.expiry == 0;
  if (!one_frame && now_seconds() > request.expiry) {
    stream_requests_.erase(found);
    return false;
  }
  if (request.frame_format() != citp_content_type("JPEG")) {
    // A single-frame request has no time to lapse at, so it has to be erased here or it would
    // stay. A timed one is kept until its expiry.
    if (one_frame) stream_requests_.erase(found);
    return false;
  }
  // The byte count goes out as 16 bits below. The request is kept, so a smaller picture can still
  // answer it later.
  if (byte_count > max_frame_buffer_size) {
    wxLogDebug("CITP_Mediaserver::send_stream_frame - %u JPEG bytes do not fit FrameBufferSize, not sent",
               static_cast<unsigned>(byte_count));
    return false;
  }
  // Erased before the send, so a failed send uses the request up as well. request refers into the
  // erased entry and must not be read from here on.
  if (one_frame) stream_requests_.erase(found);

  citp_packet_stream packet;
  packet.write_zeros(CITP_MSEX_Header::size);
  packet.write_u16(source);
  packet.write_u32(citp_content_type("JPEG"));
  // The size is the one the caller gives for its picture; it is not compared with the size asked
  // for.
  packet.write_u16(static_cast<std::uint16_t>(width));
  packet.write_u16(static_cast<std::uint16_t>(height));
  packet.write_u16(static_cast<std::uint16_t>(byte_count));
  packet.write_bytes(data, byte_count);
  write_msex_header(packet, msex("StFr"));
  return owner_->send(packet);
}
