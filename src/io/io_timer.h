#pragma once
#include <cstdint>
#include <functional>
#include <map>

#include <wx/arrstr.h>
#include <wx/datetime.h>
#include <wx/string.h>

#include "io/io_base.h"

// Key B of the timer's named events; key A is always 0.
enum t_timer_event : int32_t {
  timer_secondly = 0,
  timer_minutely = 1,
  timer_hourly = 2,
  timer_daily = 3,
  timer_weekly = 4,
  timer_monthly = 5,
  timer_yearly = 6,
  timer_century = 7,
  timer_sunrise = 8,
  timer_sunset = 9,
  timer_warp_start = 10,
  timer_system_start = 11,
};

// Units of a warp's run length ("steptype" under "/io/dialog_timewarp").
enum t_warp_steptype : int {
  warp_steps_events = 0,      // frames in which a mapped timer event was posted
  warp_steps_real = 1,        // real seconds, measured in frame time
  warp_steps_simulated = 2,   // seconds of the warped clock
};

// The calendar timer: boundaries of second, minute, hour, week, month, year
// and century, a daily trigger time, sunrise and sunset at the configured
// place, the start of a time warp and of the system become events on
// (0, t_timer_event) with value 0 and mode "fix", posted only when mapped.
// A time warp runs the clock from a chosen start at a chosen speed, so a
// long playlist can be tried out in a short time. One instance, made by the
// start-up; everything here runs on the main thread.
class zvr_iotimer : public zvr_iobase {
 public:
  zvr_iotimer();
  ~zvr_iotimer() override;

  // The twelve names in name order.
  wxArrayString named_keys() override;
  // Posts the events due since the last frame, then dispatches like every device.
  void dispatch_events() override;
  wxString get_name() override { return "Timer"; }
  // "---" for no key or a key B that names no event; key A is not looked at.
  wxString key_text(int32_t keyA, int32_t keyB) override;
  // Case-sensitive; io_no_key in both for any other text.
  void parse_key_text(const wxString& text, int32_t& keyA, int32_t& keyB) override;

  // Whether t lies between sunrise and sunset at "latitude" and "longitude"
  // under "/windows/misc/", widened by "suntimes_trigger_offset" minutes.
  static bool is_daytime(const wxDateTime& t);
  // Ends any warp and puts the clock back on the wall clock without posting.
  static void stop_warp();
  // Starts a warp from the settings the Time Warp Setup dialog stores under
  // "/io/dialog_timewarp" and posts "warp start" when mapped. False (with the
  // error logged) when the speed or the run length cannot be read. Does not
  // look whether a warp runs: the caller stops a running one instead.
  static bool start_warp();
  // Whether a warp runs now.
  static bool warp_running() { return warp_count > 0; }
  // The warp's speed factor while a warp runs, else 1.
  static double warp_factor() { return warp_count > 0 ? warp_speed : 1.0; }

  // The main window's "Do only warps" check item; while it answers true and
  // no warp runs, the timer is silent. Empty: never silent.
  static void set_only_warps_query(std::function<bool()> query);

  // The wall clock the timer reads; tests replace it (empty: the real one).
  static void set_wall_clock(std::function<wxDateTime()> clock);
  static wxDateTime wall_clock_now();

  // Posts (0, event) with value 0 and mode "fix" when a line maps it; true when posted.
  bool post_if_mapped(int32_t event);

  std::map<wxString, int32_t> name_to_index;  // plain character order
  std::map<int32_t, wxString> index_to_name;

  // ---- class-wide state: main thread only, so no lock ----
  // Written by the dispatch, the warp start and stop_warp; read by the playlist.
  static wxDateTime clock;             // the device clock of the previous frame
  static wxDateTime warp_start;        // simulated time at which the running warp began
  static int32_t warp_start_millis;    // frame time (ms) at which the warp began
  static double warp_speed;            // simulated time per real time
  static int32_t warp_count;           // run length in warp_steptype units; 0: no warp
  static int32_t warp_steptype;        // t_warp_steptype
  static bool daily_done;              // the daily trigger fired on the current day of month
  static bool day_state;               // is_daytime of the previous frame's clock
  static wxString warp_date_text;      // "%Y-%m-%d" of the warped clock
  static wxString warp_time_text;      // "hh:mm:ss" of the warped clock; empty: no warp shown
};

// The program's timer device, null before the start-up makes it and after
// the close deletes it. Main thread.
extern zvr_iotimer* g_iotimer;

// Posts "system start" when mapped; the start-up calls it right after the
// start-up IO command. Nothing happens without a timer device.
void zvr_post_timer_system_start();
