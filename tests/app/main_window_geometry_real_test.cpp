// The main window's place in the running program, moved and maximised
// through the X server: "Lock" snaps a moved window back to its configured
// place and size unless Alt is held; a maximised window's geometry is stored
// at the close.
#include <gtest/gtest.h>

#include <string>

#include "app/main_frame.h"
#include "app/zvr_app.h"
#include "real_main_window.h"
#include "test_environment.h"

namespace {

using zvr_test::pump_until;
using zvr_test::xdotool;

class RealMainWindowGeometry : public zvr_test::real_main_window_test {};

TEST_F(RealMainWindowGeometry, ALockedWindowSnapsBackUnlessAltIsHeld) {
  open_main_window({40, 40, 1000, 700}, {{"/windows/main/", "lock_window", "1"}});
  if (IsSkipped() || HasFatalFailure()) return;
  ASSERT_TRUE(frame());
  zvrFrame* window = session_->app().main_frame();
  const std::string id = std::to_string(main_window());
  ASSERT_TRUE(pump_until([&] { return window->GetPosition() == wxPoint(40, 40); }));

  ASSERT_TRUE(xdotool({"windowmove", id, "400", "300"}));
  EXPECT_TRUE(pump_until([&] { return window->GetPosition() == wxPoint(40, 40); }, 3000))
      << window->GetPosition().x << "," << window->GetPosition().y;
  EXPECT_EQ(window->GetClientSize(), wxSize(1000, 700));

  ASSERT_TRUE(xdotool({"keydown", "Alt_L", "windowmove", id, "400", "300"}));
  const bool moved = pump_until([&] { return window->GetPosition() == wxPoint(400, 300); }, 3000);
  zvr_test::pump_events(300);
  const wxPoint held = window->GetPosition();
  ASSERT_TRUE(xdotool({"keyup", "Alt_L"}));
  EXPECT_TRUE(moved);
  EXPECT_EQ(held, wxPoint(400, 300)) << "moved with Alt held, the window went back";
}

// With no window manager here, the toolkit keeps the maximised state a
// window was given while unmapped; moved by the X server, it stays maximised.
TEST_F(RealMainWindowGeometry, AMaximisedWindowsGeometryIsStoredAtTheClose) {
  open_main_window({40, 40, 1000, 700}, {});
  if (IsSkipped() || HasFatalFailure()) return;
  ASSERT_TRUE(frame());
  zvrFrame* window = session_->app().main_frame();
  window->Hide();
  window->Maximize(true);
  window->Show();
  ASSERT_TRUE(pump_until([&] { return window->IsShownOnScreen() && window->IsMaximized(); }, 3000));
  const std::string id = std::to_string(main_window());
  ASSERT_TRUE(xdotool({"windowmove", id, "5", "7"}));
  ASSERT_TRUE(pump_until([&] { return window->GetPosition() == wxPoint(5, 7); }, 3000));
  ASSERT_TRUE(window->IsMaximized());
  session_->close();
  session_.reset();
  EXPECT_EQ(zvr_test::saved_setting("/windows/main/", "lastposX"), "5");
  EXPECT_EQ(zvr_test::saved_setting("/windows/main/", "lastposY"), "7");
}

}  // namespace
