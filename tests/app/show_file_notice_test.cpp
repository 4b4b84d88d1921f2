// Show files named by a drop, the command line or the default show setting
// that do not exist: each is named in the log with its code, and no dialog
// asks for another file (nobody may be at the show machine to answer it).
#include <gtest/gtest.h>

#include <string>
#include <vector>
#include <wx/arrstr.h>

#include "app/drop_target.h"
#include "app/zvr_app.h"
#include "app_session.h"
#include "core/modal_answers.h"
#include "log_capture.h"
#include "test_environment.h"

namespace {

const std::string k_missing = "S041: Show not loaded, the file does not exist: ";

TEST(ShowFileDrop, OneShowFileLoadsAsTheShowAnythingElseGoesToTheWidgets) {
  const struct {
    std::vector<const char*> paths;
    zvr_droptarget::drop_action action;
  } cases[] = {
      {{"/shows/gig 100%s.ZVR"}, zvr_droptarget::drop_action::load_show},  // any case of the extension
      {{"/shows/gig.zvrshowfile"}, zvr_droptarget::drop_action::load_show},
      {{"/clips/loop.mov"}, zvr_droptarget::drop_action::open_at_widget},
      {{"/shows/a.zvr", "/shows/b.zvr"}, zvr_droptarget::drop_action::open_at_widget},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.paths[0]);
    wxArrayString paths;
    for (const char* p : c.paths) paths.Add(p);
    EXPECT_EQ(zvr_droptarget::classify(paths), c.action);
  }
}

class ShowFileNoticeSession : public zvr_test::app_session_test {};

TEST_F(ShowFileNoticeSession, AMissingShowOnTheCommandLineIsNamedInTheLog) {
  ZVR_REQUIRE_DISPLAY();
  zvr_test::log_capture log;  // behind the log window, which passes records on
  zvr_test::app_session s;
  char program[] = "zorvander";
  char show[] = "/shows/opening night.zvr";
  char* args[] = {program, show, nullptr};
  s.app().argv.Init(2, args);
  ASSERT_TRUE(s.start());
  EXPECT_TRUE(log.contains(k_missing + show));
  EXPECT_EQ(zvr_modal_answers::pending_files(), 0u);
  s.close();
}

TEST_F(ShowFileNoticeSession, TheDefaultShowFileSettingIsTriedToo) {
  ZVR_REQUIRE_DISPLAY();
  zvr_test::write_settings({{"/windows/misc/", "defaultshowfile", "/shows/default.zvr"}});
  zvr_test::log_capture log;
  zvr_test::app_session s;
  ASSERT_TRUE(s.start());
  EXPECT_TRUE(log.contains(k_missing + "/shows/default.zvr"));
  s.close();
}

}  // namespace
