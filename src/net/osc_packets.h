#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>
#include <wx/string.h>

// The packets the OSC module builds itself: each a bundle with the
// immediate time tag, built in a buffer of osc_packet_capacity bytes and
// returned finished (an oscpack error when it does not fit).

constexpr std::size_t osc_packet_capacity = 8192;

// What the live sign reports of this frame and this machine.
struct osc_livesign_values {
  int32_t frame_millis = 0;
  int32_t frame_counter = 0;
  int32_t cached_frame_bytes = 0;
  int32_t processor_cores = 1;
  int32_t render_width = 1;  // each raised to at least 1
  int32_t render_height = 1;
};

// "/zvr/reply": "livesign", the frame time, the frame count, the cached
// bytes, 0.0, the processor cores, the render width and height.
std::vector<char> osc_livesign_packet(const osc_livesign_values& values);

// The frame time the sender's next frame has: 1000 / framerate in whole
// milliseconds. A frame rate below 1 (the frame clock stands still then)
// counts as 25, so a bad setting cannot divide by zero.
int32_t osc_time_signal_step(int framerate);
// "/zvr/broadcast": "time_signal" and frame_millis + step as a 64-bit
// integer (the 32-bit sum, sign-extended).
std::vector<char> osc_time_signal_packet(int32_t frame_millis, int framerate);

// "device key value mode": the value as "%f", the mode word "fix" (1),
// "increment" (2), "decrement" (3) or "none".
wxString osc_io_event_text(const wxString& device, const wxString& key, float value, int mode);
// "/zvr/io/simulate" with the event text as its one string.
std::vector<char> osc_io_event_packet(const std::string& text);

// The processor cores the toolkit counts, at least 1.
int32_t osc_processor_cores();
