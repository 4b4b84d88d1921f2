// The main window as the default settings build it: the tracks side by side
// in their crossfade pair, and the layer panel handled with the real
// pointer: a preview dragged onto an empty slot moves its layer there, the
// active layer's delete button fades it out over the configured time.
#include <gtest/gtest.h>

#include <wx/filename.h>
#include <wx/image.h>

#include <memory>
#include <string>

#include "app/gl_canvas.h"
#include "app/zvr_app.h"
#include "clips/clip.h"
#include "core/process_state.h"
#include "media/globalmediacache.h"
#include "real_main_window.h"
#include "show/layer.h"
#include "show/layer_count.h"
#include "show/layer_manager.h"
#include "show/track.h"
#include "show/track_manager.h"
#include "test_environment.h"
#include "widgets/value_ramp.h"
#include "widgets/widget_registry.h"

namespace {

using zvr_test::pump_until;

class RealMainWindowTracks : public zvr_test::real_main_window_test {
 protected:
  void SetUp() override {
    // Right of and below the windows of the other tests.
    open_main_window({1000, 400, 900, 600}, {});
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_TRUE(frame());
    ASSERT_TRUE(frame());
    manager_ = zvr_trackmanager::instance;
    ASSERT_NE(manager_, nullptr);
    ASSERT_NE(g_layermanager, nullptr);
  }
  void TearDown() override {
    clip_.reset();  // its layers are gone or let go of it
    real_main_window_test::TearDown();
  }

  // A clip of a small picture made now, through the program's media cache.
  zvr_clip& picture_clip() {
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
    const wxString file = wxString::FromUTF8(zvr_test::scratch_directory()) + "/still.png";
    wxImage picture(8, 6);
    picture.SetRGB(wxRect(0, 0, 8, 6), 200, 40, 40);
    EXPECT_TRUE(picture.SaveFile(file, wxBITMAP_TYPE_PNG));
    canvas_->SetCurrent(*session_->app().get_glcontext());
    zvr_cached_media* medium = g_globalmediacache->get_media(file);
    EXPECT_NE(medium, nullptr);
    clip_ = std::make_unique<zvr_clip>();
    if (medium) clip_->set_media(medium, true);
    return *clip_;
  }
  zvr_track& track(int i) { return *manager_->tracks.at(static_cast<std::size_t>(i)); }
  zvr_layerpreviewbutton& preview(int slot) {
    return *g_layermanager->preview_buttons.at(static_cast<std::size_t>(slot));
  }

  zvr_trackmanager* manager_ = nullptr;
  std::unique_ptr<zvr_clip> clip_;
};

TEST_F(RealMainWindowTracks, TheDefaultShowStartsWithTheTracksSideBySideInTheirCrossfadePair) {
  ASSERT_EQ(manager_->tracks.size(), 2u);
  const t_rect4f& first = track(0).screen_rect;
  const t_rect4f& second = track(1).screen_rect;
  EXPECT_LT(first.x1, first.x2);
  EXPECT_LE(first.x2, second.x1 + 0.5f) << "left to right, not overlapping";
  EXPECT_FLOAT_EQ(first.y1, second.y1);
  EXPECT_FLOAT_EQ(first.y2, second.y2);
  EXPECT_GT(first.y1, 0.0f);
  EXPECT_LE(first.y2, static_cast<float>(canvas_height));
  EXPECT_FLOAT_EQ(track(0).getValue(), 1.0f);
  EXPECT_FLOAT_EQ(track(1).getValue(), 0.0f);
  EXPECT_TRUE(track(0).crossfade_on());
  EXPECT_TRUE(track(1).crossfade_on());
  EXPECT_EQ(manager_->active_track, 0);

  // The real fader of track 0 pulled down moves track 1 up.
  ASSERT_TRUE(move_to(screen_point_of(track(0).fader, 0.5f, 0.9f)));
  ASSERT_TRUE(real({"mousedown", "1"}, [] { return true; }));
  ASSERT_TRUE(move_to(screen_point_of(track(0).fader, 0.5f, 0.25f)));
  ASSERT_TRUE(real({"mouseup", "1"}, [this] { return track(0).getValue() < 0.9f; }));
  EXPECT_NEAR(track(1).getValue(), 1.0f - track(0).getValue(), 1e-5f);
}

TEST_F(RealMainWindowTracks, ARealDragOfAPreviewOntoAnEmptySlotMovesTheLayerAndItsDeleteButtonFadesItOut) {
  ASSERT_GE(get_layer_count(), 6u);
  zvr_clip& clip = picture_clip();
  const zvr_wptr<zvr_layer> placed = manager_->place_clip(zvr_wptr<zvr_clip>(&clip), 0, 2);
  ASSERT_TRUE(placed);
  zvr_layer* const layer = placed.get();
  ASSERT_FALSE(track(0).layers[5]);
  ASSERT_TRUE(frame());
  ASSERT_TRUE(frame());  // the previews where this frame's layout put them

  ASSERT_TRUE(move_to(screen_point_of(preview(2), 0.5f)));
  ASSERT_TRUE(real({"mousedown", "1"}, [] { return g_widgetregistry->active_widget.get() != nullptr; }));
  ASSERT_TRUE(frame());
  ASSERT_TRUE(move_to(screen_point_of(preview(5), 0.5f)));
  ASSERT_TRUE(frame());
  ASSERT_TRUE(real({"mouseup", "1"}, [&] { return track(0).layers[5].get() == layer; }));
  EXPECT_FALSE(track(0).layers[2]);
  EXPECT_EQ(layer->position_in_stack, 5);
  EXPECT_EQ(manager_->get_active_layer_index(), 5);
  EXPECT_EQ(manager_->getActiveTrackActiveLayer().get(), layer);

  // The delete button in the panel's header bar, drawn for the active layer.
  ASSERT_TRUE(frame());
  const float opacity = layer->opacity();
  ASSERT_GT(opacity, 0.99f);
  ASSERT_TRUE(move_to(screen_point_of(layer->delete_button, 0.5f)));
  ASSERT_TRUE(real({"click", "1"}, [&] { return layer->opacity_slider.get_value_ramp().mode != 0; }));
  // 500 ms of frame time by default, linear: about half way after 250 ms.
  EXPECT_DOUBLE_EQ(layer->opacity_slider.get_value_ramp().duration, 500.0);
  ASSERT_TRUE(track(0).layers[5]) << "fades first";
  for (int i = 0; i < 6; ++i) ASSERT_TRUE(frame(40.0));
  ASSERT_TRUE(track(0).layers[5]);
  EXPECT_NEAR(layer->opacity(), 0.5f, 0.12f);
  for (int i = 0; i < 8 && track(0).layers[5]; ++i) ASSERT_TRUE(frame(40.0));
  EXPECT_FALSE(track(0).layers[5]) << "removed once the fade is over";
  ASSERT_TRUE(frame());
  EXPECT_EQ(track(0).removal_count(), 0u) << "and deleted by a draw";
  EXPECT_TRUE(clip.layers.empty());
}

}  // namespace
