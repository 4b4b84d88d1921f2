#pragma once
#include <atomic>
#include <cstdint>
#include <functional>

#include <wx/string.h>

// What the MIDI device's thread reaches of the lower-left panel, the main
// canvas and the playlist. The start-up fills the entries of the objects
// that exist; an empty entry drops what it would carry. Each entry runs on
// the MIDI thread (decode_timecode also on the main thread, for OSC time
// code) and must do its own locking.
struct t_midi_links {
  // One MIDI clock stamp (ms) into the panel's beat list.
  std::function<void(float stamp_ms)> clock_stamp;
  // A quarter frame moves the canvas's time-code clock by step_ms and holds
  // it for hold_frames frames.
  std::function<void(int32_t step_ms, int32_t hold_frames)> advance_frame_time;
  // The playlist's incoming time code ("hh:mm:ss:ff").
  std::function<void(const wxString& text)> timecode;
  // A full frame: the playlist resets its time-code display, takes the
  // text as its start time code and rewinds on its next frame.
  std::function<void(const wxString& text)> full_frame;
  // The application's ready flag; false while empty.
  std::function<bool()> app_ready;
};

// advance_frame_time over the main canvas's clock stamp and hold counter:
// the step is added without losing one to a concurrent write of the frame
// handler, the sum truncated to whole milliseconds. Both must outlive the entry.
std::function<void(int32_t step_ms, int32_t hold_frames)> midi_clock_advance(std::atomic<double>& clock_stamp,
                                                                             std::atomic<int32_t>& hold_counter);
