#pragma once
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include <wx/string.h>

#include "controls/slider.h"
#include "controls/text_buttons.h"
#include "widgets/beat_circle.h"
#include "widgets/widget.h"

// The strip at the bottom left of the main canvas: the status line, the
// deletion area (its type id tells dragged widgets to delete themselves) and
// the hub of the beat generators. It keeps a tempo from the audio analysis,
// taps or MIDI clock, turns it into a beat phase every frame and feeds that
// to the beat circle; it owns the audio analyser's damp controller and channel
// sliders. One instance. Main thread, except where a member says otherwise.
class zvr_linksunten : public zvr_widget {
 public:
  static constexpr std::size_t band_count = 512;
  static constexpr std::size_t midi_clock_entries = 24;
  static constexpr int32_t tap_timeout_ms = 10000;
  static constexpr int32_t bpm_report_interval_ms = 5000;

  zvr_linksunten();
  ~zvr_linksunten() override;

  int32_t get_type_id() const override { return 3; }
  void draw() override;
  // The beat-phase update, every frame.
  void run_routes() override;
  // Taps: a press (kind 0) of the beat button (child 1).
  void child_changed(float child_index, float value, float extra, float kind) override;

  // The status line becomes "[ " + text + " ]"; so does the argument.
  void info(wxString& text);
  // The tempo by "beatdetectiontype": 0 audio, 1 taps, 2 MIDI clock.
  float get_bpm();
  // The output frame rate of frame times in ms, oldest first; 0 for fewer than two.
  static float frame_rate_of(const std::vector<double>& frame_times);

  // ---- other threads (through zvr_with_linksunten) ----
  // MIDI thread: one MIDI clock time (ms); the newest 24 are kept.
  void add_midi_clock_time(float time_ms);
  // Audio thread: the analysis's band table (at most band_count values).
  void set_band_values(const float* values, std::size_t count);
  float get_band_value(std::size_t band) const;
  // Audio thread: the levels of the channel sliders, channel 0 first; the
  // main thread puts them into the sliders on its next frame.
  void set_channel_levels(const float* levels, std::size_t count);
  // Audio thread: the damp controller's value as of the last frame.
  float get_damp_value() const { return damp_value.load(); }

  float bpm = 60.0f;
  int32_t last_frame_time = 0;
  int32_t last_bpm_report = -100000;
  // The damp controller first, then the channel sliders. Main thread.
  std::vector<std::unique_ptr<zvr_slider>> audio_sliders;
  zvr_textbutton status_button;
  zvr_slider beat_slider;
  zvr_textbutton beat_button;
  zvr_beatcircle beat_circle;
  // Tap times (frame times, ms). Main thread.
  std::vector<float> taps;
  // The program's recent frame times (ms, oldest first), read under their own
  // lock; set by the start-up. Empty: no frame-rate text.
  std::function<std::vector<double>()> recent_frame_times;

 private:
  void apply_channel_levels();

  // Guards midi_clock_times.
  mutable std::recursive_mutex beat_mutex;
  // Written by the MIDI thread, read by get_bpm; under beat_mutex.
  std::deque<float> midi_clock_times;
  // Written by the audio thread, read by the audio analysis and the tests.
  std::array<std::atomic<float>, band_count> band_values;
  // Channel levels waiting for the main thread (negative: none); written by
  // the audio thread, taken by run_routes. One per channel slider.
  std::vector<std::atomic<float>> pending_levels;
  // Written by run_routes from the damp controller, read by the audio thread.
  std::atomic<float> damp_value{0.5f};
};

// The one panel: set by the start-up right after it is built, emptied first
// by its destructor. Main thread.
zvr_linksunten* zvr_get_linksunten();
void zvr_set_linksunten(zvr_linksunten* panel);
// Other threads (audio, MIDI) use the panel only through this: `use` runs
// under the lock with which the destructor empties the pointer, so the panel
// lives while it runs. False without a panel.
bool zvr_with_linksunten(const std::function<void(zvr_linksunten&)>& use);
