#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/midi_backend.h"

// A MIDI library inside the process: a fixed device list whose inputs are
// fed with the bytes a controller would send (split into the library's
// events, system exclusive packed four bytes per event) and whose outputs
// keep what was written. The feeding side may be any thread.
class zvr_memory_midi_backend final : public zvr_midi_backend {
 public:
  explicit zvr_memory_midi_backend(std::vector<t_midi_device_info> devices, bool comes_up = true);
  ~zvr_memory_midi_backend() override;

  bool initialised() const override { return comes_up_; }
  int count_devices() override;
  // Device indexes listed in `no_info` answer without information.
  bool device_info(int index, t_midi_device_info& info) override;
  std::unique_ptr<zvr_midi_stream> open_input(int index, int32_t buffer_size) override;
  std::unique_ptr<zvr_midi_stream> open_output(int index, int32_t buffer_size) override;

  // ---- the test's side ----
  // Bytes arriving on input device `index` at `timestamp`; nothing when the
  // device is not open. Running status is understood; filtered messages and
  // stray data bytes are dropped, as the library does. Events beyond the
  // stream's buffer are lost and the next read reports the overflow.
  void feed(int index, const std::vector<uint8_t>& bytes, uint32_t timestamp = 0);
  // Library events as they are, unchecked (a system-exclusive message may
  // go over several calls, as its parts arrive); filtered ones are dropped.
  void feed_events(int index, const std::vector<uint32_t>& messages, uint32_t timestamp = 0);
  // The next read of input `index` reports an error.
  void feed_error(int index);
  // Whether input `index` has events left to read.
  bool pending(int index) const;
  // Short messages written to output `index`, oldest first.
  std::vector<uint32_t> written(int index) const;
  // Writes to output `index` answer `code` (0: they succeed again).
  void fail_writes(int index, int code);
  // Opening device `index` fails; its information is missing.
  void refuse_open(int index);
  void hide_info(int index);
  // Whether device `index` has a stream open, and the filter set on it.
  bool is_open(int index) const;
  uint32_t filter(int index) const;

  struct state;  // shared with the streams

 private:
  const bool comes_up_;
  std::shared_ptr<state> state_;
};
