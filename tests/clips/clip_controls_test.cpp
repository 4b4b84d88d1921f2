#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <wx/filename.h>
#include <wx/intl.h>

#include "clip_test_support.h"
#include "clips/clip_links.h"
#include "controls/integer_control.h"
#include "core/float_compare.h"
#include "media/cached_pic.h"
#include "media/globalmediacache.h"
#include "media/media_kinds.h"
#include "test_environment.h"

namespace zvr_ctest {
namespace {

using ClipControlsTest = clip_test;

constexpr uint32_t k_frames = 100;
constexpr float k_ms = 40.0f;

// A clip on a fake 100-frame medium with its key range set without seeking.
struct t_rig {
  fake_medium medium{k_frames, k_ms};
  zvr_clip clip;
  t_rig() { clip.set_media(&medium, true); }
  ~t_rig() { clip.set_media(nullptr, true); }
  void keys(float in, float out) {
    clip.keyin_slider.setValue(in);  // kind 4: moves the key only
    clip.keyout_slider.setValue(out);
  }
  std::size_t seek_count() const { return medium.seeks.size(); }
};

// Keeps the program's clip links as they were.
struct t_links_guard {
  t_clip_links saved = clip_links();
  ~t_links_guard() { clip_links() = saved; }
};

TEST_F(ClipControlsTest, EffectSlotChoiceRebuildsTheChain) {
  // `entry`: the chain entry each slot holds, as its address number finds
  // it (-1 an empty slot): slots keep their numbers with an empty one before.
  const struct {
    std::vector<const char*> shown;
    std::vector<const char*> chain;
    std::vector<int32_t> entry;
  } cases[] = {
      {{"Alpha", "0-No-Effect", "Beta", "0-No-Effect"}, {"Alpha", "Beta"}, {0, -1, 1, -1}},
      {{"0-No-Effect", "Alpha", "0-No-Effect", "0-No-Effect"}, {"0-No-Effect", "Alpha"}, {0, 1, -1, -1}},
      {{"0-No-Effect", "0-No-Effect", "Alpha", "Beta"}, {"0-No-Effect", "Alpha", "Beta"}, {0, -1, 1, 2}},
      {{"Alpha", "Beta", "Gamma", "Delta"}, {"Alpha", "Beta", "Gamma", "Delta"}, {0, 1, 2, 3}},
  };
  for (const auto& c : cases) {
    zvr_clip clip;
    clip.create_settings_panel();
    ASSERT_EQ(clip.effect_choices.size(), 4u);
    for (std::size_t k = 0; k < 4; ++k) clip.effect_choices[k]->shown_text.text = c.shown[k];
    clip.child_changed(12.0f, 0.0f, 0.0f, 1.0f);
    EXPECT_EQ(clip.active_effect_slot, 2);
    ASSERT_EQ(clip.effect_names.size(), c.chain.size()) << c.shown[0];
    for (std::size_t k = 0; k < c.chain.size(); ++k) EXPECT_EQ(clip.effect_names[k], c.chain[k]);
    for (int32_t slot = 0; slot < 4; ++slot)
      EXPECT_EQ(clip.effect_index_of_slot(slot), c.entry[static_cast<std::size_t>(slot)]) << c.shown[0] << " " << slot;
    EXPECT_EQ(clip.effect_index_of_slot(4), -1);
    // A chain the slots do not show (one loaded) lies on them in order.
    clip.effect_names.Clear();
    clip.effect_names.Add("Gone");
    clip.effect_names.Add("Alpha");
    EXPECT_EQ(clip.effect_index_of_slot(1), 1) << c.shown[0];
    EXPECT_EQ(clip.effect_index_of_slot(2), -1) << c.shown[0];
    // A press is no choice.
    clip.child_changed(11.0f, 0.0f, 0.0f, 0.0f);
    EXPECT_EQ(clip.active_effect_slot, 2);
  }
}

TEST_F(ClipControlsTest, EffectBankAddressing) {
  const struct {
    int divisor;
    float value;
    int32_t slot;  // -1: the chain is reset
  } cases[] = {
      {1, 3.0f / 128.0f, 2}, {0, 0.0f, -1}, {1, 0.0f, -1}, {0, 0.5f, 3},
      {2, 0.5f, 0},       // scaled by 1: x = 0.5, and 0.5 - 1 truncates to 0
      {0, 2.0f, 1},       // 1 and above are slot numbers already
      {0, 9.0f, 3},       // beyond the slots: the last one
  };
  for (const auto& c : cases) {
    cfg().set_int("/io", "io_media_divisor", c.divisor);
    zvr_clip clip;
    clip.create_settings_panel();
    clip.effect_names.Add("Alpha");
    clip.active_effect_slot = 1;
    clip.child_changed(44.0f, c.value, 0.0f, 4.0f);
    if (c.slot >= 0) {
      EXPECT_EQ(clip.active_effect_slot, c.slot) << c.divisor << " " << c.value;
      EXPECT_EQ(clip.effect_names.size(), 2u);
    } else {
      EXPECT_EQ(clip.active_effect_slot, 0);
      ASSERT_EQ(clip.effect_names.size(), 1u);
      EXPECT_EQ(clip.effect_names[0], "0-No-Effect");
    }
  }
}

TEST_F(ClipControlsTest, EffectSlotIndexTokens) {
  zvr_clip clip;
  clip.active_effect_slot = 2;
  const struct {
    const char* token;
    int32_t index;
  } cases[] = {{"Active", 2}, {"ACTIVE", 2}, {"active", 2}, {"1", 0}, {"4", 3},
               {"5", -33},    {"0", -33},    {"-1", -33},   {"x", -33}, {"", -33}};
  for (const auto& c : cases) EXPECT_EQ(clip.effect_slot_index(c.token), c.index) << c.token;
  EXPECT_TRUE(clip.settings_panel_built);
  // No effect in that slot, or no registry: no parameter widget.
  EXPECT_FALSE(clip.get_effect_parameter_widget("2", 0));
  EXPECT_FALSE(clip.get_effect_parameter_widget("9", 0));
}

TEST_F(ClipControlsTest, PlayModeByNameAndHold) {
  zvr_clip clip;
  clip.set_play_mode("random");
  EXPECT_FLOAT_EQ(clip.mode_slider.getValue(), 5.0f / 6.0f);
  EXPECT_EQ(clip.mode_slider.label, "Mode:random");
  clip.set_play_mode("Random");  // names are compared exactly
  clip.set_play_mode("pause");
  EXPECT_FLOAT_EQ(clip.mode_slider.getValue(), 5.0f / 6.0f);
  EXPECT_EQ(clip.mode_slider.label, "Mode:random");

  clip.set_play_mode("bounce");
  clip.hold(true);
  EXPECT_FLOAT_EQ(clip.mode_slider.getValue(), 0.0f);
  EXPECT_EQ(clip.mode_slider.label, "Mode:stop");
  clip.hold(false);
  EXPECT_FLOAT_EQ(clip.mode_slider.getValue(), 3.0f / 6.0f);
  EXPECT_EQ(clip.mode_slider.label, "Mode:bounce");
  EXPECT_FALSE(clip.is_oneshot());
  clip.set_play_mode("oneshot");
  EXPECT_TRUE(clip.is_oneshot());
}

TEST_F(ClipControlsTest, PlayPauseRemembersTheMode) {
  t_rig rig;
  zvr_clip& clip = rig.clip;
  clip.mode_slider.setValue(0.2f);  // loop
  clip.play_button.toggle_state = false;  // the button flips before it reports
  clip.child_changed(0.0f, 0.0f, 0.0f, 1.0f);
  EXPECT_FLOAT_EQ(clip.mode_slider.getValue(), 0.0f);
  EXPECT_FLOAT_EQ(clip.paused_mode_value, 0.2f);
  EXPECT_EQ(clip.mode_slider.label, "Mode:stop");
  EXPECT_EQ(clip.speed_spin.target.get(), static_cast<zvr_widget*>(&clip.position_indicator));
  EXPECT_EQ(clip.speed_spin.display_mode, 1);
  EXPECT_FLOAT_EQ(clip.speed_spin.frame_duration, k_ms);

  // Pausing again at "stop" keeps what was remembered; so does the mode's end.
  clip.child_changed(0.0f, 0.0f, 0.0f, 1.0f);
  EXPECT_FLOAT_EQ(clip.paused_mode_value, 0.2f);
  clip.mode_slider.setValue(1.0f);
  clip.child_changed(0.0f, 0.0f, 0.0f, 1.0f);
  EXPECT_FLOAT_EQ(clip.paused_mode_value, 0.2f);

  clip.play_button.toggle_state = true;
  clip.child_changed(0.0f, 0.0f, 0.0f, 1.0f);
  EXPECT_FLOAT_EQ(clip.mode_slider.getValue(), 0.2f);
  EXPECT_EQ(clip.mode_slider.label, "Mode:loop");
}

TEST_F(ClipControlsTest, PositionSliderStaysInTheKeyRange) {
  t_rig rig;
  zvr_clip& clip = rig.clip;
  rig.keys(0.2f, 0.6f);
  const struct {
    float slider;
    double position;
    int32_t frame;
  } cases[] = {{0.1f, 0.2f, 20}, {0.9f, 0.6f, 60}, {0.4f, 0.4f, 40}};
  for (const auto& c : cases) {
    clip.position_slider.setValue(c.slider);  // reports kind 4
    EXPECT_NEAR(clip.position, c.position, 1e-6) << c.slider;
    EXPECT_NEAR(clip.position_indicator.getValue(), c.position, 1e-6);
    ASSERT_FALSE(rig.medium.seeks.empty());
    EXPECT_EQ(rig.medium.seeks.back(), c.frame);
  }
  // Within the tolerance of the position: no seek.
  const std::size_t seeks = rig.seek_count();
  clip.child_changed(5.0f, 0.0f, 0.0f, -1.0f);
  EXPECT_EQ(rig.seek_count(), seeks);
  // A medium that lands beside the asked frame: one seek, and the reached
  // position written back to the slider starts no other.
  rig.medium.reach_offset = 0.01;
  clip.position_slider.setValue(0.5f);
  EXPECT_EQ(rig.seek_count(), seeks + 1);
  EXPECT_NEAR(clip.position, 0.51, 1e-6);
  EXPECT_NEAR(clip.position_slider.getValue(), 0.51, 1e-6);
  clip.position = 0.3;
  clip.seek_to_position();
  EXPECT_EQ(rig.seek_count(), seeks + 2);
  EXPECT_NEAR(clip.position, 0.31, 1e-6);
}

TEST_F(ClipControlsTest, KeyInByIoMovesTheKeyOnlyAndReleaseSeeks) {
  t_rig rig;
  zvr_clip& clip = rig.clip;
  const std::size_t seeks = rig.seek_count();
  clip.keyin_slider.setValue(0.3f);  // as an IO receiver or a route sets it: kind 4
  EXPECT_EQ(rig.seek_count(), seeks);
  EXPECT_DOUBLE_EQ(clip.position, 0.0);
  clip.child_changed(3.0f, 0.3f, 0.0f, 1.0f);
  EXPECT_EQ(rig.seek_count(), seeks + 1);
  EXPECT_EQ(rig.medium.seeks.back(), 30);
  EXPECT_NEAR(clip.position, 0.3, 1e-6);
  // A press attaches the spin control as time code.
  clip.child_changed(3.0f, 0.3f, 0.0f, 0.0f);
  EXPECT_EQ(clip.speed_spin.target.get(), static_cast<zvr_widget*>(&clip.keyin_slider));
  clip.child_changed(2.0f, 0.0f, 0.0f, 0.0f);
  EXPECT_EQ(clip.speed_spin.target.get(), static_cast<zvr_widget*>(&clip.speed_slider));
  EXPECT_EQ(clip.speed_spin.display_mode, 0);
}

TEST_F(ClipControlsTest, SpinEntryOutsideTheKeyRangeWidensIt) {
  t_rig rig;
  zvr_clip& clip = rig.clip;
  rig.keys(0.2f, 0.6f);
  clip.child_changed(5.0f, 0.0f, 0.0f, 0.0f);  // the spin control on the position
  clip.position_indicator.setValue(0.9f);       // as typed
  clip.child_changed(38.0f, 0.0f, 0.0f, 20.0f);
  EXPECT_FLOAT_EQ(clip.keyout_slider.getValue(), 0.9f);
  EXPECT_FLOAT_EQ(clip.keyin_slider.getValue(), 0.2f);
  // Cued 2 s (half the 4 s medium) before the end.
  EXPECT_NEAR(clip.position, 0.4, 1e-6);
  EXPECT_NEAR(rig.medium.seeks.back(), 40, 1);  // 0.9 - 0.5 in single precision

  clip.position_indicator.setValue(0.1f);
  clip.child_changed(38.0f, 0.0f, 0.0f, 20.0f);
  EXPECT_FLOAT_EQ(clip.keyin_slider.getValue(), 0.1f);
  EXPECT_FLOAT_EQ(clip.keyout_slider.getValue(), 0.9f);
  EXPECT_NEAR(clip.position, 0.1, 1e-6);
  EXPECT_EQ(rig.medium.seeks.back(), 10);
}

TEST_F(ClipControlsTest, DeleteOnlyWhileNoLayerShowsTheClip) {
  t_links_guard guard;
  std::vector<const zvr_clip*> removed;
  clip_links().remove_clip = [&removed](const zvr_wptr<zvr_clip>& c) { removed.push_back(c.get()); };
  zvr_clip clip;
  clip.layers.insert(zvr_wptr<zvr_layer>());  // one layer shows it
  clip.child_changed(32.0f, 0.0f, 0.0f, 1.0f);
  EXPECT_TRUE(removed.empty());
  clip.layers.clear();
  clip.child_changed(32.0f, 0.0f, 0.0f, 0.0f);  // a press is no delete
  EXPECT_TRUE(removed.empty());
  clip.child_changed(32.0f, 0.0f, 0.0f, 1.0f);
  ASSERT_EQ(removed.size(), 1u);
  EXPECT_EQ(removed[0], &clip);
}

TEST_F(ClipControlsTest, PutOnLayerAsksTheTrackManager) {
  t_links_guard guard;
  int placed = 0, faded = 0;
  clip_links().place_clip = [&placed](zvr_clip&, int32_t track, int32_t layer) {
    EXPECT_EQ(track, -33);
    EXPECT_EQ(layer, -33);
    ++placed;
    return zvr_wptr<zvr_layer>();  // no free layer
  };
  clip_links().start_fade_in = [&faded](const zvr_wptr<zvr_layer>&, int32_t) { ++faded; };
  zvr_clip clip;
  clip.child_changed(34.0f, 0.0f, 0.0f, 1.0f);
  EXPECT_EQ(placed, 1);
  EXPECT_EQ(faded, 0);
}

TEST_F(ClipControlsTest, CopySettingsTakesTheSpeedAOneShotRanWith) {
  const struct {
    const char* what;
    float other_mode, other_speed;
    double other_last_speed;
    float speed, mode;  // this clip's sliders after the copy
  } cases[] = {
      {"stopped oneshot", 2.0f / 6.0f, 0.5f, 2.0, 0.7f, 2.0f / 6.0f},
      {"running loop", 1.0f / 6.0f, 0.8f, 3.0, 0.8f, 1.0f / 6.0f},
      {"stop keeps own", 0.0f, 0.9f, 4.0, 0.6f, 0.2f},
  };
  for (const auto& c : cases) {
    fake_medium medium(k_frames, k_ms);
    zvr_clip other;
    other.set_media(&medium, true);
    other.keyin_slider.setValue(0.1f);
    other.keyout_slider.setValue(0.8f);
    other.mode_slider.setValue(c.other_mode);
    other.speed_slider.setValue(c.other_speed);
    other.last_speed = c.other_last_speed;
    other.position = 0.5;
    other.audio_channel = 3;
    other.audio_fade = 1.5;
    other.cascading_fade_toggle.setValue(0.7f);
    other.effect_names.Add("Alpha");

    zvr_clip clip;
    clip.copy_settings_from(other);
    EXPECT_EQ(clip.media, &medium) << c.what;
    EXPECT_NEAR(clip.speed_slider.getValue(), c.speed, 1e-6) << c.what;
    EXPECT_NEAR(clip.mode_slider.getValue(), c.mode, 1e-6) << c.what;
    EXPECT_FLOAT_EQ(clip.keyin_slider.getValue(), 0.1f);
    EXPECT_FLOAT_EQ(clip.keyout_slider.getValue(), 0.8f);
    // The copy starts at the key-in point.
    EXPECT_NEAR(clip.position, 0.1, 1e-6);
    EXPECT_EQ(clip.audio_channel, 3);
    EXPECT_DOUBLE_EQ(clip.audio_fade, 1.5);
    EXPECT_FLOAT_EQ(clip.cascading_fade_toggle.getValue(), 1.0f);
    ASSERT_EQ(clip.effect_names.size(), 2u);
    EXPECT_EQ(clip.effect_names[1], "Alpha");
    clip.set_media(nullptr, true);
    other.set_media(nullptr, true);
  }
}

TEST_F(ClipControlsTest, AudioChannelFromTheIndexControl) {
  zvr_clip clip;
  clip.create_settings_panel();
  clip.index_channel_control->value = 3;
  clip.child_changed(36.0f, 0.0f, 0.0f, 19.0f);
  EXPECT_EQ(clip.audio_channel, 2);
  EXPECT_EQ(clip.get_channel(), 2);  // handed to the decoder threads
  clip.child_changed(36.0f, 0.0f, 0.0f, 18.0f);  // dragging is no change yet
  EXPECT_EQ(clip.audio_channel, 2);
}

// Real still pictures through the media cache.
class ClipReloadTest : public clip_test {
 protected:
  void SetUp() override {
    install_still_picture_kind();
    clip_test::SetUp();
  }
  zvr_cached_media* open_picture() {
    // Under its full path, the name the media map keeps it by.
    path_ = wxFileName(wxString::FromUTF8(zvr_test::scratch_directory()), "reload.png").GetFullPath().ToStdString();
    const std::string command = "convert -size 4x4 'xc:rgb(200,100,50)' -alpha off 'PNG24:" + path_ + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    auto* pic = dynamic_cast<zvr_cached_pic*>(cache_->get_media(wxString::FromUTF8(path_)));
    if (pic) pic->wait_for_loader();
    return pic;
  }
  std::string path_;
};

TEST_F(ClipReloadTest, ReloadMovesEveryClipToTheFreshMedium) {
  zvr_cached_media* medium = open_picture();
  ASSERT_NE(medium, nullptr);
  const wxString key = medium->filename.GetFullPath();
  {
    std::lock_guard<std::recursive_mutex> lock(zvr_globalmediacache::media_map_mutex());
    ASSERT_EQ(zvr_globalmediacache::media_map().count(key), 1u) << "the medium stands under its full path";
  }
  auto a = std::make_unique<zvr_clip>();
  auto b = std::make_unique<zvr_clip>();
  a->set_media(medium, true);
  b->set_media(medium, true);
  a->child_changed(33.0f, 0.0f, 0.0f, 1.0f);

  zvr_cached_media* fresh = nullptr;
  {
    std::lock_guard<std::recursive_mutex> lock(zvr_globalmediacache::media_map_mutex());
    fresh = zvr_globalmediacache::media_map()[key];
  }
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(a->media, fresh);
  EXPECT_EQ(b->media, fresh);
  // Both are users of the live medium, so a later reload moves them again.
  EXPECT_EQ(fresh->user_clips.size(), 2u);
  EXPECT_EQ(fresh->user_clips.count(a.get()), 1u);
  EXPECT_EQ(fresh->user_clips.count(b.get()), 1u);
  EXPECT_EQ(fresh->registered_clip_count(), 2u);
  EXPECT_EQ(fresh->get_type(), media_kind::still_picture);
  if (auto* pic = dynamic_cast<zvr_cached_pic*>(fresh)) pic->wait_for_loader();

  // From the other clip, and again: every clip ends on the map's medium.
  b->child_changed(33.0f, 0.0f, 0.0f, 1.0f);
  {
    std::lock_guard<std::recursive_mutex> lock(zvr_globalmediacache::media_map_mutex());
    fresh = zvr_globalmediacache::media_map()[key];
  }
  EXPECT_EQ(a->media, fresh);
  EXPECT_EQ(b->media, fresh);
  if (auto* pic = dynamic_cast<zvr_cached_pic*>(fresh)) pic->wait_for_loader();
  EXPECT_EQ(fresh->width, 4u);
  // The clips let go of the medium as they go.
  a.reset();
  EXPECT_EQ(fresh->user_clips.size(), 1u);
  b.reset();
  EXPECT_TRUE(fresh->user_clips.empty());
}

TEST_F(ClipControlsTest, ReloadKeepsAMediumThatIsNotInTheMap) {
  t_rig rig;
  rig.medium.filename = wxFileName("/nowhere/unknown.png");
  rig.clip.child_changed(33.0f, 0.0f, 0.0f, 1.0f);
  EXPECT_EQ(rig.clip.media, &rig.medium);
  EXPECT_EQ(rig.medium.user_clips.size(), 1u);
}

}  // namespace
}  // namespace zvr_ctest
