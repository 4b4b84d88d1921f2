#pragma once
// What the dispatch tests share: a module with receiving on and every
// destination on 127.0.0.1, the program's links replaced by recorders, a
// widget registry, and packets built with oscpack.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <oscpack/osc/OscOutboundPacketStream.h>
#include <oscpack/osc/OscReceivedElements.h>
#include <tinyxml.h>

#include "core/zvr_clock.h"
#include "net/osc_links.h"
#include "net/osc_module.h"
#include "osc_test_support.h"
#include "widgets/widget.h"
#include "widgets/widget_registry.h"

namespace zvr_test {

constexpr int32_t loopback(int d) { return static_cast<int32_t>(0x7F000000u | static_cast<uint32_t>(d)); }

// A widget with a value whose OSC handling can be made to throw.
class recording_widget : public zvr_widget {
 public:
  int32_t get_type_id() const override { return 22; }
  bool receive_osc(const osc::ReceivedMessage& message, const wxString& message_id) override {
    ++received;
    last_caller = message_id;
    if (throws) throw std::runtime_error("widget fault");
    return zvr_widget::receive_osc(message, message_id);
  }
  int received = 0;
  wxString last_caller;
  bool throws = false;
};

// What reached the links during a test.
struct link_calls {
  std::vector<std::string> tuio, io_events, showfiles, keystones;
  std::vector<std::vector<int>> midi;               // rate, frames, seconds, minutes, hours
  std::vector<std::pair<int32_t, int32_t>> imposed;  // frame ms, hold frames
  std::vector<std::optional<double>> imposed_since;  // the clock reading each runs on from
  std::vector<int32_t> moved;                        // frame ms of each lasting move ("/zvr/sync")
  std::vector<std::string> tracks;                  // the loaded elements, printed
  int log_window_shown = 0;
};

class osc_dispatch_fixture : public osc_settings_fixture {
 protected:
  void SetUp() override {
    osc_settings_fixture::SetUp();
    config().set_bool("/osc/", "receive", true);
    config().set_int("/osc/receiving/", "address", loopback(1));
    config().set_int("/osc/receiving/", "port", 0);  // a free port
    g_widgetregistry = new zvr_widgetregistry;
    t_osc_links& l = osc_links();
    l = t_osc_links{};
    l.tuio_message = [this](const osc::ReceivedMessage& m) { calls.tuio.push_back(m.AddressPattern()); };
    l.simulate_io_event = [this](const wxString& c) { calls.io_events.push_back(std::string(c.utf8_str())); };
    l.load_showfile = [this](const wxString& p) { calls.showfiles.push_back(std::string(p.utf8_str())); };
    l.load_keystone_file = [this](const wxString& p) { calls.keystones.push_back(std::string(p.utf8_str())); };
    l.decode_midi_timecode = [this](int rate, uint8_t f, uint8_t s, uint8_t m, uint8_t h) {
      calls.midi.push_back({rate, f, s, m, h});
    };
    l.impose_frame_time = [this](int32_t ms, int32_t hold, std::optional<double> since) {
      calls.imposed.emplace_back(ms, hold);
      calls.imposed_since.push_back(since);
    };
    l.move_frame_time = [this](int32_t ms) { calls.moved.push_back(ms); };
    l.time_hold = [this] { return hold; };
    l.stopwatch_ms = [this] { return stopwatch; };
    l.log_window_exists = [] { return true; };
    l.show_log_window = [this] { ++calls.log_window_shown; };
    l.resolve_widget = [this](const wxString& address) {
      const auto found = widgets.find(std::string(address.utf8_str()));
      return found == widgets.end() ? zvr_wptr<zvr_widget>() : zvr_wptr<zvr_widget>(found->second.get());
    };
    l.load_active_track = [this](const TiXmlElement& track, int32_t) {
      TiXmlPrinter printer;
      printer.SetStreamPrinting();
      track.Accept(&printer);
      calls.tracks.push_back(printer.CStr());
    };
    module();
  }
  void TearDown() override {
    zvr_clock::release();  // a test that froze it and failed
    osc.reset();
    widgets.clear();
    osc_links() = t_osc_links{};
    g_widgetregistry->clear();
    delete g_widgetregistry;
    g_widgetregistry = nullptr;
    zvr_widget::touched_widgets().clear();
    set_frame_time(0.0);
    osc_settings_fixture::TearDown();
  }
  // The module, made once the test has set what its construction reads.
  zvr_osc& module() {
    if (!osc) osc = std::make_unique<zvr_osc>();
    return *osc;
  }
  recording_widget& widget(const std::string& address) {
    auto& w = widgets[address];
    if (!w) w = std::make_unique<recording_widget>();
    return *w;
  }
  // One datagram from the sender, dispatched as the frame's drain does.
  void deliver(const std::vector<char>& packet, int32_t sender = loopback(1), int32_t port = 50000) {
    module().dispatch_packet(packet.data(), packet.size(), {sender, port});
  }

  link_calls calls;
  int32_t hold = 0;
  int32_t stopwatch = 0;
  std::map<std::string, std::unique_ptr<recording_widget>> widgets;
  std::unique_ptr<zvr_osc> osc;
};

// A packet built by a function of the stream.
inline std::vector<char> packet_of(const std::function<void(osc::OutboundPacketStream&)>& build) {
  std::vector<char> buffer(8192);
  osc::OutboundPacketStream p(buffer.data(), buffer.size());
  build(p);
  buffer.resize(p.Size());
  return buffer;
}

// One message with a float, a string or no argument.
inline std::vector<char> message_f(const char* address, float v) {
  return packet_of([&](osc::OutboundPacketStream& p) { p << osc::BeginMessage(address) << v << osc::EndMessage; });
}
inline std::vector<char> message_s(const char* address, const char* s) {
  return packet_of([&](osc::OutboundPacketStream& p) { p << osc::BeginMessage(address) << s << osc::EndMessage; });
}
inline std::vector<char> message_bare(const char* address) {
  return packet_of([&](osc::OutboundPacketStream& p) { p << osc::BeginMessage(address) << osc::EndMessage; });
}

}  // namespace zvr_test
