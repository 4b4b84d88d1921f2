#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <memory>
#include <string>

#include "core/config.h"
#include "core/singleton.h"
#include "core/time_format.h"
#include "test_environment.h"

namespace {

std::string str(const wxString& s) { return std::string(s.utf8_str()); }

// Holds the settings store so a changed frame rate stays for the test's calls.
class FrameRateSetting : public ::testing::Test {
 protected:
  void SetUp() override { zvr_test::remove_config_files(); }
  void TearDown() override {
    config_.reset();
    zvr_test::remove_config_files();
  }
  void set_framerate(int fps) {
    if (!config_) config_ = std::make_unique<SingletonAccessor<zvr_config>>();
    (*config_)->set_int("/performance/", "framerate", fps);
  }

 private:
  std::unique_ptr<SingletonAccessor<zvr_config>> config_;
};

struct format_case {
  int ms;
  int notation;
  const char* text;
};

TEST_F(FrameRateSetting, FormatTimeAtDefaultFrameRate) {
  const format_case cases[] = {
      {1500, 0, "1500"},           {0, 1, "0ms"},
      {999, 1, "999ms"},           {1000, 1, "1s"},
      {1500, 1, "1s 500ms"},       {60000, 1, "1m"},
      {3600000, 1, "1h"},          {3600500, 1, "1h 500ms"},
      {3661001, 1, "1h 1m 1s 1ms"}, {-500, 1, "-500ms"},
      {3723480, 2, "01:02:03:12"}, {7200000, 2, "02:00:00:00"},
      {360000000, 2, "100:00:00:00"},  // hours are not cut to two digits
      {1500, 3, ""},               {1500, -1, ""},
      // Negative times of a second or more keep every part (and read back).
      {-1500, 1, "-1s -500ms"},    {-3600000, 1, "-1h"},
      {-3661001, 1, "-1h -1m -1s -1ms"},
      {INT_MIN, 1, "-596h -31m -23s -648ms"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(str(format_time(c.ms, c.notation)), c.text) << c.ms << " notation " << c.notation;
}

TEST_F(FrameRateSetting, TimecodeFollowsFrameRateSetting) {
  set_framerate(30);
  EXPECT_EQ(str(format_time(1500, 2)), "00:00:01:15");
  EXPECT_EQ(parse_time("00:00:01:15"), 1499);  // 15 frames of 33.333 ms, truncated
  set_framerate(0);                             // no frames without a frame rate
  EXPECT_EQ(str(format_time(1500, 2)), "00:00:01:00");
  EXPECT_EQ(parse_time("00:00:01:05"), 1000);
}

struct parse_case {
  const char* text;
  int ms;
};

TEST_F(FrameRateSetting, ParseTimeNotations) {
  const parse_case cases[] = {
      {"00:00:01:05", 1200},
      {"1m 30s", 90000},
      {"1 m 30 s", 90000},
      {"90000", 90000},
      {"1.5h", 5400000},
      {"500ms", 500},
      {"500 ms", 500},
      {"2 3", 5},
      {"1:2:3", 0},  // three fields: one token, no number, no unit
      {"", 0},
      {"\t1h\r\n2m ", 3720000},
      {"xs 5", 5},        // a unit after no number adds nothing
      {"2 x", 2},         // a token that is no unit applies the number as ms
      {"inf", 0},         // not a finite number
      {"nan s", 0},
      {"-1s -500ms", -1500},
      {"a:b:c:d", 0},
      {"99999999999999h", INT_MAX},    // saturates instead of overflowing
      {"-99999999999999h", INT_MIN},
      {"999999999999:0:0:0", INT_MAX},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_time(c.text), c.ms) << "'" << c.text << "'";
}

TEST_F(FrameRateSetting, FormattedTimesReadBack) {
  for (int ms : {0, 1, 999, 1500, 60000, 3599999, 3600000, 3661001, 86400000, -1, -1500, -3661001}) {
    EXPECT_EQ(parse_time(format_time(ms, 0)), ms);
    EXPECT_EQ(parse_time(format_time(ms, 1)), ms) << str(format_time(ms, 1));
  }
  for (int ms : {0, 40, 1200, 3723480, 7200000}) EXPECT_EQ(parse_time(format_time(ms, 2)), ms);
}

// A typed time is read only in the notation chosen: what is no time there is
// refused rather than read as the part of it that happens to parse.
TEST_F(FrameRateSetting, ReadTimeTakesOnlyATimeOfTheChosenNotation) {
  const struct {
    const char* text;
    int notation;
    int ms;  // -1: refused
  } cases[] = {
      {"1500", 0, 1500},          {" -20 ", 0, -20},         {"+7", 0, 7},
      {"1000+500", 0, -1},        {"2.5", 0, -1},            {"abc", 0, -1},
      {"-", 0, -1},               {"", 0, -1},               {"2s", 0, -1},
      {"99999999999", 0, -1},     // beyond the int range
      {"2s 500ms", 1, 2500},      {"1h 2m", 1, 3720000},     {"2 s", 1, 2000},
      {"1.5s", 1, 1500},          {"750", 1, 750},           {"-1s -500ms", 1, -1500},
      {"00:00:02.500", 1, -1},    {"2x", 1, -1},             {"s 5", 1, -1},
      {"2 3", 1, -1},             {"2s s", 1, -1},           {"99999999999999h", 1, -1},
      {"00:00:03:00", 2, 3000},   {"01:02:03:12", 2, 3723480},
      {"00:00:02.500", 2, -1},    {"00:02:00", 2, -1},       {"00:00:-1:00", 2, -1},
      {"1500", 2, -1},            {"1500", 3, -1},
  };
  for (const auto& c : cases) {
    int ms = -1;
    EXPECT_EQ(read_time(c.text, c.notation, ms), c.ms != -1) << "'" << c.text << "' notation " << c.notation;
    EXPECT_EQ(ms, c.ms) << "'" << c.text << "' notation " << c.notation;
  }
  // Every time as it is shown reads back in its notation (whole frames: a
  // timecode shows no less).
  for (int ms : {0, 40, 1480, 3723480, 7200000})
    for (int notation : {0, 1, 2}) {
      int read = -1;
      EXPECT_TRUE(read_time(format_time(ms, notation), notation, read)) << str(format_time(ms, notation));
      EXPECT_EQ(read, ms) << str(format_time(ms, notation));
    }
}

TEST(ClockTime, HoursMinutesSeconds) {
  EXPECT_EQ(parse_clock_time("12:00"), 43200000);
  EXPECT_EQ(parse_clock_time("8"), 28800000);
  EXPECT_EQ(parse_clock_time("01:02:03"), 3723000);
  EXPECT_EQ(parse_clock_time("1:2:3:4"), 3723000);  // a fourth field is ignored
  EXPECT_EQ(parse_clock_time(""), 0);
  EXPECT_EQ(parse_clock_time("x:30:y"), 1800000);
  EXPECT_EQ(parse_clock_time("48:00:00"), 172800000LL);  // past one day
  // Absurd fields stay bounded instead of overflowing.
  EXPECT_GT(parse_clock_time("99999999999999999999999:0:0"), 0);
  EXPECT_LT(parse_clock_time("-99999999999999999999999:0:0"), 0);
}

TEST(FrameTimecode, Format) {
  EXPECT_EQ(str(format_frame_timecode(1512, 40.0f)), "00:01:00:12");
  EXPECT_EQ(str(format_frame_timecode(5, 40.0f)), "00:00:00:05");
  EXPECT_EQ(str(format_frame_timecode(2250000, 40.0f)), "25:00:00:00");  // hours past a day
  EXPECT_EQ(str(format_frame_timecode(1, 2000.0f)), "00:00:02:00");  // under one frame a second
  EXPECT_EQ(str(format_frame_timecode(1512, 0.0f)), "");
  EXPECT_EQ(str(format_frame_timecode(1512, std::nanf(""))), "");
  EXPECT_EQ(str(format_frame_timecode(1512, -40.0f)), "");
  EXPECT_EQ(str(format_frame_timecode(1512, INFINITY)), "");
  EXPECT_EQ(str(format_frame_timecode(10, 1e-30f)), "00:00:00:10");  // no overflow of the rate
}

TEST(FrameTimecode, Parse) {
  const parse_case cases[] = {
      {"01:00:12", 1512}, {"1:0:0:0", 90000}, {"12", 12},     {"1:0:0:0:0", 2160000},
      {"1a", -1},         {"1:2:3:4:5:6", -1}, {"", 0},       {" 1", -1},
      {"::", 0},          {"-5", -1},
      {"99999999999999", -1},  // beyond the int range
  };
  for (const auto& c : cases) EXPECT_EQ(parse_timecode(c.text, 40.0f), c.ms) << "'" << c.text << "'";
  // Long texts: zeros add nothing however high their place, a high digit overflows.
  EXPECT_EQ(parse_timecode(wxString(std::string(400, '0') + "7"), 40.0f), 7);
  EXPECT_EQ(parse_timecode(wxString("7" + std::string(400, '0')), 40.0f), -1);
  EXPECT_EQ(parse_timecode("1:00", 0.0f), -1);  // no frame duration, no meaning
  EXPECT_EQ(parse_timecode("1:00", -40.0f), -1);
  EXPECT_EQ(parse_timecode("", 0.0f), 0);
  EXPECT_EQ(parse_timecode(format_frame_timecode(123456, 40.0f), 40.0f), 123456);
}

}  // namespace
