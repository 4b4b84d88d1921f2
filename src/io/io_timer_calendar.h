#pragma once
#include <cstdint>

#include <wx/datetime.h>
#include <wx/string.h>

// The timer's clock as 64-bit milliseconds since 1970 broken down in the
// local time zone (TZ), so dates after 2038 behave like any other.

struct t_local_time {
  int year = 1970;
  int month = 1;  // 1..12
  int day = 1;    // of the month
  int hour = 0;
  int minute = 0;
  int second = 0;
  int iso_week = 1;  // ISO 8601, 1..53, weeks begin on Monday
  int utc_offset_minutes = 0;  // local time minus UTC, daylight saving included
};

int64_t millis_of(const wxDateTime& t);
wxDateTime datetime_of(int64_t millis);

// False when the C library cannot break the time down (far beyond any calendar in use).
bool local_time_of(int64_t millis, t_local_time& out);

// 00:00:00 local time of the day that holds the given second since 1970.
bool local_midnight_of(int64_t seconds, int64_t& midnight_millis);

// 00:00:00 local time of the calendar day (month 1..12).
bool local_midnight_of_date(int year, int month, int day, int64_t& midnight_millis);

// The time formatted in local time with strftime's format; empty when it cannot be broken down.
wxString format_local_time(int64_t millis, const char* format);
