#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "io/io_base.h"
#include "io/io_midi_links.h"
#include "io/io_midi_messages.h"
#include "platform/midi_backend.h"

// The MIDI device: opens the inputs and outputs chosen under
// "/io/midi/devices/" "active_midi_devices" and turns every input message
// into an event on (channel, first data byte). Its thread polls the inputs
// every millisecond and also feeds the clock stamps, time code and full
// frames through t_midi_links. Its output sends a control change to every
// opened output.
class zvr_iomidi : public zvr_iobase {
 public:
  // The program's: over PortMidi.
  zvr_iomidi();
  // Over the given library (tests feed one of their own).
  explicit zvr_iomidi(std::unique_ptr<zvr_midi_backend> backend);
  // Stops the thread, closes the inputs and then the outputs, newest first.
  ~zvr_iomidi() override;

  wxString default_map_name() override { return "Midimap_Standard"; }
  // A control change B0|keyA, keyB, value x 127 to every output. Main thread.
  bool send(int32_t keyA, int32_t keyB, float value) override;
  wxString get_name() override { return "Midi"; }
  // "ch/num"; "--/--" when both keys are none.
  wxString key_text(int32_t keyA, int32_t keyB) override;
  void parse_key_text(const wxString& text, int32_t& keyA, int32_t& keyB) override;

  // One full time code: the rate from bits 5 and 6 of hours (cleared in the
  // caller's byte), the text to the playlist once the program is ready.
  void decode_timecode(uint8_t& frames, uint8_t& seconds, uint8_t& minutes, uint8_t& hours);
  // The rate of the last decoded time code (0 24, 1 25, 2 29.97, 3 30 fps);
  // OSC time code sets it before decoding.
  int timecode_rate() const { return timecode_rate_.load(); }
  void set_timecode_rate(int rate) { timecode_rate_ = rate & 3; }

  // Replaces what the thread reaches of other objects. Main thread.
  void set_links(t_midi_links links);

  // The library the streams came from, for its device list (main thread;
  // the thread only reads the streams). Null only after a failed start.
  zvr_midi_backend* backend() const { return backend_.get(); }

  std::size_t input_count() const { return inputs_.size(); }
  std::size_t output_count() const { return outputs_.size(); }
  bool polling() const { return thread_.joinable(); }

 private:
  void open_devices();
  void poll_input();
  // One event read from the input that `reader` follows.
  void handle_event(midi_input_reader& reader, const t_midi_event& event);
  void handle_quarter_frame(const t_midi_event& event);
  void handle_sysex(const midi_sysex_collector& sysex);
  // A copy of one entry, taken under links_mutex_.
  template <class F>
  F link(F t_midi_links::*entry) const {
    std::lock_guard<std::mutex> lock(links_mutex_);
    return links_.*entry;
  }

  // Read once by the constructor, then constant.
  bool translate_note_on_off_ = false;
  bool timesync_to_mtc_ = true;
  bool send_timecode_to_playlist_ = true;

  std::unique_ptr<zvr_midi_backend> backend_;
  // Filled by the constructor before the thread starts; then the thread
  // reads the inputs and the main thread writes the outputs.
  std::vector<std::unique_ptr<zvr_midi_stream>> inputs_;
  std::vector<std::unique_ptr<zvr_midi_stream>> outputs_;
  // One per input, in the same order; MIDI thread only once it runs.
  std::vector<midi_input_reader> readers_;

  // Written by the thread and by OSC time code on the main thread.
  std::atomic<int> timecode_rate_{0};
  // The quarter frames since the last group of eight; MIDI thread only.
  std::vector<uint32_t> quarter_frames_;

  // Replaced by the main thread, copied by the thread before each use.
  mutable std::mutex links_mutex_;
  t_midi_links links_;

  std::atomic<bool> stop_{false};  // main thread asks, the thread leaves its loop
  std::thread thread_;             // last: started once everything above exists
};

// The program's MIDI device, made by the start-up after the DMX device:
// constructs it over PortMidi, makes it the one the OSC time code and the
// route function "midi" reach. Null before and after. Main thread.
zvr_iomidi* zvr_start_iomidi(t_midi_links links);
zvr_iomidi* zvr_get_iomidi();
// The library the start-up's device opens; empty for PortMidi. Tests of the
// running program set an in-process one before it starts. Main thread.
std::function<std::unique_ptr<zvr_midi_backend>()>& zvr_startup_midi_backend();
// The close: disconnects and deletes it.
void zvr_stop_iomidi();
