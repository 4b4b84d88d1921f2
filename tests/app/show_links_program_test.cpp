// What the show and the clips reach of the program through their link
// tables, in the running program: a saved set names the show in the main
// window's title and keeps the renderer's state, which loading the set brings
// back; a clip's card knows whether the active layer shows it.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <wx/filename.h>

#include "app/gl_canvas.h"
#include "app/main_frame.h"
#include "app/render.h"
#include "app/zvr_app.h"
#include "app_session.h"
#include "clips/clip.h"
#include "clips/clip_links.h"
#include "core/process_state.h"
#include "output_pictures.h"
#include "show/layer.h"
#include "show/set.h"
#include "show/track.h"
#include "show/track_manager.h"
#include "test_environment.h"

namespace {

// Runs the program in a session with a small render size; the clips a test makes are owned here,
// so they outlive the test body and are freed in TearDown in a fixed order.
class ShowLinksProgram : public zvr_test::app_session_test {
 protected:
  void SetUp() override {
    app_session_test::SetUp();
    if (!zvr_test::have_display()) GTEST_SKIP() << "no X display";
    // Written before the session is constructed and started, so that the start finds the 32 by 24
    // render size in the settings.
    zvr_test::write_settings({{"/windows/out/", "use_different_rendersize", "1"},
                              {"/windows/out/", "rendersizeX", "32"},
                              {"/windows/out/", "rendersizeY", "24"}});
    session_ = std::make_unique<zvr_test::app_session>();
    ASSERT_TRUE(session_->start());
    // A successful start is not enough: the tests use the canvas and the renderer, so events are
    // pumped until the canvas has a width.
    ASSERT_TRUE(zvr_test::pump_until([] { return canvas_width > 0; }));
  }
  void TearDown() override {
    // TearDown also runs after a skipped or failed SetUp, when there may be no session or track
    // manager. The layers go first, while the clips they show still exist; then the clips, and the
    // session last.
    if (session_ && zvr_trackmanager::instance)
      for (const zvr_wptr<zvr_track>& t : zvr_trackmanager::instance->tracks) {
        t->remove_all_layers();
        t->delete_removed_layers(true);
      }
    clips_[0].reset();
    clips_[1].reset();
    session_.reset();
    app_session_test::TearDown();
  }

  std::unique_ptr<zvr_test::app_session> session_;
  std::unique_ptr<zvr_clip> clips_[2];
};

TEST_F(ShowLinksProgram, ASavedSetNamesTheShowAndItsLoadBringsBackTheRenderersOpacity) {
  ASSERT_NE(g_set, nullptr);
  ASSERT_NE(g_render, nullptr);
  const wxString path = wxFileName(wxString::FromUTF8(zvr_test::scratch_directory().c_str()), "linked.zvs").GetFullPath();

  g_render->setValue(0.25f);
  ASSERT_TRUE(g_set->save_set(path));
  const wxString title = session_->app().main_frame()->GetTitle();
  EXPECT_NE(title.Find(path), wxNOT_FOUND) << title;
  EXPECT_TRUE(title.EndsWith(" ")) << "saved: no unsaved mark in \"" << title << "\"";

  // Moves the opacity away from the saved 0.25, so that finding 0.25 again can only come from the
  // load.
  g_render->setValue(0.9f);
  ASSERT_TRUE(g_set->load_set(path));
  EXPECT_NEAR(g_render->slider_opacity.getValue(), 0.25f, 1e-4f);
}

TEST_F(ShowLinksProgram, AClipCardKnowsWhetherTheActiveLayerShowsIt) {
  zvr_trackmanager* manager = zvr_trackmanager::instance;
  ASSERT_NE(manager, nullptr);
  session_->app().main_frame()->canvas->SetCurrent(*session_->app().get_glcontext());
  clips_[0] = zvr_test::still_clip(zvr_test::write_still("shown", {200, 40, 40}, 16, 12));
  clips_[1] = zvr_test::still_clip(zvr_test::write_still("kept", {40, 200, 40}, 16, 12));
  ASSERT_TRUE(clips_[0] && clips_[1]);
  // The manager gets a zvr_wptr made from the raw pointer; clips_ stays the owner.
  const zvr_wptr<zvr_layer> layer = manager->place_clip(zvr_wptr<zvr_clip>(clips_[0].get()), -33, -33);
  ASSERT_TRUE(layer);
  zvr_track& track = *layer->track;
  // set_active_layer takes a slot index but place_clip returned the layer, so its slot is found by
  // comparing pointers.
  for (std::size_t slot = 0; slot < track.layers.size(); ++slot)
    if (track.layers[slot].get() == layer.get()) track.set_active_layer(static_cast<int32_t>(slot));

  const auto& on_active_layer = clip_links().on_active_layer;
  ASSERT_TRUE(on_active_layer) << "the show fills the clips' link";
  EXPECT_TRUE(on_active_layer(*clips_[0]));
  // The second clip was never placed, so a link that answers true for whatever clip it is given
  // fails here.
  EXPECT_FALSE(on_active_layer(*clips_[1]));
}

}  // namespace
