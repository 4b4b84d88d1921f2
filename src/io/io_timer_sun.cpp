/*
 * Computes when the Sun rises and sets at a place on a given date, and whether an hour of the day
 * lies between the two. sun_times_ut goes from day number to the Sun's position, then to the hour
 * it stands in the south and the arc it spends above the horizon. Its hours are UT, so the caller
 * adds the zone offset before passing them to within_day.
 */
#include "io/io_timer_sun.h"

#include <cmath>

namespace {

constexpr double rad = 0.017453292519943295;  // pi / 180
constexpr double deg = 57.29577951308232;     // 180 / pi

double sind(double x) { return std::sin(x * rad); }
double cosd(double x) { return std::cos(x * rad); }
double atan2d(double y, double x) { return deg * std::atan2(y, x); }
double acosd(double x) { return deg * std::acos(x); }

// Into [0, 360).
double revolution(double x) { return x - 360.0 * std::floor(x / 360.0); }

}  // namespace

t_sun_times sun_times_ut(int year, int month, int day, double latitude, double longitude) {
  // Days since 2000-01-00, at local noon of the given calendar day.
  const long y = year;
  const long m = month;
  // The integer divisions must stay integer, as they carry the leap days and month lengths.
  // 2000-01-01 gives 734000 - 3500 + 30 + 1 - 730530 = 1.
  const long d0 = 367 * y - (7 * (y + (m + 9) / 12)) / 4 + (275 * m) / 9 + day - 730530;
  // Noon comes earlier in the east: longitude 13.5 takes off 0.0375 of a day.
  const double d = static_cast<double>(d0) + 0.5 - longitude / 360.0;

  const double sidereal = revolution(revolution(818.9874 + 0.985647352 * d) + 180.0 + longitude);

  const double mean_anomaly = revolution(356.047 + 0.9856002585 * d);
  const double perihelion = 282.9404 + 0.0000470935 * d;
  const double eccentricity = 0.016709 - 0.000000001151 * d;

  const double e = eccentricity;
  // One correction step in place of iterating Kepler's equation, enough for an orbit this close to
  // a circle.
  const double ecc_anomaly =
      mean_anomaly + e * deg * sind(mean_anomaly) * (1.0 + e * cosd(mean_anomaly));
  const double x = cosd(ecc_anomaly) - e;
  const double yv = std::sqrt(1.0 - e * e) * sind(ecc_anomaly);
  const double r = std::sqrt(x * x + yv * yv);
  double solar_longitude = atan2d(yv, x) + perihelion;
  if (solar_longitude >= 360.0) solar_longitude -= 360.0;

  const double xs = r * cosd(solar_longitude);
  const double ys = r * sind(solar_longitude);
  const double obliquity = 23.4393 - 0.0000003563 * d;
  const double z = ys * sind(obliquity);
  const double ye = ys * cosd(obliquity);
  const double right_ascension = atan2d(ye, xs);
  const double declination = atan2d(z, std::sqrt(xs * xs + ye * ye));

  const double q = sidereal - right_ascension;
  // The difference is brought into [-180, 180) degrees before the division by 15 degrees per hour,
  // which keeps tsouth within a day around 12.
  const double tsouth = 12.0 - (q - 360.0 * std::floor(q / 360.0 + 0.5)) / 15.0;

  const double altitude = -35.0 / 60.0 - 0.2666 / r;
  // Cosine of the hour angle at the horizon. Beyond 1 or -1 no such angle exists, so both cases
  // are sorted out before acosd.
  const double c =
      (sind(altitude) - sind(latitude) * sind(declination)) / (cosd(latitude) * cosd(declination));

  t_sun_times out;
  if (c >= 1.0) {
    out.kind = t_sun_times::stays_below;
  } else if (c <= -1.0) {
    out.kind = t_sun_times::stays_above;
  } else {
    // With c = 0 the angle is 90 degrees, which puts rise and set 6 hours either side of tsouth.
    const double arc = acosd(c) / 15.0;
    out.rise_ut = tsouth - arc;
    out.set_ut = tsouth + arc;
  }
  return out;
}

bool within_day(double now_hours, double rise_local, double set_local, double widen_hours) {
  const double span = set_local - rise_local + 2.0 * widen_hours;
  // A NaN span fails both comparisons and counts as night.
  if (!(span < 24.0)) return span >= 24.0;
  if (span < 0.0) return false;
  const double since_start = now_hours - (rise_local - widen_hours);
  // Wrapping by 24 handles a day across midnight: rise 22, set 30 and now 1 give -21, wrapped to
  // 3, within the span of 8.
  return since_start - 24.0 * std::floor(since_start / 24.0) <= span;
}
