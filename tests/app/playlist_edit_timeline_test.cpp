// A timeline cell of the running program's playlist drives a layer's
// opacity through its address, at fixed frame steps: a 10 s diagonal curve
// gives 0.5 after 5 s, "go fast to end" chosen at 4 s (p = 0.4) plays the
// rest of the curve in 600 ms, and a stop-timeline cue ends it after the
// duration typed into its panel. The durations are entered through the
// panel's own number controls.
#include <gtest/gtest.h>

#include <memory>

#include <wx/image.h>

#include "app/gl_canvas.h"
#include "app/zvr_app.h"
#include "clips/clip.h"
#include "controls/integer_control.h"
#include "controls/spline_control.h"
#include "core/process_state.h"
#include "core/singleton.h"
#include "media/globalmediacache.h"
#include "playlist/cell_property_editor.h"
#include "playlist/playlist.h"
#include "playlist/playlist_item.h"
#include "real_main_window.h"
#include "show/layer.h"
#include "show/track_manager.h"
#include "test_environment.h"
#include "widgets/widget_resolver.h"
#include "widgets/widget_resolver_links.h"

namespace {

constexpr const char* opacity_address = "/zvr/track/1/layer/1/opacity";

class RealPlaylistEditTimeline : public zvr_test::real_main_window_test {
 protected:
  void SetUp() override {
    open_main_window({1000, 400, 900, 600}, {});
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_TRUE(frame());
    ASSERT_NE(zvr_trackmanager::instance, nullptr);
    playlist_ = dynamic_cast<zvr_playlist*>(widget_resolver_links().playlist().get());
    ASSERT_NE(playlist_, nullptr);

    // A small picture on the first layer of the first track.
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
    const wxString file = wxString::FromUTF8(zvr_test::scratch_directory()) + "/timeline.png";
    wxImage picture(8, 6);
    picture.SetRGB(wxRect(0, 0, 8, 6), 40, 200, 40);
    ASSERT_TRUE(picture.SaveFile(file, wxBITMAP_TYPE_PNG));
    canvas_->SetCurrent(*session_->app().get_glcontext());
    zvr_cached_media* medium = g_globalmediacache->get_media(file);
    ASSERT_NE(medium, nullptr);
    clip_ = std::make_unique<zvr_clip>();
    clip_->set_media(medium, true);
    layer_ = zvr_trackmanager::instance->place_clip(zvr_wptr<zvr_clip>(clip_.get()), 0, 0);
    ASSERT_TRUE(layer_);
    for (int i = 0; i < 20; ++i) ASSERT_TRUE(frame());  // any fade-in is over
    ASSERT_EQ(SingletonAccessor<zvr_widgetresolver>()->resolve(opacity_address).get(),
              static_cast<zvr_widget*>(&layer_->opacity_slider));

    // Cue 0 of column 0: the timeline, chosen as the menu does, edited as the panel does.
    zvr_playlistcontainer& c = grid();
    c.select_item_at(0, 0);
    zvr_playlistitem& cell = timeline();
    cell.on_menu_command(zvr_playlistitem::menu_timeline);
    ASSERT_EQ(cell.Type, playlistitem_timeline);
    enter(*zvr_cellpropertyeditor::timeline_duration_control, 10000);
    ASSERT_EQ(cell.TimelineDuration, 10000);
    cell.set_timeline_receiver(opacity_address);
    ASSERT_EQ(cell.receiver_cache.get(), static_cast<zvr_widget*>(&layer_->opacity_slider));
    cell.timeline_spline_control->set_points({{0.0, 0.0}, {0.25, 0.25}, {0.5, 0.5}, {0.75, 0.75}, {1.0, 1.0}},
                                             repeat_none);
  }
  void TearDown() override {
    if (zvr_trackmanager::instance && layer_) zvr_trackmanager::instance->remove_layer(layer_);
    clip_.reset();
    real_main_window_test::TearDown();
  }
  // A number entered into a panel control: the control tells the grid of the change.
  static void enter(zvr_intcontrol& control, int32_t number) {
    control.value = number;
    control.update_text(19);
  }
  zvr_playlistcontainer& grid() { return *playlist_->containers.front(); }
  zvr_playlistitem& timeline() { return *grid().get_item(0, 0); }
  float opacity() const { return layer_->opacity_slider.getValue(); }
  // Frames of 40 ms until the frame clock stands `ms` after the timeline's start.
  bool run_until(int32_t ms) {
    const int32_t end = timeline().start_ms + ms;
    while (frame_time_ms.load() < end)
      if (!frame(40.0)) return false;
    return frame_time_ms.load() == end;
  }

  zvr_playlist* playlist_ = nullptr;
  std::unique_ptr<zvr_clip> clip_;
  zvr_wptr<zvr_layer> layer_;
};

TEST_F(RealPlaylistEditTimeline, TheLayersOpacityIsHalfWayAfterFiveSeconds) {
  playlist_->go();
  ASSERT_TRUE(timeline().timeline_running);
  ASSERT_TRUE(run_until(2000));
  EXPECT_NEAR(opacity(), 0.2f, 0.005f);
  ASSERT_TRUE(run_until(5000));
  EXPECT_NEAR(opacity(), 0.5f, 0.005f);
  ASSERT_TRUE(run_until(10000));
  EXPECT_NEAR(opacity(), 1.0f, 0.005f);
  EXPECT_FALSE(timeline().timeline_running);
}

TEST_F(RealPlaylistEditTimeline, GoFastToEndAtFourSecondsEndsSixHundredMillisecondsLater) {
  timeline().TimelineStopBehavior = 3;
  playlist_->go();
  ASSERT_TRUE(run_until(4000));
  EXPECT_NEAR(opacity(), 0.4f, 0.005f);
  playlist_->go();  // the next cue: the container leaves the timeline's cue
  ASSERT_EQ(timeline().timeline_stop_ms, timeline().start_ms + 4000);
  ASSERT_TRUE(run_until(4560));
  EXPECT_TRUE(timeline().timeline_running);
  EXPECT_NEAR(opacity(), 0.96f, 0.005f);
  ASSERT_TRUE(run_until(4600));
  EXPECT_FALSE(timeline().timeline_running);
  EXPECT_NEAR(opacity(), 1.0f, 0.005f);
}

TEST_F(RealPlaylistEditTimeline, AStopTimelineCueEndsTheTimelineAfterTheDurationEnteredInThePanel) {
  grid().select_item_at(0, 1);
  zvr_playlistitem& stopper = *grid().get_item(0, 1);
  stopper.on_menu_command(zvr_playlistitem::menu_stop_timeline);
  ASSERT_EQ(stopper.Type, playlistitem_stop_timeline);
  enter(*zvr_cellpropertyeditor::timeline_stop_duration_control, 2000);
  ASSERT_EQ(stopper.TimelineStopDuration, 2000);

  timeline().TimelineStopBehavior = 2;  // "continue to end": leaving its cue alone does not end it
  playlist_->go();
  ASSERT_TRUE(run_until(1000));
  const int32_t stopped = frame_time_ms.load();
  playlist_->go();  // the stop cue: the curve's last 2 s from here
  ASSERT_TRUE(frame(40.0));
  EXPECT_TRUE(timeline().timeline_running) << "ends 2 s after the stop cue, not at once";
  EXPECT_NEAR(opacity(), 0.804f, 0.005f);
  while (frame_time_ms.load() < stopped + 1000) ASSERT_TRUE(frame(40.0));
  EXPECT_TRUE(timeline().timeline_running);
  EXPECT_NEAR(opacity(), 0.9f, 0.005f);
  while (frame_time_ms.load() < stopped + 2040) ASSERT_TRUE(frame(40.0));
  EXPECT_FALSE(timeline().timeline_running);
  EXPECT_NEAR(opacity(), 1.0f, 0.005f);
}

}  // namespace
