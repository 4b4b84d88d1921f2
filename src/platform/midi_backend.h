#pragma once
#include <cstdint>
#include <memory>
#include <string>

// The MIDI library behind the MIDI device: device list, input and output
// streams, polling, reading one event, writing a short message. Events are
// the library's 32-bit words: status in bits 0-7, first data byte in 8-15,
// second in 16-23; system-exclusive bytes packed four per event, lowest
// first. Timestamps are milliseconds of the library's clock.

struct t_midi_event {
  uint32_t message = 0;
  uint32_t timestamp = 0;
};

struct t_midi_device_info {
  std::string name;
  bool input = false;
  bool output = false;
};

// Input filter bits: system status 0xF0 + n is bit n, a channel message
// with status nibble s (0x8 to 0xE) is bit 0x10 + s.
constexpr uint32_t midi_filter_bit(uint8_t status) {
  return status >= 0xF0 ? (1u << (status - 0xF0)) : (1u << (0x10 + (status >> 4)));
}
// What the MIDI device drops: tick, start, undefined, active sensing, reset
// (0xF9, 0xFA, 0xFD, 0xFE, 0xFF); clock, time code, sysex, continue and stop pass.
constexpr uint32_t midi_device_filter = 0xE600;

// One open stream; closing is the destructor's. An input stream is read by
// one thread, an output stream written by one thread.
class zvr_midi_stream {
 public:
  virtual ~zvr_midi_stream() = default;
  zvr_midi_stream() = default;
  zvr_midi_stream(const zvr_midi_stream&) = delete;
  zvr_midi_stream& operator=(const zvr_midi_stream&) = delete;

  // Input: > 0 when events wait, 0 when none, < 0 a library error.
  virtual int poll() = 0;
  // Input: 1 with one event read, 0 when none waits, < 0 an error (for
  // example the input buffer overflowed).
  virtual int read(t_midi_event& event) = 0;
  // Input: drop the messages whose filter bits are set.
  virtual void set_filter(uint32_t mask) = 0;
  // Output: one short message with timestamp 0; 0 or the library's error code.
  virtual int write_short(uint32_t message) = 0;
};

// One initialised library; the destructor shuts it down. Streams must go
// before their backend.
class zvr_midi_backend {
 public:
  virtual ~zvr_midi_backend() = default;
  zvr_midi_backend() = default;
  zvr_midi_backend(const zvr_midi_backend&) = delete;
  zvr_midi_backend& operator=(const zvr_midi_backend&) = delete;

  // Whether the library came up; without it there are no devices.
  virtual bool initialised() const = 0;
  virtual int count_devices() = 0;
  // False when the library has no information on the device.
  virtual bool device_info(int index, t_midi_device_info& info) = 0;
  // Null when the device cannot be opened.
  virtual std::unique_ptr<zvr_midi_stream> open_input(int index, int32_t buffer_size) = 0;
  virtual std::unique_ptr<zvr_midi_stream> open_output(int index, int32_t buffer_size) = 0;
};

// The program's backend over PortMidi, with PortTime's milliseconds as the
// input timestamps. Main thread.
std::unique_ptr<zvr_midi_backend> make_portmidi_backend();
