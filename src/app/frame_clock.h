#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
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
//
// What an idle clock costs is its wake-ups, not its arithmetic: a poll every
// millisecond is some 900 wake-ups a second, each reading the frame rate from
// the settings (two locks and a key). So the rate is read again only after
// rate_refresh_ms of the clock and before each tick it would post (a lower
// rate acts at the next tick, a higher one within the refresh), and while no
// frame runs and no tick waits the thread sleeps until one poll before the
// next tick can be due. Whenever a frame runs or a tick waits it polls every
// millisecond, so a pending tick is still forgotten at the 101st poll that
// finds it pending.
class zvr_frame_schedule {
 public:
  // A higher frame rate acts within this much of the clock.
  static constexpr double rate_refresh_ms = 100.0;
  // The longest sleep between polls: how late a clock that jumps ahead can
  // be noticed. No sleep lasts past the next read of the rate either.
  static constexpr double max_idle_ms = 100.0;

  // True when a tick is due at this poll; the tick stamp and the schedule are
  // then advanced and the caller posts the tick and counts it as pending.
  bool poll();

  // How long the caller may sleep after the last poll before polling again:
  // 1 ms while a frame runs, a tick waits or one was just posted; otherwise
  // up to one poll before the next tick can be due or the rate is read again,
  // at most max_idle_ms.
  double idle_ms() const { return idle_ms_; }

  // On: every schedule reads the rate at every poll and asks for a poll every
  // millisecond, which lets a benchmark measure what the idle path saves.
  static void set_eager_polling(bool on);

 private:
  void read_rate(double now);
  // Whether a tick is due at now by the rate as last read.
  bool due(double now) const;

  bool have_reading_ = false;
  double last_tick_ms_ = 0.0;      // scheduled time of the last tick
  int32_t pending_countdown_ = 0;  // polls left before a pending tick is forgotten
  bool have_rate_ = false;
  int32_t framerate_ = 0;      // the setting as last read
  double rate_read_ms_ = 0.0;  // clock time of that read
  double idle_ms_ = 1.0;       // set by every poll
};

// The thread that paces the program: polls the schedule and posts one frame
// tick per period of "/performance/" "framerate" to its target.
class zvr_timer : public wxThread {
 public:
  // Creates and starts the thread; target receives the ticks.
  explicit zvr_timer(wxEvtHandler* target);
  // Stops the loop, waking it from any sleep, and joins the thread.
  ~zvr_timer() override;
  zvr_timer(const zvr_timer&) = delete;
  zvr_timer& operator=(const zvr_timer&) = delete;

 protected:
  ExitCode Entry() override;

 private:
  wxEvtHandler* const target_;
  zvr_frame_schedule schedule_;  // touched by the clock thread only
  // The destructor sets stopping_ under wake_mutex_ and signals wake_; the
  // clock thread sleeps on wake_ between polls.
  std::mutex wake_mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
};
