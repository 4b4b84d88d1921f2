#pragma once
#include <atomic>
#include <cstdint>
#include <wx/thread.h>

class wxEvtHandler;

// Shared by the frame clock thread and the frame handler on the main thread.
extern std::atomic<bool> zvr_frame_busy;        // set while the handler runs a frame
extern std::atomic<int32_t> zvr_pending_ticks;  // ticks posted minus handler entries; <= 0: none pending
extern std::atomic<double> zvr_tick_stamp;      // clock time (ms) of the tick posted last

// The clock that paces the frames, in milliseconds.
double zvr_frame_clock_now_ms();

// The tick gate of the frame clock, one poll at a time. Kept apart from the
// thread so that a test can drive it against a frozen clock.
class zvr_frame_schedule {
 public:
  // True when a tick is due at this poll; the tick stamp and the schedule are
  // then advanced and the caller posts the tick and counts it as pending.
  bool poll();

 private:
  bool have_reading_ = false;
  double last_tick_ms_ = 0.0;      // scheduled time of the last tick
  int32_t pending_countdown_ = 0;  // polls left before a pending tick is forgotten
};

// The thread that paces the program: polls every millisecond and posts one
// frame tick per period of "/performance/" "framerate" to its target.
class zvr_timer : public wxThread {
 public:
  // Creates and starts the thread; target receives the ticks.
  explicit zvr_timer(wxEvtHandler* target);
  // Stops the loop and joins the thread.
  ~zvr_timer() override;
  zvr_timer(const zvr_timer&) = delete;
  zvr_timer& operator=(const zvr_timer&) = delete;

 protected:
  ExitCode Entry() override;

 private:
  wxEvtHandler* const target_;
  zvr_frame_schedule schedule_;  // touched by the clock thread only
};
