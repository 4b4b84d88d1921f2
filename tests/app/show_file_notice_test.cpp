// Show files that arrive before they can be loaded: a drop and the command
// line each leave a note naming the file in the log.
#include <gtest/gtest.h>

#include <string>
#include <vector>
#include <wx/arrstr.h>

#include "app/drop_target.h"
#include "app/zvr_app.h"
#include "app_session.h"
#include "log_capture.h"
#include "test_environment.h"

namespace {

const std::string k_note = "Show file not loaded (show files cannot be loaded yet): ";

TEST(ShowFileNotice, DroppedShowFileIsNamedInTheLog) {
  const struct {
    std::vector<const char*> paths;
    bool noted;
  } cases[] = {
      {{"/shows/gig 100%s.ZVR"}, true},  // literal, any case of the extension
      {{"/shows/gig.zvrshowfile"}, true},
      {{"/clips/loop.mov"}, false},  // goes to the widget under the drop point
      {{"/shows/a.zvr", "/shows/b.zvr"}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.paths[0]);
    zvr_test::log_capture log;
    wxArrayString paths;
    for (const char* p : c.paths) paths.Add(p);
    zvr_droptarget target;
    target.OnDropFiles(10, 10, paths);
    const std::vector<std::string> statuses = log.texts(wxLOG_Status);
    if (c.noted) {
      EXPECT_EQ(statuses, std::vector<std::string>{k_note + c.paths[0]});
    } else {
      EXPECT_EQ(log.records().size(), 0u);
    }
  }
}

class ShowFileNoticeSession : public zvr_test::app_session_test {};

TEST_F(ShowFileNoticeSession, CommandLineShowFileIsNamedInTheLog) {
  ZVR_REQUIRE_DISPLAY();
  zvr_test::log_capture log;  // behind the log window, which passes records on
  zvr_test::app_session s;
  char program[] = "zorvander";
  char show[] = "/shows/opening night.zvr";
  char* args[] = {program, show, nullptr};
  s.app().argv.Init(2, args);
  ASSERT_TRUE(s.start());
  EXPECT_TRUE(log.contains(k_note + show));
  s.close();
}

TEST_F(ShowFileNoticeSession, TheDefaultShowFileSettingIsNamedToo) {
  ZVR_REQUIRE_DISPLAY();
  zvr_test::write_settings({{"/windows/misc/", "defaultshowfile", "/shows/default.zvr"}});
  zvr_test::log_capture log;
  zvr_test::app_session s;
  ASSERT_TRUE(s.start());
  EXPECT_TRUE(log.contains(k_note + std::string("/shows/default.zvr")));
  s.close();
}

}  // namespace
