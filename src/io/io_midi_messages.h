#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include <wx/string.h>

// What the MIDI device makes of single messages, apart from its thread and
// streams. Messages are the library's 32-bit words (status in bits 0-7, data
// bytes in 8-15 and 16-23).

// The event a channel message (or a system message that passes the input
// filter) posts on the key pair (channel, first data byte).
struct t_midi_input {
  bool valid = true;  // false: no status byte first, or a data byte with the top bit set
  int32_t keyA = 0;
  int32_t keyB = 0;
  float value = 0.0f;
  int32_t mode = 1;  // fix
};
t_midi_input midi_input_of(uint32_t message, bool translate_note_on_off);

// A data byte as a value: 64 gives 0.50393665 and 127 gives 0.9999993.
float midi_data_value(uint8_t data);

// The control change that feedback sends: channel keyA & 15, controller
// keyB (0..127, see midi_controller_valid), value x 127 truncated and held
// to 0..127 (a data byte never carries the top bit, which would make it a
// status byte).
uint32_t midi_control_change(int32_t keyA, int32_t keyB, float value);
// Whether a controller number fits a data byte.
inline bool midi_controller_valid(int32_t keyB) { return keyB >= 0 && keyB <= 127; }

// Eight quarter frames in a row (their messages): the four time-code bytes
// frames, seconds, minutes, hours-and-rate when each piece 0..7 came once.
bool midi_quarter_frame_bytes(const uint32_t (&messages)[8], uint8_t (&bytes)[4]);

// Milliseconds one quarter frame moves the canvas's time-code clock at a
// rate (0 24, 1 25, 2 29.97, 3 30 frames/s): 10, 10, 8, 8.
int32_t midi_quarter_frame_step_ms(int rate);
// Frame period in ms at a rate.
double midi_frame_period_ms(int rate);

// Whether a time code names a time: hours below 24, minutes and seconds
// below 60, frames below the rate's frame count (0 24, 1 25, 2 and 3 30).
bool midi_timecode_valid(int hours, int minutes, int seconds, int frames, int rate);

// "hh:mm:ss:ff".
wxString midi_timecode_text(int hours, int minutes, int seconds, int frames);

// The bytes of a system-exclusive message as the device keeps them: from the
// fourth byte of the message on, up to 0xF7, at most `limit` of them.
// Reading goes event by event; a real-time byte inside an event is skipped,
// any other byte with the top bit set but 0xF7 cuts the message off.
class midi_sysex_collector {
 public:
  static constexpr std::size_t limit = 16;  // a full frame needs 6
  // The first event (status 0xF0 in its lowest byte).
  void start(uint32_t message);
  // A further event of the message.
  void add(uint32_t message);
  bool complete() const { return complete_; }
  // A status byte came before 0xF7: the message is lost.
  bool cut() const { return cut_; }
  const std::vector<uint8_t>& bytes() const { return bytes_; }
  // Bytes beyond the limit were dropped.
  bool overlong() const { return overlong_; }

 private:
  void take(uint8_t b);
  std::vector<uint8_t> bytes_;
  // A byte of the message; false once it is complete or cut.
  bool take_byte(uint8_t b);
  bool complete_ = false;
  bool cut_ = false;
  bool overlong_ = false;
};

// One input's events in the order the library delivers them. A system-
// exclusive message is collected over as many events and reads as it takes,
// until its 0xF7; a real-time message inside it is its own message, any
// other status byte cuts it off and is read as itself.
class midi_input_reader {
 public:
  enum class t_kind {
    none,           // nothing to act on (a sysex still open, a stray byte)
    clock,          // 0xF8
    quarter_frame,  // 0xF1
    sysex,          // a whole system-exclusive message: sysex()
    message,        // any other message, for midi_input_of
  };
  t_kind take(uint32_t message);
  const midi_sysex_collector& sysex() const { return sysex_; }
  bool in_sysex() const { return in_sysex_; }
  // A read error: a message half received is dropped.
  void reset() { in_sysex_ = false; }

 private:
  static t_kind kind_of(uint32_t message);
  midi_sysex_collector sysex_;
  bool in_sysex_ = false;
};

// The full-frame text of collected sysex bytes (01 01 hh mm ss ff): hours
// without the rate bits; false when the bytes are no full frame.
bool midi_full_frame_text(const std::vector<uint8_t>& bytes, wxString& text);
