#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <utility>
#include <vector>
#include <wx/string.h>

#include "net/citp_packets.h"
#include "net/citp_peer.h"

// One picture a console may stream.
struct t_citp_video_source {
  wxString name;     // reported in VSrc ("Render", "Track 1")
  wxString address;  // the widget whose preview is streamed; not used here
  std::int32_t width = 320;
  std::int32_t height = 240;
  std::int32_t number = 0;  // the identifier stream requests use: its list position
};

// A console's RqSt, as recorded.
struct t_citp_stream_request {
  std::uint8_t message[38] = {};  // the RqSt from its header through Timeout
  std::int32_t expiry = 0;        // seconds since 1970 after which it lapses; 0: one frame
  std::int32_t width = 0;
  std::int32_t height = 0;

  std::uint32_t frame_format() const;  // the FrameFormat at offset 28
};

// The MSEX layer handler of a media server: sorts received PINF and MSEX
// messages by type, answers GVSr, records stream requests and sends their
// frames, and hands what needs the application's knowledge to the virtual
// callbacks below (empty here). The program's media server derives from it.
//
// Main thread only (the peer's poll and the per-frame DMX dispatch), so the
// source list and the request map take no lock; overriding callbacks that
// share data with other threads lock it themselves.
class CITP_Mediaserver : public CITP_PacketHandler {
 public:
  // FrameBufferSize (StFr) and ThumbnailBufferSize (EThn) are 16-bit: a
  // JPEG of more bytes cannot be sent; encode again at a lower quality.
  static constexpr std::size_t max_frame_buffer_size = 0xFFFF;
  // Stream requests asking for more than this per side (or for 0) are refused.
  static constexpr std::int32_t max_stream_width = 1920;
  static constexpr std::int32_t max_stream_height = 1080;
  // A source name longer than this (UTF-16 units) is cut to it in VSrc.
  static constexpr std::size_t max_source_name_units = 511;

  // Registers itself with the owner for "MSEX" and "PINF".
  explicit CITP_Mediaserver(CITP_Peer* owner);
  // Does not unregister (the owner peer is destroyed right after).
  ~CITP_Mediaserver() override;

  void handle_packet(const citp_message& message) override;
  void register_content_types() override;
  void unregister_content_types() override;

  // --- Application callbacks, empty here ---
  // GELI with LibraryType 1 / 2: LibraryCount, the first four LibraryNumbers
  // bytes as one word (zero-padded where the message ends), and the numbers
  // the message actually carries (at most LibraryCount).
  virtual void On_Get_Media_Library_Information_Message(std::uint8_t library_count,
                                                        std::uint32_t library_numbers_word,
                                                        const std::vector<std::uint8_t>& library_numbers);
  virtual void On_Get_Effect_Library_Information_Message(std::uint8_t library_count,
                                                         std::uint32_t library_numbers_word,
                                                         const std::vector<std::uint8_t>& library_numbers);
  // GEIn with LibraryType 1 / 2: LibraryNumber, ElementCount, the first four
  // ElementNumbers bytes as one word, and the element numbers carried.
  virtual void On_Get_Media_Information_Message(std::uint8_t library_number, std::uint8_t element_count,
                                                std::uint32_t element_numbers_word,
                                                const std::vector<std::uint8_t>& element_numbers);
  virtual void On_Get_Effect_Information_Message(std::uint8_t library_number, std::uint8_t element_count,
                                                 std::uint32_t element_numbers_word,
                                                 const std::vector<std::uint8_t>& element_numbers);
  // GETh and PNam, whole (PNam's Name starts at offset 24).
  virtual void On_Get_Element_Thumbnail_Message(const citp_message& message);
  virtual void On_Receive_PNam_Message(const citp_message& message);
  // Called by the DMX device's per-frame dispatch.
  virtual void send_layer_status();
  virtual void update_layer_status();

  // --- Received messages, by type ---
  virtual void parseSINFPacket(const citp_message& message);
  virtual void parseCINFPacket(const citp_message& message);
  virtual void send_video_sources(const citp_message& message);
  virtual void record_stream_request(const citp_message& message);
  virtual void parseLSTAPacket(const citp_message& message);
  virtual void parseGELIPacket(const citp_message& message);
  virtual void parseELINPacket(const citp_message& message);
  virtual void parseELUPPacket(const citp_message& message);
  virtual void parseGEINPacket(const citp_message& message);
  virtual void parseMEInPacket(const citp_message& message);
  virtual void parseEEInPacket(const citp_message& message);
  virtual void parseGLEIPacket(const citp_message& message);
  virtual void parseGELTPacket(const citp_message& message);
  virtual void parseELTHPacket(const citp_message& message);
  virtual void parseGETHPacket(const citp_message& message);
  virtual void parseETHNPacket(const citp_message& message);
  virtual void parsePNAMPacket(const citp_message& message);
  virtual void parsePLOCPacket(const citp_message& message);

  // Replaces the list by a copy.
  void set_video_sources(const std::vector<t_citp_video_source>& sources);
  const std::vector<t_citp_video_source>& get_video_sources() const { return video_sources_; }
  CITP_Peer* get_peer() const { return owner_; }

  // A Nack carrying the content type; what send returned.
  bool answer_nack(std::uint32_t content_type);

  bool has_stream_request(std::uint16_t source) const;
  // Requested FrameWidth and FrameHeight, or 0 and 0 without a request.
  std::pair<std::int32_t, std::int32_t> get_stream_request_size(std::uint16_t source) const;
  // One StFr for the source's standing request. A lapsed request (or one of
  // a format other than "JPEG" whose time is up) is removed first; a
  // one-frame request is used up by the frame sent. True when a frame went
  // out; false when nothing was sent: no data, no request, lapsed, not JPEG,
  // more than max_frame_buffer_size bytes (the request stays, so a smaller
  // encoding can follow), or the peer's send failed.
  bool send_stream_frame(std::uint16_t source, const std::uint8_t* data, std::size_t byte_count,
                         std::int32_t width, std::int32_t height);

  // Seconds since 1970 (UTC); tests put their own clock in.
  using clock_function = std::function<std::int64_t()>;
  void set_clock(clock_function clock);

 private:
  std::int64_t now_seconds() const;

  std::vector<t_citp_video_source> video_sources_;
  std::map<std::uint16_t, t_citp_stream_request> stream_requests_;
  clock_function clock_;
};
