// The output window as the X server shows it: the renderer's picture of the
// tracks added through their faders, the master opacity, and a still that
// reached a layer through the main window's drop target and the real pointer.
#include <gtest/gtest.h>

#include <GL/glew.h>

#include <wx/dnd.h>

#include <memory>
#include <string>
#include <vector>

#include "app/editor_clips.h"
#include "app/gl_canvas.h"
#include "app/output_window.h"
#include "app/render.h"
#include "app/zvr_app.h"
#include "clips/clip.h"
#include "core/process_state.h"
#include "core/zvr_clock.h"
#include "core/singleton.h"
#include "output_pictures.h"
#include "real_output_window.h"
#include "show/layer.h"
#include "show/layer_manager.h"
#include "show/track.h"
#include "show/track_manager.h"
#include "test_environment.h"
#include "ui/settings_dialog.h"
#include "widgets/widget_registry.h"
#include "widgets/widget_resolver.h"
#include "x11_windows.h"

namespace {

using zvr_test::pump_until;
using zvr_test::t_rgb;

constexpr t_rgb k_first{200, 60, 20};
constexpr t_rgb k_second{20, 100, 180};

class RealOutputWindow : public zvr_test::real_output_window_test {
 protected:
  void SetUp() override {
    open_main_and_output_windows();
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_TRUE(frame());
    ASSERT_TRUE(frame());
    manager_ = zvr_trackmanager::instance;
    ASSERT_NE(manager_, nullptr);
    ASSERT_EQ(manager_->tracks.size(), 2u);
    ASSERT_NE(g_render, nullptr);
  }
  void TearDown() override {
    clips_.clear();  // their layers let go of them
    real_output_window_test::TearDown();
  }

  zvr_track& track(int i) { return *manager_->tracks.at(static_cast<std::size_t>(i)); }
  zvr_clip* clip_of(const std::string& name, const t_rgb& colour) {
    canvas_->SetCurrent(*session_->app().get_glcontext());
    // A layer shows a picture at its own pixel size: one of the render size covers the output.
    clips_.push_back(zvr_test::still_clip(zvr_test::write_still(name, colour, 640, 360)));
    return clips_.back().get();
  }
  // Frames until the output window's centre shows `expected` (the picture
  // is read by the cache's threads first); the last capture in `picture`.
  bool frames_until_centre(const t_rgb& expected, wxImage& picture) {
    return frames_until_pixel(320, 180, expected, picture);
  }
  // A still of k_first on the first track at full fader, shown at the centre.
  void show_first_on_track_0(const std::string& name) {
    zvr_clip* first = clip_of(name, k_first);
    ASSERT_TRUE(first);
    ASSERT_TRUE(manager_->place_clip(zvr_wptr<zvr_clip>(first), 0, 0));
    track(0).setValue(1.0f);
    wxImage shown;
    ASSERT_TRUE(frames_until_centre(k_first, shown));
  }
  // The centre and points near the four corners.
  static std::vector<wxPoint> samples() { return {{320, 180}, {4, 4}, {635, 4}, {4, 355}, {635, 355}}; }

  zvr_trackmanager* manager_ = nullptr;
  std::vector<std::unique_ptr<zvr_clip>> clips_;
};

TEST_F(RealOutputWindow, ShowsBothTracksAddedByTheirFadersAndTheMasterOpacityHalvesThem) {
  zvr_clip* first = clip_of("first", k_first);
  zvr_clip* second = clip_of("second", k_second);
  ASSERT_TRUE(first && second);
  ASSERT_TRUE(manager_->place_clip(zvr_wptr<zvr_clip>(first), 0, 0));
  ASSERT_TRUE(manager_->place_clip(zvr_wptr<zvr_clip>(second), 1, 0));
  // The crossfade pair: half of each.
  track(0).setValue(0.5f);
  ASSERT_FLOAT_EQ(track(1).getValue(), 0.5f);

  const t_rgb mix{(k_first[0] + k_second[0]) / 2, (k_first[1] + k_second[1]) / 2, (k_first[2] + k_second[2]) / 2};
  wxImage full;
  ASSERT_TRUE(frames_until_centre(mix, full)) << "centre " << zvr_test::pixel(full, 320, 180)[0] << ","
                                              << zvr_test::pixel(full, 320, 180)[1] << ","
                                              << zvr_test::pixel(full, 320, 180)[2];
  for (const wxPoint& p : samples()) EXPECT_TRUE(zvr_test::near(zvr_test::pixel(full, p.x, p.y), mix, 3)) << p.x << "," << p.y;

  // The master opacity through the widget's address.
  const zvr_wptr<zvr_widget> opacity = SingletonAccessor<zvr_widgetresolver>()->resolve("/zvr/render/opacity");
  EXPECT_EQ(opacity.get(), &g_render->slider_opacity);
  zvr_widget& slider = opacity ? *opacity.get() : static_cast<zvr_widget&>(g_render->slider_opacity);
  slider.setValue(0.5f);
  ASSERT_TRUE(frame());
  ASSERT_TRUE(frame());
  wxImage half;
  ASSERT_TRUE(capture(half));
  for (const wxPoint& p : samples()) {
    const t_rgb before = zvr_test::pixel(full, p.x, p.y);
    const t_rgb halved{before[0] / 2, before[1] / 2, before[2] / 2};
    EXPECT_TRUE(zvr_test::near(zvr_test::pixel(half, p.x, p.y), halved, 3)) << p.x << "," << p.y;
  }
}

// A file cannot be dragged into the window from outside under a bare X
// server: it arrives through the canvas's drop target at the pointer's
// place over the track, and the real pointer then drags its layer to
// another slot.
TEST_F(RealOutputWindow, AStillDroppedOnTheTrackAndDraggedToAnotherSlotShows) {
  canvas_->SetCurrent(*session_->app().get_glcontext());
  const wxString file = zvr_test::write_still("dropped", k_second, 640, 360);
  ASSERT_FALSE(file.empty());
  ASSERT_TRUE(frame());
  // The track's preview, clear of its fader and chooser.
  const wxPoint screen = screen_point_of(track(0), 0.6f, 0.6f);
  ASSERT_TRUE(move_to(screen));
  const wxPoint at = canvas_->ScreenToClient(screen);
  wxDropTarget* target = canvas_->GetDropTarget();
  ASSERT_NE(target, nullptr);
  wxArrayString files;
  files.Add(file);
  static_cast<wxFileDropTarget*>(target)->OnDropFiles(at.x, at.y, files);
  zvr_layer* layer = nullptr;
  for (const auto& slot : track(0).layers)
    if (slot) layer = slot.get();
  ASSERT_NE(layer, nullptr) << "the drop on the track placed no layer";
  EXPECT_EQ(zvr_editor_clip_count(), 1u);
  const int from = layer->position_in_stack;
  const int to = from == 3 ? 4 : 3;
  ASSERT_FALSE(track(0).layers[static_cast<std::size_t>(to)]);
  ASSERT_TRUE(frame());
  ASSERT_TRUE(frame());

  auto preview = [](int slot) -> zvr_widget& { return *g_layermanager->preview_buttons.at(static_cast<std::size_t>(slot)); };
  ASSERT_TRUE(move_to(screen_point_of(preview(from), 0.5f)));
  ASSERT_TRUE(real({"mousedown", "1"}, [] { return g_widgetregistry->active_widget.get() != nullptr; }));
  ASSERT_TRUE(frame());
  ASSERT_TRUE(move_to(screen_point_of(preview(to), 0.5f)));
  ASSERT_TRUE(frame());
  ASSERT_TRUE(real({"mouseup", "1"}, [&] { return track(0).layers[static_cast<std::size_t>(to)].get() == layer; }));

  wxImage shown;
  EXPECT_TRUE(frames_until_centre(k_second, shown));
}

}  // namespace

namespace {

// A settings dialog that pauses the frame work: the show stands still (a
// changed fader shows nothing), but the output window goes on showing the
// last frame, even after something painted over it.
TEST_F(RealOutputWindow, WhileTheFrameWorkIsPausedTheOutputKeepsItsLastFrame) {
  show_first_on_track_0("kept");
  if (HasFatalFailure()) return;
  {
    const zvr_frame_work_pause pause;
    track(0).setValue(0.0f);  // would blacken the output if a frame ran
    // Another window laid over it and taken away again.
    ASSERT_TRUE(zvr_test::cover_window_briefly(output_->canvas->GetXWindow()));
    const int32_t counted = frame_counter;
    for (int i = 0; i < 3; ++i) {  // ticks that find the frame work paused
      zvr_clock::step_ms(40.0);
      zvr_test::pump_events(100);
    }
    EXPECT_EQ(frame_counter, counted) << "no frame ran";
    wxImage paused;
    ASSERT_TRUE(capture(paused));
    for (const wxPoint& p : samples())
      EXPECT_TRUE(zvr_test::near(zvr_test::pixel(paused, p.x, p.y), k_first, 3)) << p.x << "," << p.y;
  }
  // Once the dialog is gone the show goes on from where it stood.
  ASSERT_TRUE(frame());
  ASSERT_TRUE(frame());
  wxImage after;
  ASSERT_TRUE(capture(after));
  EXPECT_FALSE(zvr_test::near(zvr_test::pixel(after, 320, 180), k_first, 3));
}

// At rest the window keeps what it shows: paint another client lays into it
// stays until the window is covered and uncovered or its picture changes,
// and then the window shows the picture again.
TEST_F(RealOutputWindow, AnUnchangedPictureIsDrawnAgainOnlyWhenUncoveredOrChanged) {
  show_first_on_track_0("rest");
  if (HasFatalFailure()) return;
  ASSERT_TRUE(frame());
  const unsigned long window = output_->canvas->GetXWindow();
  const t_rgb junk{0, 255, 0};
  const std::array<uint8_t, 3> junk_bytes{0, 255, 0};
  const auto junk_stays = [&](const char* when) {
    wxImage picture;
    ASSERT_TRUE(capture(picture));
    EXPECT_TRUE(zvr_test::near(zvr_test::pixel(picture, 320, 180), junk, 3)) << when;
    EXPECT_TRUE(zvr_test::near(zvr_test::pixel(picture, 4, 4), k_first, 3)) << when;
  };

  ASSERT_TRUE(zvr_test::fill_window_rect(window, 300, 160, 40, 40, junk_bytes));
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(frame());
  junk_stays("at rest");

  // Covered and uncovered: the Expose has the picture drawn again.
  ASSERT_TRUE(zvr_test::cover_window_briefly(window));
  wxImage uncovered;
  EXPECT_TRUE(frames_until_centre(k_first, uncovered)) << "after the window was uncovered";

  // A change of the picture draws it at once.
  ASSERT_TRUE(frame());
  ASSERT_TRUE(zvr_test::fill_window_rect(window, 300, 160, 40, 40, junk_bytes));
  ASSERT_TRUE(frame());
  junk_stays("before the change");
  track(0).setValue(0.5f);
  const t_rgb half{k_first[0] / 2, k_first[1] / 2, k_first[2] / 2};
  ASSERT_TRUE(frame());
  ASSERT_TRUE(frame());
  wxImage changed;
  ASSERT_TRUE(capture(changed));
  for (const wxPoint& p : samples())
    EXPECT_TRUE(zvr_test::near(zvr_test::pixel(changed, p.x, p.y), half, 3)) << p.x << "," << p.y;
}

}  // namespace
