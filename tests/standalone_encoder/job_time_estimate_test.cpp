// The encoding-time estimate and the time texts of the job grid.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "standalone_encoder/job_time_estimate.h"

TEST(JobTimeEstimate, FullHdThousandFramesByQuality) {
  const zvrse_videoinfo full_hd{1920, 1080, 1000, 40};
  const struct {
    int32_t quality;
    int32_t ms;
  } cases[] = {
      {0, 52000},   // 52.6 s, whole seconds only
      {1, 70000},   // 70.2 s
      {2, 600000},  // 600.9 s
      {3, 736000},  // 736.8 s
      {4, 52000},   // Lossless runs at Fast's rate
  };
  for (const auto& c : cases) EXPECT_EQ(zvrse_estimate_ms(full_hd, c.quality), c.ms) << "quality " << c.quality;
}

TEST(JobTimeEstimate, NoRateOrNoPictureGivesZero) {
  const zvrse_videoinfo full_hd{1920, 1080, 1000, 40};
  EXPECT_EQ(zvrse_estimate_ms(full_hd, -1), 0);
  EXPECT_EQ(zvrse_estimate_ms(full_hd, 5), 0);
  EXPECT_EQ(zvrse_estimate_ms(zvrse_videoinfo{}, 0), 0);
  EXPECT_EQ(zvrse_estimate_ms(zvrse_videoinfo{1920, 1080, 0, 40}, 0), 0);
}

TEST(JobTimeEstimate, BeyondWhatMillisecondsHoldStaysAtTheLargest) {
  // Ten hours of 8K at Ultra: 50 days, past a 32-bit count of milliseconds;
  // width x height x frames alone is past 32 bits too.
  const zvrse_videoinfo eight_k_hours{7680, 4320, 900000, 40};
  EXPECT_EQ(zvrse_estimate_ms(eight_k_hours, 3), std::numeric_limits<int32_t>::max());
  // Just below the edge the value is exact: 2147483 s.
  const zvrse_videoinfo edge{1, 2814171, 2147483, 40};
  EXPECT_EQ(zvrse_estimate_ms(edge, 3), 2147483000);
}

TEST(JobTimeEstimate, TimeSpanText) {
  const struct {
    int64_t ms;
    const char* text;
  } cases[] = {
      {0, "0:00:00:00"},
      {999, "0:00:00:00"},         // seconds are whole
      {52000, "0:00:00:52"},
      {3725000, "0:01:02:05"},
      {90000000, "1:01:00:00"},    // hours wrap into days
      {12 * 86400000LL, "12:00:00:00"},
  };
  for (const auto& c : cases) EXPECT_EQ(zvrse_format_time_span(c.ms), c.text) << c.ms;
}
