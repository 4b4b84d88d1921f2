// The set in the running program: an OSC peer loads a patch by its number
// after the set's quiet time, and a real drag from the layer panel onto the
// set makes a patch under the name the operator types.
#include <gtest/gtest.h>

#include <sys/types.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <wx/filename.h>
#include <wx/intl.h>

#include <GL/glew.h>

#include "../net/udp_listener.h"
#include "app/gl_canvas.h"
#include "app/main_frame.h"
#include "app/zvr_app.h"
#include "app_session.h"
#include "clips/clip.h"
#include "log_capture.h"
#include "media/globalmediacache.h"
#include "preload/preload_bank.h"
#include "core/process_state.h"
#include "core/zvr_clock.h"
#include "output_pictures.h"
#include "real_main_window.h"
#include "show/layer.h"
#include "show/layer_manager.h"
#include "show/patch.h"
#include "show/set.h"
#include "show/snapshot_name_prompt.h"
#include "show/track.h"
#include "show/track_manager.h"
#include "test_environment.h"
#include "widgets/replace_patch_dialog.h"
#include "widgets/widget_registry.h"
#include "ui/editor.h"

namespace {

using zvr_test::pump_until;

bool have(const char* tool) { return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0; }

bool track_has_layer(const zvr_track& t) {
  for (const zvr_wptr<zvr_layer>& l : t.layers)
    if (l) return true;
  return false;
}

void empty_tracks() {
  if (!zvr_trackmanager::instance) return;
  for (const zvr_wptr<zvr_track>& t : zvr_trackmanager::instance->tracks) {
    t->remove_all_layers();
    t->delete_removed_layers(true);
  }
}

class SetOscProgram : public zvr_test::app_session_test {
 protected:
  void SetUp() override {
    app_session_test::SetUp();
    if (!zvr_test::have_display()) GTEST_SKIP() << "no X display";
    if (!have("oscsend")) GTEST_SKIP() << "liblo-tools missing";
    zvr_patch_name_answers::clear();
    zvr_replacepatch_answers::clear();
    // A receive port the system has free just now (test processes run side
    // by side); everything stays on loopback.
    {
      const zvr_test::udp_listener free_port;
      receive_port_ = free_port.port();
    }
    ASSERT_GT(receive_port_, 0);
    zvr_test::write_settings({{"/osc/", "receive", "1"},
                              {"/osc/receiving/", "port", std::to_string(receive_port_)},
                              {"/osc/sending/", "address", "127.0.0.1"},
                              {"/osc/sending/", "port", "9"},
                              {"/osc/broadcast/", "address", "127.0.0.1"},
                              {"/windows/out/", "use_different_rendersize", "1"},
                              {"/windows/out/", "rendersizeX", "32"},
                              {"/windows/out/", "rendersizeY", "24"}});
    zvr_clock::set_ms(30000.0);
    session_ = std::make_unique<zvr_test::app_session>();
    ASSERT_TRUE(session_->start());
    ASSERT_TRUE(pump_until([] { return canvas_width > 0; }));
  }
  void TearDown() override {
    if (session_) empty_tracks();
    clip_.reset();
    session_.reset();
    zvr_clock::release();
    zvr_patch_name_answers::clear();
    app_session_test::TearDown();
  }
  bool frame(double ms = 40.0) {
    const int32_t before = frame_counter;
    zvr_clock::step_ms(ms);
    return pump_until([&] { return frame_counter > before; });
  }
  bool frames_until(const std::function<bool()>& pred) {
    for (int i = 0; i < 100; ++i) {
      if (pred()) return true;
      if (!frame()) return false;
      zvr_test::pump_events(5);
    }
    return pred();
  }
  bool send(const std::string& arguments) const {
    return std::system(("oscsend 127.0.0.1 " + std::to_string(receive_port_) + " " + arguments).c_str()) == 0;
  }

  int receive_port_ = 0;
  std::unique_ptr<zvr_test::app_session> session_;
  std::unique_ptr<zvr_clip> clip_;
};

TEST_F(SetOscProgram, OscsendSetTwoLoadsTheSecondPatchIntoTheActiveTrackAfterTheQuietTime) {
  ASSERT_NE(g_set, nullptr);
  zvr_trackmanager* manager = zvr_trackmanager::instance;
  ASSERT_NE(manager, nullptr);
  zvrGLCanvas* canvas = session_->app().main_frame()->canvas;
  canvas->SetCurrent(*session_->app().get_glcontext());

  // Patch 0 records nothing, patch 1 a still in track 0.
  zvr_patch_name_answers::queue("Empty");
  g_set->create_patch_snapshot(0);
  clip_ = zvr_test::still_clip(zvr_test::write_still("set_osc", {200, 40, 40}, 16, 12));
  ASSERT_NE(clip_, nullptr);
  ASSERT_TRUE(manager->place_clip(zvr_wptr<zvr_clip>(clip_.get()), 0, 0));
  ASSERT_EQ(manager->active_track, 0);
  zvr_patch_name_answers::queue("Still");
  g_set->create_patch_snapshot(1);
  ASSERT_EQ(g_set->patch_count(), 2);
  empty_tracks();
  ASSERT_FALSE(track_has_layer(*manager->tracks[0]));

  ASSERT_TRUE(send("/zvr/set i 2"));
  // The message is taken in a frame; the load waits more than 100 ms after it.
  ASSERT_TRUE(frames_until([] { return g_set->pending; }));
  const int32_t arrived = g_set->pending_time;
  EXPECT_FLOAT_EQ(g_set->pending_value, 1.0f);
  while (frame_time_ms - arrived <= 100) {
    EXPECT_FALSE(track_has_layer(*manager->tracks[0])) << "at " << frame_time_ms - arrived << " ms";
    ASSERT_TRUE(frame());
  }
  ASSERT_TRUE(frames_until([&] { return track_has_layer(*manager->tracks[0]); }));
  EXPECT_EQ(g_set->active_patch, g_set->patches[1]);
  EXPECT_FALSE(track_has_layer(*manager->tracks[1]));
}

// The patch's preview is the track's picture, whatever its fader: a track
// faded out for the moment still shows what the patch recalls.
TEST_F(SetOscProgram, APatchOfATrackAtFaderZeroPreviewsItsPicture) {
  zvr_trackmanager* manager = zvr_trackmanager::instance;
  ASSERT_NE(manager, nullptr);
  zvrGLCanvas* canvas = session_->app().main_frame()->canvas;
  canvas->SetCurrent(*session_->app().get_glcontext());
  clip_ = zvr_test::still_clip(zvr_test::write_still("set_fader_zero", {200, 40, 40}, 16, 12));
  ASSERT_NE(clip_, nullptr);
  ASSERT_TRUE(manager->place_clip(zvr_wptr<zvr_clip>(clip_.get()), 0, 0));
  ASSERT_TRUE(send("/zvr/track/1/Fader f 0"));
  ASSERT_TRUE(frames_until([&] { return manager->tracks[0]->fader.getValue() == 0.0f; }));
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(frame());

  zvr_patch_name_answers::queue("Faded");
  canvas->SetCurrent(*session_->app().get_glcontext());
  g_set->create_patch_snapshot(1);
  ASSERT_EQ(g_set->patch_count(), 1);
  const zvr_patch& patch = *g_set->patches[0];
  ASSERT_NE(patch.preview_texture, 0u);
  const std::vector<uint8_t> px = zvr_test::read_texture_rgba(patch.preview_texture, 256, 256);
  ASSERT_EQ(px.size(), 256u * 256u * 4u);
  const std::size_t centre = (128u * 256u + 128u) * 4u;
  EXPECT_GT(px[centre], 150) << "red " << int(px[centre]) << " green " << int(px[centre + 1]) << " blue "
                             << int(px[centre + 2]);
  EXPECT_LT(px[centre + 1], 90);
}

class RealMainWindowSet : public zvr_test::real_main_window_test {
 protected:
  void SetUp() override {
    zvr_patch_name_answers::clear();
    zvr_replacepatch_answers::clear();
    // Right of and below the windows of the other tests.
    open_main_window({960, 360, 900, 600}, {});
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_TRUE(frame());
    ASSERT_TRUE(frame());
    ASSERT_NE(g_set, nullptr);
    ASSERT_NE(g_layermanager, nullptr);
  }
  void TearDown() override {
    zvr_patch_name_answers::clear();
    real_main_window_test::TearDown();
  }
};

TEST_F(RealMainWindowSet, ARealDragFromTheLayerPanelOntoTheSetAddsAPatchWithTheTypedName) {
  // The editor shows its Set page.
  editor_instance->switch_tab(zvr_editor::set_page);
  ASSERT_TRUE(frame());
  ASSERT_GT(g_set->screen_rect.x2, g_set->screen_rect.x1) << "the set has its place on the canvas";
  zvr_patch_name_answers::queue("Opening look");
  // From the panel's free upper area (no child there) onto the set's empty grid.
  ASSERT_TRUE(move_to(screen_point_of(*g_layermanager, 0.3f, 0.95f)));
  ASSERT_TRUE(real({"mousedown", "1"}, [] { return g_widgetregistry->active_widget.get() == g_layermanager; }));
  ASSERT_TRUE(frame());
  ASSERT_TRUE(move_to(screen_point_of(*g_set, 0.5f, 0.7f)));
  ASSERT_TRUE(frame());
  ASSERT_TRUE(real({"mouseup", "1"}, [] { return g_set->patch_count() == 1; }));
  EXPECT_EQ(g_set->patches[0]->title_text(), "Opening look");
  EXPECT_EQ(g_set->last_name, "Opening look");
  EXPECT_EQ(zvr_patch_name_answers::pending(), 0u);
  // One Track element: a plain drag records the active track.
  const TiXmlElement* t = g_set->patches[0]->patch_element().FirstChildElement("Track");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->NextSiblingElement("Track"), nullptr);
  // Drawn in the grid from the next frame on.
  ASSERT_TRUE(frame());
  EXPECT_GT(g_set->patches[0]->screen_rect.x2, g_set->patches[0]->screen_rect.x1);
}


// The preview of a patch, RGBA; the GL context is current.
std::vector<unsigned char> preview_texels(const zvr_patch& patch) {
  std::vector<unsigned char> texels(static_cast<std::size_t>(zvr_patch::preview_size) * zvr_patch::preview_size * 4);
  glBindTexture(GL_TEXTURE_2D, patch.preview_texture);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
  glBindTexture(GL_TEXTURE_2D, 0);
  return texels;
}

bool all_zero(const std::vector<unsigned char>& bytes) {
  for (const unsigned char b : bytes)
    if (b != 0) return false;
  return true;
}

// A patch made with Alt held records no track: dragged from the layer panel
// onto the set with the real pointer and keys, it shows an empty preview of
// its own (not the picture of the patch made before it), and a show holding
// it saves and loads back without a box.
TEST_F(RealMainWindowSet, APatchMadeWithAltHeldIsEmptyAndItsShowLoadsBack) {
  editor_instance->switch_tab(zvr_editor::set_page);
  ASSERT_TRUE(frame());
  canvas_->SetCurrent(*session_->app().get_glcontext());
  // The patch before: the first track shows a blue still.
  std::unique_ptr<zvr_clip> still = zvr_test::still_clip(zvr_test::write_still("alt_patch", {30, 90, 200}, 16, 12));
  ASSERT_NE(still, nullptr);
  ASSERT_TRUE(zvr_trackmanager::instance->place_clip(zvr_wptr<zvr_clip>(still.get()), 0, 0));
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(frame());
  zvr_patch_name_answers::queue("Blue");
  canvas_->SetCurrent(*session_->app().get_glcontext());
  g_set->create_patch_snapshot(1);
  ASSERT_EQ(g_set->patch_count(), 1u);
  const std::vector<unsigned char> blue = preview_texels(*g_set->patches[0]);
  ASSERT_FALSE(all_zero(blue)) << "the patch before has a picture";
  g_set->active_patch = zvr_wptr<zvr_patch>();  // no question of replacing it
  ASSERT_TRUE(frame());

  zvr_patch_name_answers::queue("Empty");
  ASSERT_TRUE(keys({{"Alt_L", true}}, [] { return true; }));
  ASSERT_TRUE(frame());
  ASSERT_TRUE(move_to(screen_point_of(*g_layermanager, 0.3f, 0.95f)));
  ASSERT_TRUE(real({"mousedown", "1"}, [] { return g_widgetregistry->active_widget.get() == g_layermanager; }));
  ASSERT_TRUE(frame());
  ASSERT_TRUE(move_to(screen_point_of(*g_set, 0.5f, 0.7f)));
  ASSERT_TRUE(frame());
  const bool made = real({"mouseup", "1"}, [] { return g_set->patch_count() == 2; });
  ASSERT_TRUE(keys({{"Alt_L", false}}, [] { return true; }));
  ASSERT_TRUE(made) << "no patch was made";
  zvr_patch& empty = *g_set->patches[1];
  EXPECT_EQ(empty.title_text(), "Empty");
  EXPECT_EQ(empty.patch_element().FirstChildElement("Track"), nullptr) << "Alt records no track";
  canvas_->SetCurrent(*session_->app().get_glcontext());
  EXPECT_TRUE(all_zero(preview_texels(empty))) << "the patch shows a picture it does not hold";
  EXPECT_EQ(preview_texels(*g_set->patches[0]), blue);

  const std::string folder = zvr_test::scratch_directory() + "/alt_patch";
  ASSERT_TRUE(wxFileName::Mkdir(wxString::FromUTF8(folder.c_str()), 0700, wxPATH_MKDIR_FULL));
  const wxFileName show(wxString::FromUTF8((folder + "/empty_patch.zvr").c_str()));
  ASSERT_TRUE(editor_instance->save_file(show));
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    zvr_test::log_capture log;
    ASSERT_TRUE(editor_instance->load_file(show));
    ASSERT_TRUE(frame());
    EXPECT_FALSE(log.contains("LS001")) << "a box stopped the load";
    for (const auto& r : log.records()) EXPECT_NE(r.level, wxLOG_Error) << r.text;
    ASSERT_EQ(g_set->patch_count(), 2u);
    EXPECT_EQ(g_set->patches[1]->title_text(), "Empty");
    canvas_->SetCurrent(*session_->app().get_glcontext());
    EXPECT_TRUE(all_zero(preview_texels(*g_set->patches[1])));
    EXPECT_FALSE(all_zero(preview_texels(*g_set->patches[0])));
  }
  empty_tracks();
}

}  // namespace
