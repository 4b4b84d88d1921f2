// The start-up's track manager: built by InitGL with its tracks, a root
// before the lower-left panel, the clips' placement link in place, and gone
// after the close.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/zvr_app.h"
#include "app_session.h"
#include "clips/clip_links.h"
#include "core/process_state.h"
#include "controls/lower_left_panel.h"
#include "show/layer_count.h"
#include "show/track.h"
#include "show/layer_manager.h"
#include "show/track_manager.h"
#include "test_environment.h"
#include "widgets/widget.h"
#include "widgets/widget_registry.h"

namespace {

using zvr_test::app_session;
using zvr_test::pump_until;

class StartupTracks : public zvr_test::app_session_test {};

TEST_F(StartupTracks, BuildsTheTrackManagerAsARootBeforeThePanelAndTheCloseRemovesIt) {
  app_session s;
  ASSERT_TRUE(s.start());
  ASSERT_TRUE(pump_until([] { return canvas_width > 0; }));

  zvr_trackmanager* m = zvr_trackmanager::instance;
  ASSERT_NE(m, nullptr);
  ASSERT_EQ(m->tracks.size(), 2u);
  for (const zvr_wptr<zvr_track>& t : m->tracks) {
    ASSERT_TRUE(t);
    EXPECT_EQ(t->layers.size(), get_layer_count());
  }
  EXPECT_EQ(g_widgetregistry->find_by_name("/zvr/track/1").get(), m->tracks[0].get());

  const auto& roots = g_widgetregistry->root_list();
  const auto place = [&](const zvr_widget* w) {
    return std::find_if(roots.begin(), roots.end(), [&](const zvr_wptr<zvr_widget>& r) { return r.get() == w; });
  };
  const auto manager_at = place(m);
  const auto panel_at = place(zvr_get_linksunten());
  ASSERT_NE(manager_at, roots.end());
  ASSERT_NE(panel_at, roots.end());
  // Bottom to top: the layer manager, the track manager, the lower-left panel.
  ASSERT_NE(g_layermanager, nullptr);
  EXPECT_EQ(roots.front().get(), g_layermanager);
  EXPECT_EQ(manager_at - roots.begin(), 1);
  EXPECT_LT(manager_at - roots.begin(), panel_at - roots.begin());
  EXPECT_TRUE(clip_links().place_clip);
  EXPECT_TRUE(clip_links().layer_gain);
  EXPECT_TRUE(clip_links().start_fade_in);

  // Drawn every frame without an error from the widget pass.
  const int32_t first = frame_counter;
  // Frames run on the real clock here: a busy machine may take seconds over three.
  ASSERT_TRUE(pump_until([&] { return frame_counter >= first + 3; }, 20000));

  s.close();
  EXPECT_EQ(zvr_trackmanager::instance, nullptr);
  EXPECT_EQ(g_layermanager, nullptr);
  EXPECT_EQ(zvr_get_linksunten(), nullptr);
}

// A configured count below 1 starts with one track, not with an error.
TEST_F(StartupTracks, ATrackCountOfZeroStartsWithOneTrack) {
  zvr_test::write_settings({{"/windows/misc/", "track_count", "0"}});
  app_session s;
  ASSERT_TRUE(s.start());
  ASSERT_TRUE(pump_until([] { return canvas_width > 0; }));
  ASSERT_NE(zvr_trackmanager::instance, nullptr);
  EXPECT_EQ(zvr_trackmanager::instance->tracks.size(), 1u);
  EXPECT_EQ(zvr_trackmanager::instance->active_track, 0);
  s.close();
  EXPECT_EQ(zvr_trackmanager::instance, nullptr);
}

}  // namespace
