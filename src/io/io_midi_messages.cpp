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
  in.keyA = status & 0x0F;
  in.keyB = data1;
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
  if (!(scaled >= 0.0)) scaled = 0.0;  // negative and NaN
  if (scaled > 127.0) scaled = 127.0;
  const uint32_t data2 = static_cast<uint32_t>(scaled);
  return 0xB0u | (static_cast<uint32_t>(keyA) & 0x0F) | (static_cast<uint32_t>(keyB) & 0xFF) << 8 |
         data2 << 16;
}

bool midi_quarter_frame_bytes(const uint32_t (&messages)[8], uint8_t (&bytes)[4]) {
  uint8_t nibbles[8] = {};
  uint8_t sum = 0;
  for (uint32_t m : messages) {
    const uint8_t d = (m >> 8) & 0xFF;
    const uint8_t piece = (d >> 4) & 0x07;  // the top bit of a data byte is never set
    nibbles[piece] = d & 0x0F;
    sum = static_cast<uint8_t>(sum + (1u << piece));
  }
  if (sum != 255) return false;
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

wxString midi_timecode_text(int hours, int minutes, int seconds, int frames) {
  return wxString::Format("%02i:%02i:%02i:%02i", hours, minutes, seconds, frames);
}

void midi_sysex_collector::start(uint32_t message) {
  bytes_.clear();
  complete_ = false;
  overlong_ = false;
  // F0 and the next two bytes are not kept; a message may end among them.
  for (int i = 1; i < 4 && !complete_; ++i) {
    const uint8_t b = (message >> (8 * i)) & 0xFF;
    if (b == 0xF7) {
      complete_ = true;
    } else if (b & 0x80) {
      break;
    } else if (i == 3) {
      take(b);
    }
  }
}

void midi_sysex_collector::add(uint32_t message) {
  for (int i = 0; i < 4 && !complete_; ++i) {
    const uint8_t b = (message >> (8 * i)) & 0xFF;
    if (b == 0xF7) {
      complete_ = true;
    } else if (b & 0x80) {
      break;
    } else {
      take(b);
    }
  }
}

void midi_sysex_collector::take(uint8_t b) {
  if (bytes_.size() < limit)
    bytes_.push_back(b);
  else
    overlong_ = true;
}

bool midi_full_frame_text(const std::vector<uint8_t>& bytes, wxString& text) {
  if (bytes.size() != 6 || bytes[0] != bytes[1]) return false;
  text = midi_timecode_text(bytes[2] & 0x9F, bytes[3], bytes[4], bytes[5]);
  return true;
}
