/*
 * Translates between the MIDI library's 32-bit words and the values, key pairs and time codes the
 * device works with. The free functions hold no state; the two classes do, because a
 * system-exclusive message can span several words. midi_input_reader sorts each word and feeds the
 * collector from the 0xF0 word until it reports complete or cut; the bytes of a complete message
 * can then go to midi_full_frame_text. Time code from quarter frames takes another path, eight
 * words at a time through midi_quarter_frame_bytes.
 */
#include "io/io_midi_messages.h"

#include <cmath>

#include "io/io_base.h"

float midi_data_value(uint8_t data) {
  return static_cast<float>(static_cast<double>(static_cast<float>(data)) * 0.00787401);
}

t_midi_input midi_input_of(uint32_t message, bool translate_note_on_off) {
  const uint8_t status = message & 0xFF;
  const uint8_t data1 = (message >> 8) & 0xFF;
  const uint8_t data2 = (message >> 16) & 0xFF;
  t_midi_input in;
  // A data byte with the top bit set would be a status byte: such a word is
  // no message (and would give values above 1).
  if (!(status & 0x80) || (data1 & 0x80) || (data2 & 0x80)) {
    in.valid = false;
    return in;
  }
  in.keyA = status & 0x0F;
  in.keyB = data1;
  // The mask covers note off (0x80) and note on (0x90) on all channels. With translation 0x403C91
  // becomes key pair 1/60 with value 1.0; without it the value is 0.50393665, from velocity 64.
  if (translate_note_on_off && (status & 0xE0) == 0x80) {
    in.value = (status & 0xF0) == 0x90 ? 1.0f : 0.0f;
    in.mode = io_mode_fix;
  } else if (data1 == 96 || data1 == 97) {
    // Data increment and decrement: the step is the second byte's key.
    in.mode = data1 == 96 ? io_mode_increment : io_mode_decrement;
    in.value = 0.0f;
    in.keyB = data2;
  } else {
    in.value = midi_data_value(data2);
    in.mode = io_mode_fix;
  }
  return in;
}

uint32_t midi_control_change(int32_t keyA, int32_t keyB, float value) {
  double scaled = std::trunc(static_cast<double>(value) * 127.0);
  // Clamped while still a double, since converting NaN or an out-of-range number to an unsigned
  // integer is undefined. A value of 0.5 gives 63.5 and is sent as 63.
  if (!(scaled >= 0.0)) scaled = 0.0;  // negative and NaN
  if (scaled > 127.0) scaled = 127.0;
  const uint32_t data2 = static_cast<uint32_t>(scaled);
  return 0xB0u | (static_cast<uint32_t>(keyA) & 0x0F) | (static_cast<uint32_t>(keyB) & 0x7F) << 8 |
         data2 << 16;
}

bool midi_quarter_frame_bytes(const uint32_t (&messages)[8], uint8_t (&bytes)[4]) {
  uint8_t nibbles[8] = {};
  uint8_t sum = 0;
  for (uint32_t m : messages) {
    const uint8_t d = (m >> 8) & 0xFF;
    if (d & 0x80) return false;  // no data byte
    const uint8_t piece = (d >> 4) & 0x07;
    nibbles[piece] = d & 0x0F;
    sum = static_cast<uint8_t>(sum + (1u << piece));
  }
  // Eight powers of two reach 255 modulo 256 only when each occurs once: a duplicate piece, and so
  // a missing one, gives another sum.
  if (sum != 255) return false;
  // Even pieces hold the low nibble: pieces 6 and 7 carrying 1 and 6 give the hours byte 0x61.
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<uint8_t>(nibbles[2 * i] + 16 * nibbles[2 * i + 1]);
  return true;
}

double midi_frame_period_ms(int rate) {
  switch (rate) {
    case 0:
      return 41.666666666666664;
    case 1:
      return 40.0;
    case 2:
      return 33.366700033366705;
    default:
      return 33.333333333333336;
  }
}

int32_t midi_quarter_frame_step_ms(int rate) {
  if (rate > 2) return 8;
  return static_cast<int32_t>(midi_frame_period_ms(rate) * 0.25);
}

bool midi_timecode_valid(int hours, int minutes, int seconds, int frames, int rate) {
  static constexpr int frames_per_second[4] = {24, 25, 30, 30};
  return hours >= 0 && hours < 24 && minutes >= 0 && minutes < 60 && seconds >= 0 && seconds < 60 &&
         frames >= 0 && frames < frames_per_second[rate & 3];
}

wxString midi_timecode_text(int hours, int minutes, int seconds, int frames) {
  return wxString::Format("%02i:%02i:%02i:%02i", hours, minutes, seconds, frames);
}

void midi_sysex_collector::start(uint32_t message) {
  bytes_.clear();
  complete_ = false;
  cut_ = false;
  overlong_ = false;
  // F0 and the next two bytes are not kept; a message may end among them.
  for (int i = 1; i < 4; ++i) {
    const uint8_t b = (message >> (8 * i)) & 0xFF;
    // The two bytes after 0xF0 are passed over only as data bytes; a status byte there must still
    // reach take_byte to end or cut the message.
    if (i < 3 && !(b & 0x80)) continue;
    if (!take_byte(b)) return;
  }
}

void midi_sysex_collector::add(uint32_t message) {
  if (complete_ || cut_) return;
  // Stops at 0xF7, so padding after it in the same word is not collected.
  for (int i = 0; i < 4; ++i)
    if (!take_byte((message >> (8 * i)) & 0xFF)) return;
}

bool midi_sysex_collector::take_byte(uint8_t b) {
  if (b == 0xF7) {
    complete_ = true;
    return false;
  }
  if (b >= 0xF8) return true;  // real time, not part of the message
  if (b & 0x80) {
    cut_ = true;
    return false;
  }
  take(b);
  return true;
}

void midi_sysex_collector::take(uint8_t b) {
  if (bytes_.size() < limit)
    bytes_.push_back(b);
  else
    overlong_ = true;
}

midi_input_reader::t_kind midi_input_reader::kind_of(uint32_t message) {
  switch (message & 0xFF) {
    case 0xF8:
      return t_kind::clock;
    case 0xF1:
      return t_kind::quarter_frame;
    case 0xF7:
      return t_kind::none;  // an end without a start
    // A word that starts with a data byte outside a sysex lands here too; midi_input_of then marks
    // it invalid.
    default:
      return t_kind::message;
  }
}

midi_input_reader::t_kind midi_input_reader::take(uint32_t message) {
  const uint8_t low = message & 0xFF;
  if (in_sysex_) {
    // in_sysex_ stays set, so collecting resumes with the next word.
    if (low >= 0xF8) return kind_of(message);
    if (low < 0x80 || low == 0xF7) {
      sysex_.add(message);
      if (sysex_.complete()) {
        in_sysex_ = false;
        return t_kind::sysex;
      }
      // A status byte inside the event: the message is lost, and so is
      // the rest of that event.
      if (sysex_.cut()) in_sysex_ = false;
      return t_kind::none;
    }
    in_sysex_ = false;  // cut off by the next message, which counts
  }
  if (low != 0xF0) return kind_of(message);
  sysex_.start(message);
  // in_sysex_ is already false at this point, so a message complete within one word needs no
  // clearing.
  if (sysex_.complete()) return t_kind::sysex;
  in_sysex_ = !sysex_.cut();
  return t_kind::none;
}

bool midi_full_frame_text(const std::vector<uint8_t>& bytes, wxString& text) {
  if (bytes.size() != 6 || bytes[0] != bytes[1]) return false;
  const int rate = (bytes[2] >> 5) & 3;
  const int hours = bytes[2] & 0x1F;
  if (!midi_timecode_valid(hours, bytes[3], bytes[4], bytes[5], rate)) return false;
  text = midi_timecode_text(hours, bytes[3], bytes[4], bytes[5]);
  return true;
}
