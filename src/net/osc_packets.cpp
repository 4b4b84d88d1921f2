/*
 * Builds OSC packets as byte vectors and sends nothing. Each packet builder streams one message in
 * one bundle into a fresh buffer, then passes buffer and stream to finished, which trims the
 * unused tail. No state is shared, so the functions can be called in any order.
 */
#include "net/osc_packets.h"

#include <algorithm>
#include <wx/thread.h>

#include <osc/OscOutboundPacketStream.h>

namespace {

// A packet buffer cut to what the stream holds.
std::vector<char> finished(std::vector<char>& buffer, const osc::OutboundPacketStream& p) {
  // Shrinking never reallocates, and buffer is a reference, so without the move the return would
  // copy the bytes.
  buffer.resize(p.Size());
  return std::move(buffer);
}

}  // namespace

std::vector<char> osc_livesign_packet(const osc_livesign_values& v) {
  std::vector<char> buffer(osc_packet_capacity);
  osc::OutboundPacketStream p(buffer.data(), buffer.size());
  // The casts pick the OSC type tags, so receivers depend on these types as well as on the order.
  p << osc::BeginBundleImmediate << osc::BeginMessage("/zvr/reply") << "livesign"
    << static_cast<osc::int32>(v.frame_millis) << static_cast<osc::int32>(v.frame_counter)
    << static_cast<osc::int32>(v.cached_frame_bytes) << 0.0f << static_cast<osc::int32>(v.processor_cores)
    << static_cast<osc::int32>(std::max<int32_t>(1, v.render_width))
    << static_cast<osc::int32>(std::max<int32_t>(1, v.render_height)) << osc::EndMessage << osc::EndBundle;
  return finished(buffer, p);
}

// 60 gives 16, 0 gives 40, and rates above 1000 give 0.
int32_t osc_time_signal_step(int framerate) { return 1000 / (framerate < 1 ? 25 : framerate); }

// At 25 frames a second, 2147483647 + 40 wraps to -2147483609, and that negative value is sent.
std::vector<char> osc_time_signal_packet(int32_t frame_millis, int framerate) {
  // The sum wraps as 32-bit integers do, then widens with its sign.
  const int32_t next = static_cast<int32_t>(static_cast<uint32_t>(frame_millis) +
                                            static_cast<uint32_t>(osc_time_signal_step(framerate)));
  std::vector<char> buffer(osc_packet_capacity);
  osc::OutboundPacketStream p(buffer.data(), buffer.size());
  p << osc::BeginBundleImmediate << osc::BeginMessage("/zvr/broadcast") << "time_signal"
    << static_cast<osc::int64>(next) << osc::EndMessage << osc::EndBundle;
  return finished(buffer, p);
}

wxString osc_io_event_text(const wxString& device, const wxString& key, float value, int mode) {
  const char* word = mode == 1 ? "fix" : mode == 2 ? "increment" : mode == 3 ? "decrement" : "none";
  // A value of 0.5 is written as six decimals, 0.500000 where the locale uses a point.
  return device + " " + key + " " + wxString::Format("%f", static_cast<double>(value)) + " " + word;
}

std::vector<char> osc_io_event_packet(const std::string& text) {
  std::vector<char> buffer(osc_packet_capacity);
  osc::OutboundPacketStream p(buffer.data(), buffer.size());
  // Passed as a C string, so the text ends at its first zero byte.
  p << osc::BeginBundleImmediate << osc::BeginMessage("/zvr/io/simulate") << text.c_str() << osc::EndMessage
    << osc::EndBundle;
  return finished(buffer, p);
}

int32_t osc_processor_cores() { return std::max(1, wxThread::GetCPUCount()); }
