#include <gtest/gtest.h>

#include <thread>
#include <vector>
#include <wx/frame.h>
#include <wx/log.h>

#include "core/config.h"
#include "core/logging.h"
#include "core/singleton.h"
#include "log_capture.h"
#include "test_environment.h"

namespace {

class LoggingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    zvr_test::remove_config_files();
    cfg_ = Singleton<zvr_config>::request();  // one store for the whole test
    log_.clear();
  }
  void TearDown() override {
    Singleton<zvr_config>::release();
    zvr_test::remove_config_files();
  }
  std::vector<std::string> errors() const { return log_.texts(wxLOG_Error); }
  std::vector<std::string> statuses() const { return log_.texts(wxLOG_Status); }

  zvr_config* cfg_ = nullptr;
  zvr_test::log_capture log_;
};

}  // namespace

TEST_F(LoggingTest, RepeatsAreCountedAndSuppressedAfterTheFifth) {
  for (int i = 0; i < 6; ++i) log_error("E1: same");
  const auto shown = errors();
  ASSERT_EQ(shown.size(), 5u);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(shown[i], "E1: same");
  EXPECT_EQ(shown[4], "E1: same (last message repeated more than 4 times)");
  EXPECT_EQ(cfg_->get_int("/stability/", "lasterrcount", -1), 5);
  for (const auto& r : log_.records()) {
    if (r.level == wxLOG_Error) {
      EXPECT_EQ(r.function, "ZVR_ERROR");
    }
  }
}

TEST_F(LoggingTest, AlternatingTextsAreNeverSuppressed) {
  log_error("A");
  log_error("B");
  log_error("A");
  EXPECT_EQ(errors().size(), 3u);
  EXPECT_EQ(cfg_->get_int("/stability/", "lasterrcount", -1), 0);
  log_error("noerror");  // equals the stored text once start-up reset it
  log_error("noerror");
  EXPECT_EQ(cfg_->get_int("/stability/", "lasterrcount", -1), 1);
}

TEST_F(LoggingTest, QuietModes) {
  struct mode {
    const char* section;
    const char* key;
    int value;
    bool status_expected;
  };
  const mode modes[] = {
      {"/stability/", "loglevel", 0, false},        // off: nothing at all
      {"/windows/misc/", "kiosk_mode", 1, true},    // demoted to status
      {"/io/", "translate_active_to_fixture_mode", 1, true},
  };
  for (const auto& m : modes) {
    SCOPED_TRACE(m.key);
    log_.clear();
    cfg_->set_string("/stability/", "lasterror", "before");
    cfg_->set_int(m.section, m.key, m.value);
    log_error("Q1: quiet");
    EXPECT_TRUE(errors().empty());
    EXPECT_EQ(!statuses().empty(), m.status_expected);
    EXPECT_EQ(cfg_->get_string("/stability/", "lasterror", ""), "before");
    cfg_->set_int(m.section, m.key, m.section[1] == 's' ? 1 : 0);
  }
}

TEST_F(LoggingTest, SessionMaximumZeroAddsTheClosingNoteBelowZeroHidesAll) {
  cfg_->set_int("/stability/", "session_error_count_max", 0);
  log_error("X1: %s text");
  ASSERT_EQ(errors().size(), 1u);
  EXPECT_EQ(errors()[0],
            "X1: %s text  / reported max. session errors ( 0 ) errors, stop reporting in this session");
  log_.clear();
  cfg_->set_int("/stability/", "session_error_count_max", -1);
  log_error("X2");
  EXPECT_TRUE(errors().empty());
  EXPECT_EQ(cfg_->get_string("/stability/", "lasterror", ""), "X2");
}

TEST_F(LoggingTest, InformationIsLiteralAndTagged) {
  log_info_text("50%s done");
  log_info("%d items", 3);
  log_info_wide(L"%ls!", L"wide");
  const auto s = statuses();
  ASSERT_EQ(s.size(), 3u);
  EXPECT_EQ(s[0], "50%s done");
  EXPECT_EQ(s[1], "3 items");
  EXPECT_EQ(s[2], "wide!");
  for (const auto& r : log_.records()) EXPECT_EQ(r.function, "ZVR_INFO");
  log_error("P1: 100%s");
  ASSERT_EQ(errors().size(), 1u);
  EXPECT_EQ(errors()[0], "P1: 100%s");
}

TEST_F(LoggingTest, SplashOnScreenDemotesEvenWithReportsOff) {
  ZVR_REQUIRE_DISPLAY();
  cfg_->set_int("/stability/", "loglevel", 0);
  cfg_->set_string("/stability/", "lasterror", "before");
  auto* splash = new wxFrame(nullptr, 6012, "splash");
  log_error("SP1: during start-up");
  delete splash;  // at once: a window waiting for idle deletion still counts as on screen
  EXPECT_TRUE(errors().empty());
  EXPECT_EQ(statuses(), std::vector<std::string>{"SP1: during start-up"});
  EXPECT_EQ(cfg_->get_string("/stability/", "lasterror", ""), "before");
  cfg_->set_int("/stability/", "loglevel", 1);
}

// Inside a batch (the effects scan) an error is a record of the log, with
// nothing counted as the last error; after it, errors are boxes again.
TEST_F(LoggingTest, ABatchReportsItsErrorsAsRecordsOfTheLog) {
  cfg_->set_string("/stability/", "lasterror", "before");
  {
    const zvr_batch_report_scope batch;
    const zvr_operator_request_scope asked;  // even for what the operator asked
    log_error("B1: a damaged pack");
    {
      const zvr_batch_report_scope inner;
      log_error("B2: another");
    }
    log_error("B3: after the inner one");
  }
  EXPECT_TRUE(errors().empty());
  EXPECT_EQ(statuses(), (std::vector<std::string>{"B1: a damaged pack", "B2: another", "B3: after the inner one"}));
  EXPECT_EQ(cfg_->get_string("/stability/", "lasterror", ""), "before");
  log_error("B4: outside");
  EXPECT_EQ(errors(), std::vector<std::string>{"B4: outside"});
}

// A worker cannot look the splash up; it is demoted all the same, by a
// splash the main thread watches or has found with a report of its own.
TEST_F(LoggingTest, SplashDemotesTheErrorsOfOtherThreadsToo) {
  ZVR_REQUIRE_DISPLAY();
  const auto from_worker = [](const char* text) {
    std::thread([text] { log_error(text); }).join();
    wxLog::FlushActive();  // records of other threads reach the target here
  };
  for (const bool watched : {true, false}) {
    SCOPED_TRACE(watched ? "watched" : "found by the main thread");
    log_.clear();
    cfg_->set_int("/stability/", "loglevel", 0);  // demoted even with reports off
    cfg_->set_string("/stability/", "lasterror", "before");
    auto* splash = new wxFrame(nullptr, 6012, "splash");
    if (watched) {
      log_watch_splash(splash);
    } else {
      log_error("SP2: on the main thread");
    }
    from_worker("SP3: from a worker");
    EXPECT_TRUE(errors().empty());
    ASSERT_FALSE(statuses().empty());
    EXPECT_EQ(statuses().back(), "SP3: from a worker");
    EXPECT_EQ(cfg_->get_string("/stability/", "lasterror", ""), "before");

    delete splash;
    cfg_->set_int("/stability/", "loglevel", 1);
    from_worker("SP4: after the splash");
    EXPECT_EQ(errors(), std::vector<std::string>{"SP4: after the splash"});
  }
}

TEST_F(LoggingTest, RepeatsFromManyThreadsAreAllCounted) {
  constexpr int threads = 8;
  constexpr int each = 50;
  std::vector<std::thread> workers;
  for (int i = 0; i < threads; ++i)
    workers.emplace_back([] {
      for (int j = 0; j < each; ++j) log_error("T1: from a worker");
    });
  for (auto& w : workers) w.join();
  wxLog::FlushActive();  // records of other threads reach the target here
  EXPECT_EQ(cfg_->get_int("/stability/", "lasterrcount", -1), threads * each - 1);
  EXPECT_EQ(errors().size(), 5u);
}

// Inside a path scope the reports of this thread name what it shows for the
// path (the innermost scope first), errors and information alike; other
// threads' reports and those after it are as written.
TEST_F(LoggingTest, APathScopeNamesTheShownPathInThisThreadsReports) {
  {
    const zvr_log_path_scope show("/tmp/zvr-show-ab12/", "/shows/a.zvr: ");
    const zvr_log_path_scope kept("/tmp/zvr-show-ab12/kept.", "the show before /shows/a.zvr, its ");
    log_error("K041: not loaded: /tmp/zvr-show-ab12/zvr_saved.zvrkeystone2");
    log_info_text("kept in /tmp/zvr-show-ab12/kept.zvs");
    std::thread other([] { log_info_text("elsewhere: /tmp/zvr-show-ab12/zvr_saved.zvs"); });
    other.join();
  }
  log_error("K041: after: /tmp/zvr-show-ab12/zvr_saved.zvs");
  wxLog::FlushActive();  // the other thread's record
  EXPECT_EQ(errors(), (std::vector<std::string>{"K041: not loaded: /shows/a.zvr: zvr_saved.zvrkeystone2",
                                                "K041: after: /tmp/zvr-show-ab12/zvr_saved.zvs"}));
  EXPECT_EQ(statuses(), (std::vector<std::string>{"kept in the show before /shows/a.zvr, its zvs",
                                                  "elsewhere: /tmp/zvr-show-ab12/zvr_saved.zvs"}));
}
