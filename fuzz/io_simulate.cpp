// The text of "/zvr/io/simulate" (and of the start-up IO command) through
// simulate_io_event to a MIDI device over a library without devices, then
// one frame's dispatch.
//   Nothing undefined happens whatever the text; an event lands only on a
//   key pair the device's key text can name, with one of the three modes and
//   the device's tag; no key pair holds more than the queue bound.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>

#include "core/config.h"
#include "core/singleton.h"
#include "fuzz_check.h"
#include "fuzz_environment.h"
#include "guarded_bytes.h"
#include "io/io_base.h"
#include "io/io_midi.h"
#include "platform/midi_backend_memory.h"

namespace {

std::size_t g_queue_bound = 10;  // "maxqueue" under "/io/base/", read once

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  zvr_fuzz::start_environment("io_simulate", zvr_fuzz::t_toolkit::base);
  SingletonAccessor<zvr_config> cfg;
  g_queue_bound = static_cast<std::size_t>(std::max(cfg->get_int("/io/base/", "maxqueue", 10), 1));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const zvr_fuzz::guarded_bytes buffer(data, size);
  const wxString text = wxString::FromUTF8(reinterpret_cast<const char*>(buffer.data()), size);
  zvr_iomidi midi(std::make_unique<zvr_memory_midi_backend>(std::vector<t_midi_device_info>{}));
  simulate_io_event(text);
  midi.dispatch_events();
  for (const auto& a : midi.entries())
    for (const auto& b : a.second) {
      // What one frame left behind.
      ZVR_FUZZ_CHECK(midi.queued_count(a.first, b.first) < g_queue_bound);
      int32_t keyA = io_no_key;
      int32_t keyB = io_no_key;
      midi.parse_key_text(midi.key_text(a.first, b.first), keyA, keyB);
      ZVR_FUZZ_CHECK(keyA == a.first && keyB == b.first);
      const int32_t mode = b.second.last_event.mode;
      ZVR_FUZZ_CHECK(mode == io_mode_fix || mode == io_mode_increment || mode == io_mode_decrement);
      ZVR_FUZZ_CHECK(b.second.last_event.device_tag == io_tag_midi);
    }
  return 0;
}
