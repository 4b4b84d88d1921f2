#pragma once

// Sunrise and sunset by the low-precision solar method of the public-domain
// sunriset routine: the Sun's upper limb at an altitude of -35 arc minutes.
// East longitude and north latitude are positive; angles in degrees.

struct t_sun_times {
  enum t_kind { rises_and_sets, stays_below, stays_above };
  t_kind kind = rises_and_sets;
  double rise_ut = 0.0;  // hours UT of the local calendar day; may lie outside [0, 24)
  double set_ut = 0.0;
};

t_sun_times sun_times_ut(int year, int month, int day, double latitude, double longitude);

// Whether the local time of day now_hours lies in the day from rise to set
// (local hours), widened on both sides by widen_hours. The day may run over
// midnight; one spanning 24 hours or more is day all along, one of no
// length after narrowing is night all along.
bool within_day(double now_hours, double rise_local, double set_local, double widen_hours);
