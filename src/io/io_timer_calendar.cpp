/*
 * Converts between wxDateTime, 64-bit milliseconds and local calendar fields through the C
 * library's localtime_r, mktime and strftime. Breaking a time down goes through broken_down, which
 * rounds to whole seconds first, except in local_midnight_of, which already gets seconds. Failure
 * is reported as false or an empty string, and the output argument is then left untouched.
 */
#include "io/io_timer_calendar.h"

#include <cstdlib>
#include <ctime>

namespace {

// Floor division, so times before 1970 fall into the right second.
int64_t floor_div(int64_t a, int64_t b) {
  const int64_t q = a / b;
  // Plain division rounds toward zero: -1 / 1000 is 0 with remainder -1, so one is taken off and
  // the millisecond before 1970 falls into second -1.
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

bool broken_down(int64_t millis, std::tm& tm) {
  const auto seconds = static_cast<std::time_t>(floor_div(millis, 1000));
  return localtime_r(&seconds, &tm) != nullptr;
}

int strftime_int(const std::tm& tm, const char* format) {
  char text[16] = {};
  if (std::strftime(text, sizeof text, format, &tm) == 0) return 0;
  return std::atoi(text);
}

}  // namespace

int64_t millis_of(const wxDateTime& t) { return t.GetValue().GetValue(); }

wxDateTime datetime_of(int64_t millis) { return wxDateTime(wxLongLong(millis)); }

bool local_time_of(int64_t millis, t_local_time& out) {
  std::tm tm{};
  if (!broken_down(millis, tm)) return false;
  out.year = tm.tm_year + 1900;
  out.month = tm.tm_mon + 1;
  out.day = tm.tm_mday;
  out.hour = tm.tm_hour;
  out.minute = tm.tm_min;
  out.second = tm.tm_sec;
  // std::tm has no ISO week, so it is printed and read back.
  out.iso_week = strftime_int(tm, "%V");
  // tm_gmtoff is in seconds east of UTC: 19800 becomes 330 minutes, or +5:30.
  out.utc_offset_minutes = static_cast<int>(tm.tm_gmtoff / 60);
  return true;
}

bool local_midnight_of(int64_t seconds, int64_t& midnight_millis) {
  const auto s = static_cast<std::time_t>(seconds);
  std::tm tm{};
  if (!localtime_r(&s, &tm)) return false;
  return local_midnight_of_date(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, midnight_millis);
}

bool local_midnight_of_date(int year, int month, int day, int64_t& midnight_millis) {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_isdst = -1;  // the zone's own rule for that day
  const std::time_t midnight = std::mktime(&tm);
  if (midnight == static_cast<std::time_t>(-1)) return false;  // no zone puts midnight a second before 1970
  midnight_millis = static_cast<int64_t>(midnight) * 1000;
  return true;
}

wxString format_local_time(int64_t millis, const char* format) {
  std::tm tm{};
  if (!broken_down(millis, tm)) return wxString();
  char text[64] = {};
  // strftime also returns 0 when the result does not fit, so a text over 63 bytes comes back
  // empty.
  if (std::strftime(text, sizeof text, format, &tm) == 0) return wxString();
  return wxString::FromUTF8(text);
}
