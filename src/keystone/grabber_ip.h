#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "keystone/keystone_grabber.h"

class zvr_network_stream;

// What the network grabber's settings dialog sets: the stream's picture
// size and the output rectangle (left, bottom, width, height, 0 to 1).
struct t_network_grabber_settings {
  int32_t width = 640;
  int32_t height = 480;
  double left = 0.0, bottom = 0.0, rect_width = 1.0, rect_height = 1.0;
  bool size_fixed = false;  // a running stream keeps its size: the dialog shows it disabled
};

// Streams a rectangle of the composed output to the network: grabbed every
// frame and handed to its stream (keystone/network_stream.h), which
// announces itself over RTSP; the widget label becomes the session's URL
// once announced. The stream runs only while the grabber is in the
// editor's list and has a size: a grabber removed (or replaced by a load)
// ends it, and one brought back by an undo starts it again under the name
// and port it had. A loaded grabber claims the name and port of its order
// among the file's network grabbers. Saved as "Keystone2Grabber_IPSink".
// Main thread only.
class zvr_keystone2grabber_ipsink : public zvr_keystone2grabber {
 public:
  zvr_keystone2grabber_ipsink();
  ~zvr_keystone2grabber_ipsink() override;  // stops the stream and waits for its thread

  void save_xml(TiXmlElement* parent) override;
  void load_xml(const TiXmlElement* element, int32_t offset) override;
  void child_changed(float child_index, float value, float extra, float kind) override;
  void before_draw_and_render() override;
  // The grab size also sets up the stream (once: a running stream keeps it).
  void set_grab_size(int32_t width, int32_t height) override;
  bool show_settings_dialog() override;
  void on_listed(bool listed) override;

  // The dialog's values now; and taking them (size first, then the rectangle).
  t_network_grabber_settings current_settings() const;
  void apply_settings(const t_network_grabber_settings& settings);
  // "Make SDP file" for a chosen file: false, reported, when the stream has
  // not announced (G013) or the file cannot be written (G014).
  bool write_sdp_file(const std::string& path) const;
  // The save dialog, then write_sdp_file; a queued file answer stands in.
  void save_sdp_file();

  // The running stream; null while the grabber is not listed or has no size.
  const zvr_network_stream* stream() const { return stream_.get(); }
  zvr_network_stream* stream() { return stream_.get(); }
  std::string session_name() const;
  // The running stream's RTP port; 0 without one.
  int32_t rtp_port() const;

 private:
  void start_stream();
  void stop_stream();

  std::unique_ptr<zvr_network_stream> stream_;
  bool listed_ = false;
  // What the next stream claims: the last one's port and name, or the loaded order's.
  int32_t claimed_port_ = 0;
  std::string claimed_name_;
  std::vector<uint8_t> pixels_;
};
