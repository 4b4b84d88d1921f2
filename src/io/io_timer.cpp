/*
 * Turns the passing of local time into input events. Each frame dispatch_events takes the time
 * from the wall clock or, during a warp, from the warp's start, speed and elapsed frame time, and
 * compares it with the clock of the previous frame; a calendar field that differs becomes an event
 * if a line maps it. The static clock, day_state and daily_done carry the comparison from frame to
 * frame, so whoever moves the clock decides by them what the next frame posts. start_warp and
 * stop_warp rewrite that state from outside the dispatch.
 */
#include "io/io_timer.h"

#include <cmath>
#include <limits>
#include <utility>

#include "core/c_locale_numbers.h"
#include "core/config.h"
#include "core/logging.h"
#include "core/process_state.h"
#include "core/singleton.h"
#include "core/time_format.h"
#include "io/io_timer_calendar.h"
#include "io/io_timer_sun.h"

zvr_iotimer* g_iotimer = nullptr;

wxDateTime zvr_iotimer::clock;
wxDateTime zvr_iotimer::warp_start;
int32_t zvr_iotimer::warp_start_millis = 0;
double zvr_iotimer::warp_speed = 0.0;
int32_t zvr_iotimer::warp_count = 0;
int32_t zvr_iotimer::warp_steptype = warp_steps_events;
bool zvr_iotimer::daily_done = false;
bool zvr_iotimer::day_state = false;
wxString zvr_iotimer::warp_date_text;
wxString zvr_iotimer::warp_time_text;

namespace {

constexpr const char* warp_section = "/io/dialog_timewarp";
constexpr const char* misc_section = "/windows/misc/";

// A warped clock stays within some thousands of years of its start, so a
// huge speed can neither overflow the milliseconds nor leave the calendar.
constexpr double max_simulated_ms = 1e14;

// The position is the event's number, so the order has to match t_timer_event: the constructor
// builds both lookup maps from it, and "daily" at index 3 becomes key B 3.
const char* const event_names[] = {"secondly", "minutely", "hourly", "daily",   "weekly",     "monthly",
                                   "yearly",   "century",  "sunrise", "sunset", "warp start", "system start"};
constexpr int32_t event_count = 12;

// Main thread.
std::function<bool()>& only_warps_query() {
  // A static inside the function is built on first use, so the query can be set before or after
  // any other global is initialised.
  static std::function<bool()> query;
  return query;
}
std::function<wxDateTime()>& wall_clock_source() {
  static std::function<wxDateTime()> source;
  return source;
}

int64_t wall_millis() { return millis_of(zvr_iotimer::wall_clock_now()); }

// Covers text that is no number as well as an infinity or NaN, which would otherwise run on into
// the sun calculation.
double setting_number(zvr_config& cfg, const char* key, const char* def, double fallback) {
  double value = 0.0;
  const wxString text = cfg.get_string(misc_section, key, def);
  if (!parse_double_c(text.utf8_str(), value) || !std::isfinite(value)) return fallback;
  return value;
}

// The daily trigger time "hh:mm" as minutes of the day; false when it does not read.
bool daily_trigger_minutes(int& minutes) {
  const wxString text = SingletonAccessor<zvr_config>()->get_string(misc_section, "timer_daily_triggertime", "12:00");
  long hour = 0, minute = 0;
  // Both parts must be whole numbers. Text without a colon has an empty second part and fails
  // here.
  if (!text.BeforeFirst(':').ToLong(&hour, 10) || !text.AfterFirst(':').ToLong(&minute, 10)) return false;
  if (hour < 0 || minute < 0 || minute > 59) return false;
  // An hour of 24 or more never comes; capped so a huge one cannot overflow.
  minutes = static_cast<int>((hour < 24 ? hour : 24) * 60 + minute);
  return true;
}

// The day of a "Date" warp as seconds since 1970; a missing or unreadable
// one (-1 is stored for none) means today.
int64_t warp_start_day(zvr_config& cfg, int64_t now_ms) {
  const int64_t now_s = now_ms / 1000;
  const wxString today = wxString::Format("%lld", static_cast<long long>(now_s));
  const wxString text = cfg.get_string(warp_section, "startdate", today.utf8_str());
  long long seconds = -1;
  if (!text.ToLongLong(&seconds, 10) || seconds == -1) return now_s;
  return seconds;
}

}  // namespace

zvr_iotimer::zvr_iotimer() : zvr_iobase("timer", io_tag_timer) {
  for (int32_t i = 0; i < event_count; ++i) {
    name_to_index[event_names[i]] = i;
    index_to_name[i] = event_names[i];
  }
  warp_count = 0;
  warp_time_text.Clear();
  // The first frame compares against this moment, so starting the program posts no boundary,
  // sunrise or sunset by itself. The daily event differs: with daily_done false, a trigger time
  // already past today fires in the first frame that handles events.
  clock = warp_start = wall_clock_now();
  day_state = is_daytime(clock);
  daily_done = false;
}

zvr_iotimer::~zvr_iotimer() {
  // The pointer is cleared only by the instance it names; destroying another timer leaves the
  // device in use.
  if (g_iotimer == this) g_iotimer = nullptr;
}

wxArrayString zvr_iotimer::named_keys() {
  wxArrayString names;
  for (const auto& entry : name_to_index) names.push_back(entry.first);
  return names;
}

wxString zvr_iotimer::key_text(int32_t keyA, int32_t keyB) {
  if (keyA == io_no_key && keyB == io_no_key) return "---";
  const auto it = index_to_name.find(keyB);
  return it == index_to_name.end() ? wxString("---") : it->second;
}

void zvr_iotimer::parse_key_text(const wxString& text, int32_t& keyA, int32_t& keyB) {
  const auto it = name_to_index.find(text);
  if (it == name_to_index.end()) {
    keyA = keyB = io_no_key;
    return;
  }
  keyA = 0;
  keyB = it->second;
}

bool zvr_iotimer::post_if_mapped(int32_t event) {
  // The result matters to the dispatch, which counts posted events to find the end of a warp
  // measured in events.
  if (!has_maplines(0, event)) return false;
  post_event(0, event, 0.0f, io_mode_fix, io_tag_timer);
  return true;
}

void zvr_iotimer::dispatch_events() {
  // Leaves before the clock is moved on and before the base class dispatches. The first frame
  // after the silence therefore compares with the last one before it and posts a changed field
  // once, however many boundaries lie between.
  if (warp_count <= 0 && only_warps_query() && only_warps_query()()) return;

  int64_t t = wall_millis();
  if (warp_count > 0) {
    // Frame time, so a paused or stepped frame clock paces the warp too.
    const double elapsed = static_cast<double>(frame_time_ms.load()) - warp_start_millis;
    // A run of 10 real seconds ends in the first frame more than 10000 ms after its start. That
    // frame still works with the warped time, because t is computed below all the same.
    if (warp_steptype == warp_steps_real && elapsed > warp_count * 1000.0) warp_count = 0;
    double simulated = warp_speed * elapsed;
    if (warp_steptype == warp_steps_simulated && simulated > warp_count * 1000.0) warp_count = 0;
    // The limit has to come before the cast, since converting a double outside the range of
    // int64_t is undefined.
    if (!(std::fabs(simulated) <= max_simulated_ms)) simulated = simulated < 0 ? -max_simulated_ms : max_simulated_ms;
    // At speed 10, a frame 1500 ms after the start stands 15000 ms after warp_start. A negative
    // speed runs the clock backwards.
    t = millis_of(warp_start) + static_cast<int64_t>(simulated);  // toward zero
    warp_date_text = format_local_time(t, "%Y-%m-%d");
    warp_time_text = format_local_time(t, "%H:%M:%S");
  }

  int posted = 0;
  const auto post = [this, &posted](int32_t event) {
    if (post_if_mapped(event)) ++posted;
  };
  t_local_time before, now;
  const bool readable = clock.IsValid() && local_time_of(millis_of(clock), before) && local_time_of(t, now);
  if (readable) {
    // Fields are compared, not durations. From 10:59:59 to 11:00:00 second, minute and hour all
    // differ and three events are due; a jump from 10:15:20 to 13:15:20 is a single hourly event.
    if (before.second != now.second) post(timer_secondly);
    if (before.minute != now.minute) post(timer_minutely);
    if (before.hour != now.hour) post(timer_hourly);

    // Must precede the trigger check, so that a new day whose trigger time has already come fires
    // in this same frame.
    if (before.day != now.day) daily_done = false;
    int trigger = 0;
    // One comparison of the time of day: a 12:30 trigger first met at 13:10 fires then.
    if (!daily_done && daily_trigger_minutes(trigger) && now.hour * 60 + now.minute >= trigger) {
      post(timer_daily);
      daily_done = true;  // also when nothing is mapped: the day is done
    }

    if (before.iso_week != now.iso_week) post(timer_weekly);
    if (before.month != now.month) post(timer_monthly);
    if (before.year != now.year) post(timer_yearly);
    // The century turns with the hundreds: 1999 to 2000 counts, 2000 to 2001 does not.
    if (before.year / 100 != now.year / 100) post(timer_century);
  }

  const wxDateTime t_clock = datetime_of(t);
  const bool daytime = is_daytime(t_clock);
  // The new state is kept even when nothing is mapped, so each change is offered once and not
  // again in every later frame.
  if (daytime != day_state) {
    post(daytime ? timer_sunrise : timer_sunset);
    day_state = daytime;
  }
  clock = t_clock;

  // A run counted in events ends in the frame of its last one, back on the
  // wall clock, so the jump back posts nothing.
  if (warp_count > 0 && warp_steptype == warp_steps_events && posted > 0 && --warp_count == 0) stop_warp();

  zvr_iobase::dispatch_events();
}

bool zvr_iotimer::is_daytime(const wxDateTime& t) {
  if (!t.IsValid()) return false;
  double latitude = 52.5, longitude = 13.5;
  int offset_minutes = 0;
  {
    SingletonAccessor<zvr_config> cfg;
    latitude = setting_number(*cfg, "latitude", "52.5", 52.5);
    longitude = setting_number(*cfg, "longitude", "13.5", 13.5);
    offset_minutes = cfg->get_int(misc_section, "suntimes_trigger_offset", 0);
  }
  t_local_time local;
  if (!local_time_of(millis_of(t), local)) return false;
  const t_sun_times sun = sun_times_ut(local.year, local.month, local.day, latitude, longitude);
  // On a day without sunrise or sunset the kind alone decides, and the configured offset has no
  // effect.
  if (sun.kind != t_sun_times::rises_and_sets) return sun.kind == t_sun_times::stays_above;
  // The zone's offset on that day, minutes included (+5:30 is 5.5 hours).
  const double utc_offset = local.utc_offset_minutes / 60.0;
  // Seconds are left out, so day and night change on a full minute; 6:45 is 6.75 hours.
  const double now_hours = local.hour + local.minute / 60.0;
  return within_day(now_hours, sun.rise_ut + utc_offset, sun.set_ut + utc_offset, offset_minutes / 60.0);
}

void zvr_iotimer::stop_warp() {
  warp_count = 0;
  warp_time_text.Clear();
  // Setting the clock and day_state together hides the jump from the next frame, which would
  // otherwise post every field that differs between warped and real time.
  clock = warp_start = wall_clock_now();
  day_state = is_daytime(clock);
}

bool zvr_iotimer::start_warp() {
  SingletonAccessor<zvr_config> cfg;
  const int steptype = cfg->get_int(warp_section, "steptype", warp_steps_events);
  const int start_kind = cfg->get_int(warp_section, "starttimetype", 0);

  double speed = 0.0;
  // Only the part before the first space is read, so the stored text may carry a remark after the
  // number.
  const wxString speed_text = cfg->get_string(warp_section, "warpspeed", "10.0").BeforeFirst(' ');
  if (!parse_double_c(speed_text.utf8_str(), speed) || !std::isfinite(speed)) {
    log_error("Error: Cannot read warp speed, try eg. 10.0");
    return false;
  }
  long long count = 0;
  const wxString count_text = cfg->get_string(warp_section, "stepcount", "10");
  // Read in 64 bits first, so a count too large for int32_t is refused instead of being cut down.
  if (!count_text.ToLongLong(&count, 10) || count < std::numeric_limits<int32_t>::min() ||
      count > std::numeric_limits<int32_t>::max()) {
    log_error("Error: Cannot read  step count, try eg. 10");
    return false;
  }

  // Nothing shared is written before both numbers have been read; a failed start leaves the clock
  // and the warp fields as they were.
  warp_steptype = steptype;
  warp_speed = speed;
  warp_count = static_cast<int32_t>(count);
  warp_start_millis = frame_time_ms.load();

  const int64_t now = wall_millis();
  int64_t start = now;
  if (start_kind == 1) {
    int64_t midnight = 0;
    // Tries the chosen day, then today, and settles for the present moment if neither midnight can
    // be found.
    if (!local_midnight_of(warp_start_day(*cfg, now), midnight) && !local_midnight_of(now / 1000, midnight))
      midnight = now;
    const wxString time_text = cfg->get_string(warp_section, "starttime", "00:00:00");
    // A second early, so the events of the start second itself are posted.
    start = midnight + parse_clock_time(time_text) - 1000;
    // The chosen day has its own daily trigger, whatever already fired on the real one.
    daily_done = false;
  }
  clock = warp_start = datetime_of(start);
  if (g_iotimer) g_iotimer->post_if_mapped(timer_warp_start);
  return true;
}

void zvr_iotimer::set_only_warps_query(std::function<bool()> query) { only_warps_query() = std::move(query); }

void zvr_iotimer::set_wall_clock(std::function<wxDateTime()> clock_source) {
  wall_clock_source() = std::move(clock_source);
}

wxDateTime zvr_iotimer::wall_clock_now() {
  if (const auto& source = wall_clock_source()) return source();
  return wxDateTime::UNow();
}

void zvr_post_timer_system_start() {
  if (g_iotimer) g_iotimer->post_if_mapped(timer_system_start);
}
