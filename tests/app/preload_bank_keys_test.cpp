// The running program's preload bank driven by real keys: a key mapped to a
// place's Trigger puts the place's picture on a layer of the active track,
// seen in the output window, and its release takes it off again; a key on
// Flipflop launches on one press and stops on the next, the button showing
// its square meanwhile.
#include <gtest/gtest.h>

#include <tinyxml.h>

#include <memory>
#include <string>

#include "app/gl_canvas.h"
#include "app/output_window.h"
#include "app/zvr_app.h"
#include "preload/preload_bank.h"
#include "io/io_keyboard.h"
#include "io/io_mapline.h"
#include "media/cached_pic.h"
#include "media/globalmediacache.h"
#include "output_pictures.h"
#include "real_main_window.h"
#include "show/layer.h"
#include "show/track.h"
#include "show/track_manager.h"
#include "test_environment.h"

namespace {

using zvr_test::pump_until;
using zvr_test::t_rgb;

constexpr t_rgb k_red{210, 30, 30};
constexpr t_rgb k_black{0, 0, 0};

class RealPreloadKeys : public zvr_test::real_main_window_test {
 protected:
  void SetUp() override {
    open_main_window({1000, 400, 900, 600}, {{"/windows/out/", "use_different_rendersize", "1"},
                                             {"/windows/out/", "rendersizeX", "320"},
                                             {"/windows/out/", "rendersizeY", "180"},
                                             {"/windows/out/", "posX", "50"},
                                             {"/windows/out/", "posY", "50"},
                                             {"/windows/out/", "sizeX", "320"},
                                             {"/windows/out/", "sizeY", "180"},
                                             {"/windows/misc/", "layer_default_fadein", "0"}});
    if (IsSkipped() || HasFatalFailure()) return;
    output_ = session_->app().output_frame();
    ASSERT_NE(output_, nullptr);
    ASSERT_TRUE(pump_until([this] { return output_->canvas && output_->canvas->GetClientSize() == wxSize(320, 180); }));
    ASSERT_TRUE(frame());
    bank_ = zvr_preloadbank::instance;
    ASSERT_NE(bank_, nullptr) << "built by the start-up";
    ASSERT_NE(g_iokeyboard, nullptr);

    // A picture of the output's size in place 1, imported as a drop would.
    canvas_->SetCurrent(*session_->app().get_glcontext());
    const wxString file = zvr_test::write_still("preload_red", k_red, 320, 180);
    ASSERT_FALSE(file.empty());
    if (auto* pic = dynamic_cast<zvr_cached_pic*>(g_globalmediacache->get_media(file))) pic->wait_for_loader();
    bank_->import_multiple_clips({file}, 0);
    ASSERT_TRUE(frame());
    clip_ = bank_->get_clip(0).get();
    ASSERT_NE(clip_, nullptr);
    ASSERT_NE(clip_->media, nullptr) << "opened on the frame after the import";
  }

  // The keyboard's map: the key (no modifiers) presses the button of place 1.
  void map_key(char key, const char* button) {
    TiXmlElement map("iomap");
    t_eventmap line;
    line.keyA = 0;
    line.keyB = key;
    line.receiver = wxString("/zvr/preload/1/") + button;
    line.type = io_action_pass;
    write_mapline(line, map);
    g_iokeyboard->load_maplines(map);
  }
  bool capture(wxImage& picture) {
    std::string why;
    const bool ok = zvr_test::capture_window(output_->canvas->GetXWindow(), picture, why);
    EXPECT_TRUE(ok) << why;
    return ok && picture.GetWidth() == 320 && picture.GetHeight() == 180;
  }
  // Frames until the output's centre shows the colour.
  bool output_shows(const t_rgb& expected) {
    wxImage picture;
    for (int i = 0; i < 40; ++i) {
      if (!frame() || !capture(picture)) return false;
      if (zvr_test::near(zvr_test::pixel(picture, 160, 90), expected, 6)) return true;
      zvr_test::pump_events(20);
    }
    const t_rgb seen = zvr_test::pixel(picture, 160, 90);
    ADD_FAILURE() << "centre " << seen[0] << "," << seen[1] << "," << seen[2];
    return false;
  }
  bool on_active_track(const zvr_layer* layer) const {
    const zvr_trackmanager* m = zvr_trackmanager::instance;
    const zvr_track& active = *m->tracks.at(static_cast<std::size_t>(m->active_track));
    for (const auto& l : active.layers)
      if (l.get() == layer) return true;
    return false;
  }
  // The key as the X server makes it, delivered once the keyboard device queued it.
  bool key(const char* name, bool down) {
    return keys({{name, down}}, [name] { return g_iokeyboard->queued_count(0, name[0]) > 0; });
  }
  // Frames until the launch state is as asked.
  bool frames_until_launched(bool launched) {
    for (int i = 0; i < 20; ++i) {
      if (!frame()) return false;
      if (static_cast<bool>(clip_->launched_layer) == launched) return true;
    }
    return false;
  }

  zvrSlaveframe* output_ = nullptr;
  zvr_preloadbank* bank_ = nullptr;
  zvr_preloadclip* clip_ = nullptr;
};

TEST_F(RealPreloadKeys, TriggerKeyLaunchesWhileHeldAndItsReleaseTakesTheClipOff) {
  map_key('p', "Trigger");
  ASSERT_TRUE(output_shows(k_black));

  ASSERT_TRUE(key("p", true));
  ASSERT_TRUE(frames_until_launched(true));
  zvr_layer* layer = clip_->launched_layer.get();
  EXPECT_TRUE(on_active_track(layer));
  ASSERT_TRUE(output_shows(k_red));

  ASSERT_TRUE(key("p", false));
  ASSERT_TRUE(frames_until_launched(false));
  EXPECT_FALSE(on_active_track(layer));
  EXPECT_TRUE(output_shows(k_black));
}

TEST_F(RealPreloadKeys, FlipflopKeyLaunchesOnOnePressAndStopsOnTheNextShowingItsSquareMeanwhile) {
  map_key('f', "Flipflop");
  ASSERT_TRUE(key("f", true));
  ASSERT_TRUE(frame());
  EXPECT_FALSE(clip_->launched_layer) << "the press alone launches nothing";
  ASSERT_TRUE(key("f", false));
  ASSERT_TRUE(frames_until_launched(true));
  ASSERT_TRUE(output_shows(k_red));
  EXPECT_TRUE(clip_->flipflop_button.toggle_state) << "the square while launched";

  // Held or not, it stays until the next press and release.
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(frame());
  EXPECT_TRUE(clip_->launched_layer);

  ASSERT_TRUE(key("f", true));
  ASSERT_TRUE(frame());
  ASSERT_TRUE(key("f", false));
  ASSERT_TRUE(frames_until_launched(false));
  EXPECT_TRUE(output_shows(k_black));
  EXPECT_FALSE(clip_->flipflop_button.toggle_state) << "the triangle again";
}

}  // namespace
