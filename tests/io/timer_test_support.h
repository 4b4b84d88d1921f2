#pragma once
// The timer device under a fixed time zone and a wall clock the test moves,
// with every dispatched timer event recorded per frame.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "io/io_timer.h"
#include "io/io_timer_calendar.h"
#include "io_test_support.h"

namespace zvr_iotest {

class recording_timer : public zvr_iotimer {
 public:
  void on_input(const t_ioevent& event, const t_eventmap& line) override {
    fired.insert(line.keyB);
    events.push_back(event);
  }
  std::set<int32_t> fired;
  std::vector<t_ioevent> events;
};

// Sets TZ for the life of the object and gives it back after.
class zone_scope {
 public:
  explicit zone_scope(const char* zone) {
    if (const char* old = std::getenv("TZ")) {
      had_ = true;
      old_ = old;
    }
    setenv("TZ", zone, 1);
    tzset();
  }
  ~zone_scope() {
    if (had_) setenv("TZ", old_.c_str(), 1);
    else unsetenv("TZ");
    tzset();
  }
  zone_scope(const zone_scope&) = delete;
  zone_scope& operator=(const zone_scope&) = delete;

 private:
  bool had_ = false;
  std::string old_;
};

// Milliseconds of a local time in the present zone.
inline int64_t local_ms(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
  std::tm tm{};
  tm.tm_year = y - 1900;
  tm.tm_mon = mo - 1;
  tm.tm_mday = d;
  tm.tm_hour = h;
  tm.tm_min = mi;
  tm.tm_sec = s;
  tm.tm_isdst = -1;
  return static_cast<int64_t>(std::mktime(&tm)) * 1000;
}

class timer_fixture : public io_fixture {
 protected:
  void SetUp() override {
    io_fixture::SetUp();
    zone = std::make_unique<zone_scope>("Europe/Berlin");
    cfg->remove_section("/timermappings/");
    cfg->remove_section("/io/dialog_timewarp/");
    cfg->set_string("/windows/misc/", "latitude", "52.5");
    cfg->set_string("/windows/misc/", "longitude", "13.5");
    cfg->set_string("/windows/misc/", "timer_daily_triggertime", "12:00");
    cfg->set_int("/windows/misc/", "suntimes_trigger_offset", 0);
    wall = local_ms(2026, 6, 21, 10, 0, 0);
    zvr_iotimer::set_wall_clock([this] { return datetime_of(wall); });
    zvr_iotimer::set_only_warps_query({});
    timer = std::make_unique<recording_timer>();
    g_iotimer = timer.get();
  }
  void TearDown() override {
    zvr_iotimer::stop_warp();
    timer.reset();
    g_iotimer = nullptr;
    zvr_iotimer::set_wall_clock({});
    zvr_iotimer::set_only_warps_query({});
    zone.reset();
    io_fixture::TearDown();
  }

  // One line (doing nothing) per named event.
  void map_events(const std::vector<int32_t>& events) {
    std::vector<t_line> lines;
    for (int32_t e : events) lines.push_back({0, e, "/zvr/render/go", io_action_nothing});
    timer->load_maplines(*map_of(lines));
  }
  void map_all() { map_events({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}); }

  // One frame 40 ms after the last; the events dispatched in it.
  std::set<int32_t> step() {
    timer->fired.clear();
    frame(frame_ms += 40.0);
    return timer->fired;
  }
  // The wall clock moved to ms, then one frame.
  std::set<int32_t> step_to(int64_t ms) {
    wall = ms;
    return step();
  }
  // The device clock put at from (no events), then one frame at to.
  std::set<int32_t> cross(int64_t from, int64_t to) {
    zvr_iotimer::clock = datetime_of(from);
    zvr_iotimer::day_state = zvr_iotimer::is_daytime(datetime_of(to));
    return step_to(to);
  }

  std::unique_ptr<zone_scope> zone;
  int64_t wall = 0;
  double frame_ms = 0.0;
  std::unique_ptr<recording_timer> timer;
};

}  // namespace zvr_iotest
