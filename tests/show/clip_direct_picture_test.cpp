// A clip with nothing to draw of its own (empty effect slots, a neutral
// finaliser, a medium shown as it is) hands the medium's texture to the
// track's composite: the composite is pixel for pixel the one the clips'
// own passes give, whatever the layers' aspect, blend, tiling and play
// modes, and the moment one input needs a pass the clip draws it.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "gl/shader_cache.h"
#include "core/zvr_clock.h"
#include "effects/effect_manager.h"
#include "layer_fixture.h"
#include "media/cached_pic.h"
#include "media/globalmediacache.h"
#include "media/movie_decoder.h"
#include "media/movie_media.h"
#include "movie_fixtures.h"
#include "show/track.h"
#include "show/track_shader_source.h"
#include "test_environment.h"
#include "texture_picture.h"

namespace zvr_stest {
namespace {

// 16:9 output, 4:3 media: every aspect mode places them differently.
constexpr int k_w = 96, k_h = 54;
constexpr int k_mw = 40, k_mh = 30;

wxArrayString names(std::initializer_list<const char*> list) {
  wxArrayString out;
  for (const char* n : list) out.Add(n);
  return out;
}

// The program's own blend modes, as the show loads them.
const t_layer_mode_table& shipped_layer_modes() {
  static const t_layer_mode_table modes = read_layer_mode_file(
      wxString::FromUTF8(zvr_test::build_resources_directory() + "/layer-wipe-track/layermodes.txt"));
  return modes;
}

int differing_bytes(const t_picture& a, const t_picture& b) {
  if (a.rgba.size() != b.rgba.size()) return -1;
  int n = 0;
  for (std::size_t i = 0; i < a.rgba.size(); ++i) n += a.rgba[i] != b.rgba[i];
  return n;
}

class clip_direct_picture_test : public layer_fixture {
 protected:
  static void SetUpTestSuite() {
    // ffmpeg's test card, asymmetric both ways: a turned or shifted sampling shows.
    const std::string card = "-f lavfi -i testsrc=size=" + std::to_string(k_mw) + "x" + std::to_string(k_mh) +
                             ":rate=25 -frames:v 1";
    ASSERT_TRUE(zvr_mtest::make_movie("card.png", card));
    // Two seconds of the one card: every frame is the same picture, so two
    // drawings in one frame compare whichever frame the decoder holds.
    const std::string still = "-loop 1 -framerate 25 -i '" + zvr_mtest::movie_path("card.png") + "' -t 2";
    ASSERT_TRUE(zvr_mtest::make_movie("card_rgb.mov", still + " -c:v qtrle -pix_fmt rgb24"));
    ASSERT_TRUE(zvr_mtest::make_movie("card_argb.mov", still + " -c:v qtrle -pix_fmt argb"));
    ASSERT_TRUE(zvr_mtest::make_movie("card_yuv.avi", still + " -c:v mpeg4 -q:v 2 -pix_fmt yuv420p"));
  }
  void SetUp() override {
    install_still_picture_kind();
    install_movie_kind();
    layer_fixture::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    // Before the registry compiles anything: a dropped cache takes its programs along.
    drop_shader_cache();
    effects_ = zvr_ctest::make_shipped_effect_manager();
    if (!effects_) GTEST_SKIP() << "no shipped packs (scripts/make-resources.sh)";
    cfg().set_int("/windows/out/", "rendersizeX", k_w);
    cfg().set_int("/windows/out/", "rendersizeY", k_h);
    cfg().set_int("/windows/misc/", "layer_count", 4);
    cfg().set_bool("/audiomanager/clips/", "silent_if_no_layer", true);
    reset_layer_count_cache_for_tests();
    track_links().layer_modes = []() -> const t_layer_mode_table& {
      return shipped_layer_modes();
    };
    glEnableClientState(GL_VERTEX_ARRAY);
    clock_zero_ = zvr_clock::now_ms();
    set_frame_time(10000.0);
  }
  void TearDown() override {
    if (win_) win_->make_current();
    track_.reset();
    own_clips_.clear();
    EXPECT_TRUE(t_decoder::wait_until_all_ended(5000));
    g_effectmanager = nullptr;
    effects_.reset();
    drop_shader_cache();
    layer_fixture::TearDown();
  }

  zvr_cached_media* open(const std::string& file) {
    zvr_cached_media* m = cache_->get_media(wxString::FromUTF8(zvr_mtest::movie_path(file)));
    if (auto* pic = dynamic_cast<zvr_cached_pic*>(m)) pic->wait_for_loader();
    return m;
  }
  zvr_clip& clip_on(zvr_cached_media* medium, int slot) {
    own_clips_.push_back(std::make_unique<zvr_clip>());
    zvr_clip& c = *own_clips_.back();
    c.set_media(medium, true);
    track_->load_clip_into_layer(slot, zvr_wptr<zvr_clip>(&c));
    return c;
  }
  zvr_layer& layer(int slot) { return *track_->layers[static_cast<std::size_t>(slot)]; }

  // Bottom: the still, full. Then the opaque movie and the same still
  // again, each moved, turned and smaller, so tiling and borders show.
  void three_layer_track() {
    track_ = std::make_unique<zvr_track>();
    zvr_cached_media* still = open("card.png");
    zvr_cached_media* movie = open("card_rgb.mov");
    ASSERT_NE(still, nullptr);
    ASSERT_NE(movie, nullptr);
    ASSERT_EQ(movie->get_type(), 6);
    clips_in_order_ = {&clip_on(still, 0), &clip_on(movie, 1), &clip_on(still, 2)};
    layer(1).scale_slider.setValue(0.12f);
    layer(1).rotation_slider.setValue(0.58f);
    layer(1).translation_x_slider.setValue(0.62f);
    layer(1).opacity_slider.setValue(0.7f);
    layer(2).scale_slider.setValue(0.09f);
    layer(2).translation_y_slider.setValue(0.35f);
    ASSERT_TRUE(playing_until([&] {
      for (zvr_clip* c : clips_in_order_)
        if (c->output_texture == 0 || c->output_texture == zvr_globalmediacache::default_texture) return false;
      return true;
    })) << "the movie's decoder delivers";
  }
  // Real-time frames at 25 a second until the condition holds (3 s at most).
  bool playing_until(const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (std::chrono::steady_clock::now() < end) {
      next_frame();
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(40));
    }
    return false;
  }
  void next_frame() {
    zvr_globalmediacache::service_pools();
    set_frame_time(zvr_clock::now_ms() - clock_zero_ + 10000.0);
    frame_counter.store(frame_counter.load() + 1);
    for (zvr_clip* c : clips_in_order_) c->render_frame();
    track_->compile_shader();
  }
  // This frame drawn again from scratch, the shortcut allowed or not.
  t_picture composite(bool allowed) {
    for (zvr_clip* c : clips_in_order_) {
      c->direct_picture_allowed = allowed;
      c->last_render_frame = -33;
      c->render_frame();
    }
    track_->kept_composite.forget();
    track_->compile_shader();
    return read_back(track_->composite_texture);
  }
  std::string states() const {
    std::string out;
    for (const zvr_clip* c : clips_in_order_)
      out += std::to_string(c->direct_picture) + "/" + std::to_string(c->output_texture) + "/" +
             std::to_string(c->speed()) + "/" + std::to_string(c->finalizer_enabled) + " ";
    return out;
  }
  int direct_count() const {
    int n = 0;
    for (const zvr_clip* c : clips_in_order_) n += c->direct_picture;
    return n;
  }

  double clock_zero_ = 0.0;
  std::unique_ptr<zvr_effectmanager> effects_;
  std::unique_ptr<zvr_track> track_;
  std::vector<std::unique_ptr<zvr_clip>> own_clips_;
  std::vector<zvr_clip*> clips_in_order_;
};

TEST_F(clip_direct_picture_test, TheCompositeIsThePassesOwnInEveryAspectBlendTilingAndPlayMode) {
  three_layer_track();
  if (HasFatalFailure()) return;
  const std::size_t blends = shipped_layer_modes().names.size();
  ASSERT_GE(blends, 2u);
  const int aspects = std::min<int>(5, static_cast<int>(zvr_layer::aspect_mode_names.size()));
  ASSERT_GE(aspects, 4) << "Fill, Aspect, 1:1, Pixelwise and a preset";
  int rows = 0;
  for (std::size_t blend = 0; blend < blends; ++blend) {
    layer(1).blend_mode.selected = static_cast<int32_t>(blend);
    layer(2).blend_mode.selected = static_cast<int32_t>((blend + 1) % blends);
    track_->mark_stale();
    for (int aspect = 0; aspect < aspects; ++aspect)
      for (int tiling = 0; tiling < 4; ++tiling) {
        const int play_mode = (aspect * 4 + tiling) % 6;
        SCOPED_TRACE(testing::Message() << "blend " << shipped_layer_modes().names[blend] << ", aspect "
                                        << aspect << ", tiling " << tiling << ", play mode " << play_mode);
        for (int slot = 0; slot < 3; ++slot) {
          layer(slot).aspect_mode.selected = aspect;
          // The two layers of the one still tile differently: one texture, two wrap modes.
          layer(slot).tiling_mode.selected = slot == 2 ? (tiling + 1) % 4 : tiling;
          clips_in_order_[static_cast<std::size_t>(slot)]->mode_slider.setValue(static_cast<float>(play_mode) / 6.0f);
        }
        next_frame();
        const t_picture direct = composite(true);
        ASSERT_EQ(direct_count(), 3) << "every clip hands its medium's texture on";
        const t_picture passes = composite(false);
        ASSERT_EQ(direct_count(), 0);
        ASSERT_EQ(direct.width, k_w);
        EXPECT_EQ(differing_bytes(direct, passes), 0);
        ++rows;
      }
  }
  EXPECT_EQ(rows, static_cast<int>(blends) * aspects * 4);
}

TEST_F(clip_direct_picture_test, OneInputThatNeedsThePassMakesThatClipDrawIt) {
  three_layer_track();
  if (HasFatalFailure()) return;
  zvr_clip& still = *clips_in_order_[0];
  zvr_clip& movie = *clips_in_order_[1];
  const struct {
    const char* what;
    zvr_clip* clip;
    std::function<void()> change;
    bool direct;  // the changed clip still hands its texture on
  } cases[] = {
      {"an effect in the first slot", &still, [&] { still.effect_names = names({"Invert"}); }, false},
      {"an effect in a later slot", &still, [&] {
         still.effect_names.Clear();
         still.effect_names.Add("0-No-Effect");
         still.effect_names.Add("Invert");
       }, false},
      {"only empty slots", &still, [&] {
         still.effect_names.Clear();
         still.effect_names.Add("0-No-Effect");
         still.effect_names.Add("0-No-Effect");
       }, true},
      {"the finaliser at its defaults", &still, [&] { still.set_colour_correction(0, 0.5f); }, true},
      {"the finaliser's red gain", &still, [&] { still.set_colour_correction(0, 0.3f); }, false},
      {"the finaliser's blur", &still, [&] { still.set_colour_correction(3, 0.4f); }, false},
      {"a movie in slow motion", &movie, [&] { movie.speed_slider.setValue(0.55f); }, false},
      {"a still in slow motion", &still, [&] { still.speed_slider.setValue(0.55f); }, true},
      {"a movie whose alpha the display pass drops", &movie, [&] { movie.set_media(open("card_argb.mov"), true); },
       false},
      {"a movie of YUV planes", &movie, [&] { movie.set_media(open("card_yuv.avi"), true); }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Every clip back to what needs no pass.
    for (zvr_clip* k : clips_in_order_) {
      k->direct_picture_allowed = true;
      k->effect_names = names({"0-No-Effect"});
      k->finalizer_enabled = false;
      k->speed_slider.setValue(0.6f);
    }
    // Gains of 1 and no blur, then the finaliser off again.
    const float neutral[4] = {0.5f, 0.5f, 0.5f, 0.0f};
    for (int i = 0; i < 4; ++i) still.set_colour_correction(i, neutral[i]);
    still.finalizer_enabled = false;
    if (movie.media && movie.media != open("card_rgb.mov")) movie.set_media(open("card_rgb.mov"), true);
    ASSERT_TRUE(playing_until([&] { return direct_count() == 3; })) << states();
    c.change();
    ASSERT_TRUE(playing_until([&] {
      return c.clip->output_texture != zvr_globalmediacache::default_texture && c.clip->output_texture != 0;
    }));
    const t_picture direct = composite(true);
    EXPECT_EQ(c.clip->direct_picture, c.direct);
    EXPECT_EQ(direct_count(), c.direct ? 3 : 2) << "the other clips keep theirs";
    EXPECT_EQ(differing_bytes(direct, composite(false)), 0);
  }
}

TEST_F(clip_direct_picture_test, AnUnchangedStillKeepsTheTracksCompositeAndAChangeShowsAtOnce) {
  track_ = std::make_unique<zvr_track>();
  zvr_cached_media* still = open("card.png");
  ASSERT_NE(still, nullptr);
  clips_in_order_ = {&clip_on(still, 0), &clip_on(still, 1)};
  layer(1).scale_slider.setValue(0.1f);
  next_frame();
  ASSERT_EQ(direct_count(), 2);
  const t_picture first = read_back(track_->composite_texture);
  const uint64_t reuses = track_->kept_composite.reuses();
  for (int i = 0; i < 3; ++i) next_frame();
  EXPECT_EQ(track_->kept_composite.reuses(), reuses + 3);
  EXPECT_EQ(read_back(track_->composite_texture), first);
  // An effect on the top clip: drawn anew in that very frame.
  clips_in_order_[1]->effect_names = names({"Invert"});
  next_frame();
  EXPECT_EQ(track_->kept_composite.reuses(), reuses + 3);
  EXPECT_FALSE(read_back(track_->composite_texture) == first);
  EXPECT_EQ(direct_count(), 1);
}

}  // namespace
}  // namespace zvr_stest
