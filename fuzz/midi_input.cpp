// Library events of one MIDI input (the input's bytes taken four at a time,
// lowest first, as the library's 32-bit words) through the readers of the
// MIDI device: the input reader, the channel messages, the quarter-frame
// groups and the full frames.
//   Nothing undefined happens whatever arrives; a message taken is one of a
//   status byte with data bytes, giving a value of 0 to 1 on a channel key
//   of 0 to 15 and a data key of 0 to 127; a collected sysex holds only data
//   bytes, at most its limit; a time code text names a time of the clock.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "guarded_bytes.h"
#include "io/io_base.h"
#include "io/io_midi_messages.h"

namespace {

void check_timecode_text(const wxString& text) {
  const std::string t(text.utf8_str());
  ZVR_FUZZ_CHECK(t.size() == 11 && t[2] == ':' && t[5] == ':' && t[8] == ':');
  const int hours = std::stoi(t.substr(0, 2));
  const int minutes = std::stoi(t.substr(3, 2));
  const int seconds = std::stoi(t.substr(6, 2));
  const int frames = std::stoi(t.substr(9, 2));
  ZVR_FUZZ_CHECK(hours < 24 && minutes < 60 && seconds < 60 && frames < 30);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const zvr_fuzz::guarded_bytes buffer(data, size);
  const uint8_t* bytes = buffer.data();
  midi_input_reader reader;
  std::vector<uint32_t> quarter_frames;
  for (std::size_t at = 0; at + 4 <= size; at += 4) {
    const uint32_t word = static_cast<uint32_t>(bytes[at]) | static_cast<uint32_t>(bytes[at + 1]) << 8 |
                          static_cast<uint32_t>(bytes[at + 2]) << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
    switch (reader.take(word)) {
      case midi_input_reader::t_kind::message: {
        const t_midi_input in = midi_input_of(word, (word >> 24) & 1);
        if (!in.valid) break;
        ZVR_FUZZ_CHECK(in.value >= 0.0f && in.value <= 1.0f);
        ZVR_FUZZ_CHECK(in.keyA >= 0 && in.keyA <= 15);
        ZVR_FUZZ_CHECK(in.keyB >= 0 && in.keyB <= 127);
        ZVR_FUZZ_CHECK(in.mode == io_mode_fix || in.mode == io_mode_increment || in.mode == io_mode_decrement);
        break;
      }
      case midi_input_reader::t_kind::sysex: {
        const midi_sysex_collector& sysex = reader.sysex();
        ZVR_FUZZ_CHECK(sysex.complete() && !reader.in_sysex());
        ZVR_FUZZ_CHECK(sysex.bytes().size() <= midi_sysex_collector::limit);
        for (const uint8_t b : sysex.bytes()) ZVR_FUZZ_CHECK(b < 0x80);
        wxString text;
        if (midi_full_frame_text(sysex.bytes(), text)) check_timecode_text(text);
        break;
      }
      case midi_input_reader::t_kind::quarter_frame: {
        quarter_frames.push_back(word);
        if (quarter_frames.size() < 8) break;
        uint32_t group[8];
        std::memcpy(group, quarter_frames.data(), sizeof group);
        quarter_frames.clear();
        uint8_t b[4];
        if (!midi_quarter_frame_bytes(group, b)) break;
        const int rate = (b[3] >> 5) & 3;
        const int hours = b[3] & 0x1F;
        if (midi_timecode_valid(hours, b[2], b[1], b[0], rate))
          check_timecode_text(midi_timecode_text(hours, b[2], b[1], b[0]));
        break;
      }
      case midi_input_reader::t_kind::clock:
        ZVR_FUZZ_CHECK((word & 0xFF) == 0xF8);
        break;
      case midi_input_reader::t_kind::none:
        break;
    }
  }
  return 0;
}
