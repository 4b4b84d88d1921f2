#pragma once
#include <atomic>
#include <cstdint>
#include <wx/thread.h>

class wxEvtHandler;
class wxIdleEvent;

// Shared by the frame clock thread and the frame handler on the main thread.
extern std::atomic<bool> zvr_frame_busy;        // set while the handler runs a frame
extern std::atomic<int32_t> zvr_pending_ticks;  // ticks posted minus handler entries; <= 0: none pending
extern std::atomic<double> zvr_tick_stamp;      // clock time (ms) of the tick posted last

// The clock that paces the frames, in milliseconds.
double zvr_frame_clock_now_ms();

// Called by the frame handler once it has cleared the busy flag: wakes a
// clock thread that sleeps until a frame ends. Any thread; cheap without one.
// From then on the toolkit owes its turn (below) before the next tick goes out.
void zvr_frame_clock_frame_ended();

// Called when the toolkit's loop has served what waited (its idle time; the
// clock binds it to the application's idle event): a tick may go out again.
// Without this, a frame that overran its period had the next tick queued
// before the loop took it back, and frames ran back to back while the
// clicks and keys waited. A turn that does not come within
// k_toolkit_turn_bound_ms lets the frames go on all the same. Main thread.
void zvr_frame_clock_toolkit_turn();
constexpr double k_toolkit_turn_bound_ms = 100.0;

// The tick gate of the frame clock, one poll at a time. Kept apart from the
// thread so that a test can drive it against a frozen clock.
//
// What an idle clock costs is its wake-ups, not its arithmetic: a poll every
// millisecond is some 900 wake-ups a second, each reading the frame rate from
// the settings (two locks and a key). So the rate is read again only after
// rate_refresh_ms of the clock and before each tick it would post (a lower
// rate acts at the next tick, a higher one within the refresh), and while no
// frame runs and no tick waits the thread sleeps until one poll before the
// next tick can be due. idle_ms keeps that cadence of one-millisecond polls,
// by which the rules for a pending tick are counted.
//
// The thread itself does not poll every millisecond while a frame runs or a
// tick waits (that was some 200 wake-ups a second at 25 fps): sleep_plan says
// how long it may sleep instead, until the next tick is due, until a frame
// ends, or until a pending tick's countdown has run out. The next poll is
// told how many one-millisecond polls the sleep stood for; a tick still
// pending after the sleep was pending at every one of them (only a frame
// handler takes it, and a frame that ran would have taken it), so it is
// still forgotten at the 101st poll that finds it pending.
class zvr_frame_schedule {
 public:
  // A higher frame rate acts within this much of the clock.
  static constexpr double rate_refresh_ms = 100.0;
  // The longest sleep between polls: how late a clock that jumps ahead can
  // be noticed. No sleep lasts past the next read of the rate either.
  static constexpr double max_idle_ms = 100.0;

  // True when a tick is due at this poll; the tick stamp and the schedule are
  // then advanced and the caller posts the tick and counts it as pending.
  // polls: how many one-millisecond polls this one stands for (at least 1);
  // a pending tick's countdown takes them all.
  bool poll(int32_t polls = 1);

  // How long the caller may sleep after the last poll before polling again:
  // 1 ms while a frame runs, a tick waits or one was just posted; otherwise
  // up to one poll before the next tick can be due or the rate is read again,
  // at most max_idle_ms.
  double idle_ms() const { return idle_ms_; }

  // How the thread sleeps after the last poll: at most ms, and ended early
  // by the end of a frame when until_frame_end (a frame runs, or a tick waits
  // that only the handler can take before the next one is due).
  struct wait_plan {
    double ms;
    bool until_frame_end;
  };
  wait_plan sleep_plan() const { return plan_; }

  // How the thread paces its polls; every mode keeps the same ticks.
  enum class polling {
    sleeps,       // sleep_plan: until a tick is due or a frame ends
    idle_sleeps,  // idle_ms: every millisecond while a frame runs or a tick waits
    eager,        // every millisecond, reading the rate at every poll
  };
  // For a benchmark to measure what each mode saves; sleeps by default.
  static void set_polling(polling mode);
  static polling polling_mode();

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
  wait_plan plan_{1.0, false};  // set by every poll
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
  void on_idle(wxIdleEvent& event);

  wxEvtHandler* const target_;
  bool idle_bound_ = false;  // on_idle bound to the application (main thread)
  zvr_frame_schedule schedule_;  // touched by the clock thread only
  // Written by the destructor, read by the clock thread, both under the
  // frame-end signal's mutex (frame_clock.cpp), on whose condition the
  // clock thread sleeps between polls.
  bool stopping_ = false;
};
