#pragma once
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

namespace zvr_platform {
class serial_link;
}

// The Enttec DMX USB Pro's serial messages: 0x7E, label, length (low byte
// first), data, 0xE7.
constexpr uint8_t enttec_start_code = 0x7E;
constexpr uint8_t enttec_end_code = 0xE7;
constexpr int enttec_label_widget_params = 3;
constexpr int enttec_label_received_dmx = 5;
constexpr int enttec_label_send_dmx = 6;
constexpr int enttec_label_serial_number = 10;
constexpr int enttec_max_data = 512;

// Serialises every message to and from the interface, the final purge and
// the close: the reader thread, the main thread's output and the shut-down.
std::recursive_mutex& enttec_serial_mutex();

// One message, under the serial mutex. False when any part of it was not written.
bool enttec_send_packet(int label, zvr_platform::serial_link* link, const uint8_t* data, int length);
// Reads up to the next message of the label (other messages are skipped)
// and copies length bytes of its data to destination; under the serial
// mutex. Fails at once when the bytes it needs are not waiting.
bool enttec_receive_packet(int label, zvr_platform::serial_link* link, uint8_t* destination, int length);

// One attempt of the input reader at a received universe (label 5).
struct t_enttec_read {
  enum t_status {
    nothing,     // no start byte among the waiting bytes
    frame,       // channels holds channel_count received channels
    malformed,   // refused with `note`; both buffers were purged
    incomplete,  // the rest did not arrive in time, or a driver call failed
  };
  t_status status = nothing;
  int peeked = 0;  // bytes read up to and including the start byte, when more than it
  std::string note;
  int channel_count = 0;
};

// Reads one message from what is waiting, holding the serial mutex at most
// budget_ms while it waits for the rest of a started message. Frames of any
// length up to 512 channels are taken; a length that cannot hold the status
// byte and the start code, or would not fit, is refused.
t_enttec_read enttec_read_input(zvr_platform::serial_link& link, uint8_t channels[enttec_max_data],
                                int budget_ms);
