// The running program under a fast operator's pointer (xdotool, no pause
// between moves and clicks, no frame between them either): each click and
// each motion reaches the widget under the pointer where it happened, not
// the one the last frame saw it on.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "app/gl_canvas.h"
#include "app/zvr_app.h"
#include "clips/clip.h"
#include "controls/lower_left_panel.h"
#include "media/cached_pic.h"
#include "media/globalmediacache.h"
#include "output_pictures.h"
#include "preload/preload_bank.h"
#include "preload/preload_clip.h"
#include "real_main_window.h"
#include "show/track.h"
#include "show/track_manager.h"
#include "test_environment.h"
#include "ui/editor_clips.h"

namespace {

using zvr_test::pump_until;

class RealQuickClicks : public zvr_test::real_main_window_test {
 protected:
  void SetUp() override {
    open_main_window({1000, 400, 900, 600}, {{"/windows/misc/editor", "last_active_tab", "0"},
                                             {"/windows/misc/", "layer_default_fadein", "0"}});
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_TRUE(frame());
    zvr_preloadbank* bank = zvr_preloadbank::instance;
    ASSERT_NE(bank, nullptr) << "built by the start-up";
    canvas_->SetCurrent(*session_->app().get_glcontext());
    // One picture to each place, as two drops would.
    const wxString files[2] = {zvr_test::write_still("quick_a", {200, 30, 30}, 32, 18),
                               zvr_test::write_still("quick_b", {30, 200, 30}, 32, 18)};
    for (int i = 0; i < 2; ++i) {
      if (auto* pic = dynamic_cast<zvr_cached_pic*>(g_globalmediacache->get_media(files[i]))) pic->wait_for_loader();
      bank->import_multiple_clips({files[i]}, i);
    }
    // One place opens after each frame (outside it, as the operator's import may ask).
    for (int i = 0; i < 10 && !(bank->get_clip(1) && bank->get_clip(1)->media); ++i) ASSERT_TRUE(frame());
    ASSERT_TRUE(frame());  // drawn, so hit testing finds the buttons
    for (int i = 0; i < 2; ++i) {
      places_[i] = bank->get_clip(i).get();
      ASSERT_NE(places_[i], nullptr);
      ASSERT_NE(places_[i]->media, nullptr) << "place " << i + 1;
      ASSERT_GT(places_[i]->add_button.screen_rect.x2, places_[i]->add_button.screen_rect.x1) << "place " << i + 1;
    }
  }
  static std::string coordinates(const wxPoint& p) { return std::to_string(p.x) + " " + std::to_string(p.y); }
  // The place (1 or 2) whose picture each clip launched since `before` shows, in launch order.
  std::vector<int> launched_since(const std::vector<zvr_clip*>& before) const {
    std::vector<int> order;
    const std::set<zvr_clip*> old(before.begin(), before.end());
    for (zvr_clip* c : zvr_editor_clips_in_order()) {
      if (old.count(c)) continue;
      order.push_back(c->media == places_[0]->media ? 1 : c->media == places_[1]->media ? 2 : 0);
    }
    return order;
  }
  const wxString& hint() const { return zvr_get_linksunten()->status_button.text; }

  zvr_preloadclip* places_[2] = {nullptr, nullptr};
};

TEST_F(RealQuickClicks, TenAlternatingClicksOnTwoPlacesLaunchExactlyThoseInThatOrder) {
  const wxPoint add[2] = {screen_point_of(places_[0]->add_button, 0.5f), screen_point_of(places_[1]->add_button, 0.5f)};
  std::vector<int> launched;
  for (int round = 0; round < 5; ++round) {
    const std::vector<zvr_clip*> before = zvr_editor_clips_in_order();
    // "mousemove" without --sync: the clicks follow the move at once.
    const std::string clicks = "mousemove " + coordinates(add[0]) + " click 1 mousemove " + coordinates(add[1]) + " click 1";
    at_once({clicks}, [&] { return launched_since(before).size() >= 2; });
    const std::vector<int> now = launched_since(before);
    launched.insert(launched.end(), now.begin(), now.end());
    // The layers go, so that the track never fills.
    zvr_trackmanager::instance->clear_active_track();
    ASSERT_TRUE(frame());
    ASSERT_TRUE(frame());
  }
  EXPECT_EQ(launched, (std::vector<int>{1, 2, 1, 2, 1, 2, 1, 2, 1, 2}));
}

TEST_F(RealQuickClicks, TheHintLineNamesTheWidgetAMoveEndsOnBeforeTheNextFrame) {
  ASSERT_TRUE(move_to(screen_point_of(places_[0]->add_button, 0.5f)));
  ASSERT_TRUE(frame());
  ASSERT_EQ(hint(), "[ Add ]");
  const wxPoint once = screen_point_of(places_[1]->once_button, 0.5f);
  EXPECT_TRUE(at_once({"mousemove " + coordinates(once)}, [this] { return hint() == "[ Once ]"; })) << hint();
}

}  // namespace
