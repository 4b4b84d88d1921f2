#pragma once
#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "io/io_base.h"

namespace zvr_platform {
class artnet_node;
class serial_link;
}
class artnet_dmxreceiverthread;
struct t_citp_video_source;

// Bytes kept per universe: 512 channels and room for the fine byte of a
// 16-bit pair on channel 512.
constexpr int dmx_universe_bytes = 516;
constexpr int dmx_universes = 4;
constexpr int dmx_channels = 512;

// One Art-Net output request of a grabber: count bytes from first_channel
// (0 to 511) of the universe on; bytes beyond its end spill into the next.
struct t_artnet_send_request {
  int32_t universe = 0;       // sent as its low 8 bits
  int32_t first_channel = 0;  // 0 to 511
  std::vector<uint8_t> data;  // the bytes; their count is the request's
};

// The DMX device: up to four input universes from an Enttec DMX USB Pro and
// from Art-Net, each changed channel an event (keyA universe index 0..3,
// keyB channel number 1..512); four output universes, of which the first
// goes to the Enttec interface once per frame after a change; and the
// Art-Net output requests, merged per universe and sent once per frame.
class zvr_iodmx : public zvr_iobase {
 public:
  // Opens Art-Net input and, when "connectonstart" under "/io/dmx/" is on,
  // the Enttec interface; failures are logged and leave the rest working.
  zvr_iodmx();
  ~zvr_iodmx() override;

  // ---- zvr_iobase ----
  // keyB is the channel number 1..512, the one the same channel's input
  // events and map lines carry, so that feedback lands where it was read.
  bool send(int32_t keyA, int32_t keyB, float value) override;
  bool has_output_address() override { return true; }
  bool get_output_address_format(wxString& label_a, wxString& label_b, int32_t& min_a, int32_t& max_a,
                                 int32_t& min_b, int32_t& max_b) override;
  void dispatch_events() override;
  // Logs each dispatched line when "log_dmx_input" was on at the frame's start.
  void on_input(const t_ioevent& event, const t_eventmap& line) override;
  wxString get_name() override { return "DMX"; }
  wxString key_text(int32_t keyA, int32_t keyB) override;
  void parse_key_text(const wxString& text, int32_t& keyA, int32_t& keyB) override;

  // ---- input ----
  // One received universe (index 0..3; others are ignored) of
  // dmx_universe_bytes bytes. The Enttec reader and the Art-Net receiver
  // call it; calls are serialised.
  void post_input_frame(int32_t universe, const uint8_t* frame);

  // ---- output (main thread) ----
  // Channel index 0..511 of output universe 0..3; refused with a message otherwise.
  bool set_output_channel(int32_t universe, int32_t channel, uint8_t value);
  uint8_t output_channel(int32_t universe, int32_t channel) const;
  // Any thread (the grabbers): queued for the next frame's Art-Net output.
  void request_artnet_send(t_artnet_send_request request);

  // ---- Art-Net input (main thread) ----
  // Closes a running input, then opens it from the settings under
  // "/io/dmx/artnet/". True when it opened or is switched off.
  bool open_artnet_input();
  void close_artnet_input();
  bool artnet_open() const { return artnet_node_ != nullptr; }
  // The node, for the settings dialog and tests; null when closed.
  zvr_platform::artnet_node* artnet_node() const { return artnet_node_.get(); }

  // ---- Enttec DMX USB Pro (main thread) ----
  // Finds, opens and identifies the interface and starts the reader.
  void connect_enttec();
  bool enttec_open() const { return enttec_open_.load(); }

  // ---- CITP media server (io_dmx_citp*.cpp, main thread) ----
  // Tears the CITP side down and builds it anew: beacon, TCP peer, media
  // server. True when the beacon started.
  bool citp_init();
  // The IO dialog's restart: citp_init while "open_citp" is on, else the
  // CITP side stops. True unless a wanted start failed.
  bool citp_restart_from_settings();
  void citp_shutdown();
  // "Render" and "Track 1", the pictures a console may stream.
  static std::vector<t_citp_video_source>& citp_video_sources();

 private:
  // Console requests, the layer status and stream frames, once per frame.
  void citp_dispatch_frame();
  void close_enttec();
  void read_input_loop();
  void send_enttec_output();
  void send_artnet_output();

  // Reader threads (Enttec, Art-Net), one at a time under input_mutex_.
  std::mutex input_mutex_;
  std::array<std::array<uint8_t, dmx_universe_bytes>, dmx_universes> input_{};
  std::array<std::array<uint8_t, dmx_universe_bytes>, dmx_universes> previous_input_{};

  // Main thread.
  std::array<std::array<uint8_t, dmx_universe_bytes>, dmx_universes> output_{};
  bool output_changed_ = false;
  bool log_input_ = false;  // "log_dmx_input" under "/io/dmx/", read at each frame's dispatch

  // Requesters append, the per-frame step drains, under dmx_mutex_; it is
  // held while the universes are sent.
  std::recursive_mutex dmx_mutex_;
  std::deque<t_artnet_send_request> artnet_send_queue_;

  // Made and ended on the main thread; the receiver thread reads through the
  // node, which guards itself.
  std::unique_ptr<zvr_platform::artnet_node> artnet_node_;
  std::unique_ptr<artnet_dmxreceiverthread> artnet_thread_;

  // Enttec: the link is made and closed on the main thread while the reader
  // is not running; every use goes through the serial mutex.
  std::unique_ptr<zvr_platform::serial_link> ftdi_handle_;
  std::atomic<bool> enttec_open_{false};  // main thread writes; the reader reads
  std::atomic<bool> stop_reader_{false};  // main thread writes; the reader reads
  std::thread reader_;
  std::array<uint8_t, 600> enttec_buffer_{};  // reader thread
};

// The DMX device once it is fully started; null before and after. Any thread.
zvr_iodmx* zvr_iodmx_instance();
void zvr_set_iodmx_instance(zvr_iodmx* device);

// The byte value of a DMX channel and of a 16-bit pair as the map lines get
// them: byte / 255, and coarse / 255 + fine / 65025 (stored maps and desks
// are set up for that curve, which reaches 1.0039 at 255/255).
float dmx_byte_value(uint8_t byte);
float dmx_pair_value(uint8_t coarse, uint8_t fine);

// The start-up's DMX device: made (and its pointer published) once, after
// the OSC module and before the MIDI device; deleted at shut-down after the
// frame loop has stopped. Main thread.
zvr_iodmx* zvr_start_iodmx();
void zvr_stop_iodmx();
