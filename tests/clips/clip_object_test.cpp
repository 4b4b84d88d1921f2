/*
 * Checks a clip as an object, without a real movie: its starting values, what attaching a medium
 * does to it, and how speed, seeking, times, conditions and decoder queries behave. A fake medium
 * stands in for the file and records attaches, seeks and speeds, so the tests can compare what the
 * clip asked for with what it kept. Its limit_speed and reach_position let it answer with
 * something other than the request. Wherever both are locals the medium is declared before the
 * clip and therefore outlives it. Values meant for the decoder are published by the clip before
 * the tests read them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "clip_test_support.h"
#include "clips/clip_links.h"
#include "core/process_state.h"

namespace zvr_ctest {
namespace {

using ClipObjectTest = clip_test;

TEST_F(ClipObjectTest, NewClipHasTheResetControlsAndNoMedium) {
  zvr_clip clip;
  EXPECT_EQ(clip.get_type_id(), 58);
  EXPECT_FLOAT_EQ(clip.box.x1, -5.0f);
  EXPECT_FLOAT_EQ(clip.box.x2, 5.0f);
  EXPECT_FLOAT_EQ(clip.box.y1, -5.0f);
  EXPECT_FLOAT_EQ(clip.box.y2, 5.0f);
  EXPECT_FLOAT_EQ(clip.keyin_slider.getValue(), 0.0f);
  EXPECT_FLOAT_EQ(clip.keyout_slider.getValue(), 1.0f);
  EXPECT_DOUBLE_EQ(clip.position, 0.0);
  EXPECT_FLOAT_EQ(clip.speed_slider.getValue(), 0.6f);
  // The slider maps to a speed as value x 10 - 5, so 0.6 is normal speed, 0.5 is standstill and
  // smaller values are negative.
  EXPECT_FLOAT_EQ(clip.speed(), 1.0f);
  EXPECT_DOUBLE_EQ(clip.last_speed, 1.0);
  EXPECT_FLOAT_EQ(clip.mode_slider.getValue(), 0.2f);
  EXPECT_EQ(clip.mode_slider.label, "Mode:loop");
  ASSERT_EQ(clip.effect_names.size(), 1u);
  EXPECT_EQ(clip.effect_names[0], "0-No-Effect");
  EXPECT_DOUBLE_EQ(clip.audio_fade, 1.0);
  EXPECT_EQ(clip.audio_channel, 0);
  EXPECT_EQ(clip.last_render_frame, -33);
  EXPECT_EQ(clip.media, nullptr);
  EXPECT_FALSE(clip.settings_panel_built);
  EXPECT_TRUE(clip.effect_choices.empty());
  EXPECT_TRUE(clip.play_button.toggle_state);
  EXPECT_FLOAT_EQ(clip.cascading_fade_toggle.getValue(), 1.0f) << "use_cascading_fade defaults on";
  EXPECT_EQ(clip.label, "Clip: '+' creates a Layer");
  // Labelled children in their order, after the pivot's two receivers.
  const char* const labels[] = {"KeyIn", "KeyOut", "Position", "Speed", "Mode", "Reset", "Red",
                                "Green", "Blue", "Blur", "Effectbank", "Folder", "File"};
  for (const char* l : labels) EXPECT_TRUE(clip.find_child(l)) << l;
  ASSERT_EQ(zvr_clip::play_mode_names().size(), 7u);
  EXPECT_EQ(zvr_clip::play_mode_names()[6], "stop");
  // The factor 0.99 keeps the top of the slider inside the list: 7 x 1.0 would give index 7, one
  // past the last entry, while 6.93 truncates to 6.
  EXPECT_EQ(zvr_clip::mode_name_of(1.0f), "stop") << "trunc(7 x 0.99) is the seventh entry";
}

TEST_F(ClipObjectTest, MediumSetsRangesRewindsAndRegisters) {
  const struct {
    uint32_t frames;
    double low, high;
  } cases[] = {{100, 0.0, 99.0}, {1, 0.0, 0.0}, {0, -1.0, 0.0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.frames);
    fake_medium m(c.frames, 40.0f);
    zvr_clip clip;
    // Set before the medium is attached, so that a rewind to the key-in can be told from a
    // position left at 0.
    clip.keyin_slider.setValue(0.25f);
    clip.set_media(&m, true);
    EXPECT_EQ(m.attached, 1);
    EXPECT_EQ(m.user_clips.count(&clip), 1u);
    EXPECT_DOUBLE_EQ(clip.keyin_slider.value_low, c.low);
    EXPECT_DOUBLE_EQ(clip.keyin_slider.value_high, c.high);
    EXPECT_DOUBLE_EQ(clip.position_indicator.value_high, c.high);
    EXPECT_DOUBLE_EQ(clip.position, 0.25) << "rewound to the key-in";
    ASSERT_FALSE(m.seeks.empty());
    // The seek is in whole frames, truncated: 100 frames give 25, while 1 frame and 0 frames both
    // give 0.
    EXPECT_EQ(m.seeks.back(), static_cast<int32_t>(c.frames * 0.25f));

    // The same medium again: no detach or attach, but it rewinds.
    clip.keyin_slider.setValue(0.5f);
    clip.set_media(&m, true);
    EXPECT_EQ(m.attached, 1);
    EXPECT_EQ(m.detached, 0);
    EXPECT_DOUBLE_EQ(clip.position, 0.5);

    clip.set_media(nullptr, true);
    // Only now does the medium see a detach, and the clip leaves its user list.
    EXPECT_EQ(m.detached, 1);
    EXPECT_EQ(m.user_clips.count(&clip), 0u);
    EXPECT_DOUBLE_EQ(clip.keyin_slider.value_high, c.high) << "no medium leaves the ranges";
  }
}

TEST_F(ClipObjectTest, SpeedGoesToTheMediumAndComesBackAsAccepted) {
  fake_medium m(100, 40.0f);
  // The medium will not take the speed asked for, so the request and the result differ.
  m.limit_speed = true;
  zvr_clip clip;
  clip.set_media(&m, true);
  clip.speed_slider.setValue(0.8f);  // speed 3
  clip.apply_speed();
  // The expected value repeats the clip's float arithmetic before widening to double, because
  // std::find compares exactly and a plain 3.0 might not match.
  EXPECT_NE(std::find(m.speeds.begin(), m.speeds.end(), static_cast<double>(0.8f * 10.0f - 5.0f)), m.speeds.end())
      << "the medium was asked for speed 3";
  EXPECT_NEAR(clip.speed(), 1.0f, 1e-5f) << "the slider shows the speed the medium took";
  EXPECT_TRUE(clip.play_button.toggle_state);
  clip.speed_slider.setValue(0.5f);
  clip.apply_speed();
  EXPECT_FALSE(clip.play_button.toggle_state) << "speed 0 is not running";
  clip.set_media(nullptr, true);
}

TEST_F(ClipObjectTest, SeekWritesTheReachedPositionBack) {
  fake_medium m(200, 40.0f);
  zvr_clip clip;
  clip.set_media(&m, false);
  // Drops what attaching the medium recorded, so that the first entry below comes from
  // seek_to_position.
  m.seeks.clear();
  // The medium reports a slightly different place than the one asked for, and the clip and both
  // sliders must take over this value.
  m.reach_position = 0.51;
  clip.position = 0.5;
  clip.seek_to_position();
  ASSERT_FALSE(m.seeks.empty());
  // 200 frames x 0.5 is frame 100.
  EXPECT_EQ(m.seeks.front(), 100);
  EXPECT_DOUBLE_EQ(clip.position, 0.51);
  EXPECT_FLOAT_EQ(clip.position_indicator.getValue(), 0.51f);
  EXPECT_FLOAT_EQ(clip.position_slider.getValue(), 0.51f);
  // 200 frames of 40 ms last 8000 ms, and 0.51 of that is 4080 ms.
  EXPECT_NEAR(clip.progress_as_ms, 200 * 40.0 * 0.51, 1e-6) << "L x position at speed 1";
  clip.set_media(nullptr, true);
}

TEST_F(ClipObjectTest, UpdateTimesAtStandstillKeepsTheLengthUndivided) {
  fake_medium m(100, 40.0f);
  zvr_clip clip;
  clip.set_media(&m, false);
  clip.speed_slider.setValue(0.5f);
  clip.keyout_slider.setValue(0.5f);
  clip.update_times();
  // The length is normally divided by the speed. At speed 0 it is left as it is, which gives 0.5 x
  // 4000 = 2000 ms instead of a division by zero.
  EXPECT_DOUBLE_EQ(clip.end_as_ms, 0.5 * 4000.0);
  EXPECT_DOUBLE_EQ(clip.one_frame_in_ms, 40.0);
  clip.speed_slider.setValue(0.7f);  // speed 2: half the length
  clip.update_times();
  // At speed 2 the same key-out is reached after about 1000 ms.
  EXPECT_NEAR(clip.end_as_ms, 0.5 * 4000.0 / (0.7f * 10.0f - 5.0f), 1e-6);
  clip.set_media(nullptr, true);
}

TEST_F(ClipObjectTest, TheLastLayerLettingGoAsksTheEditorToRemoveTheClip) {
  int removed = 0;
  t_clip_links& links = clip_links();
  // The links are shared through a reference, and the hook below captures a local counter. The old
  // hooks are put back after the clip's block has ended, so no later test can call into this one.
  const t_clip_links saved = links;
  links.editor_exists = [] { return true; };
  links.remove_clip = [&](const zvr_wptr<zvr_clip>&) { ++removed; };
  {
    zvr_clip clip;
    clip.attach_layer(zvr_wptr<zvr_layer>(), false);  // no layers at all
    EXPECT_EQ(removed, 1);
  }
  links = saved;
}

TEST_F(ClipObjectTest, ConditionsOnPlayingTimesFireOnce) {
  // Records the index that each fired route hands over, in order of arrival.
  class receiver : public zvr_widget {
   public:
    int32_t get_type_id() const override { return 1; }
    void child_changed(float index, float, float, float) override { fired.push_back(static_cast<int>(index)); }
    std::vector<int> fired;
  } target;
  fake_medium m(100, 40.0f);
  zvr_clip clip;
  clip.set_media(&m, false);
  // The expressions name the clip's own values. The numbers 7 and 8 come back as the index when
  // the condition holds.
  clip.compile_condition("(progress_as_ms)>=(end_as_ms)", zvr_wptr<zvr_widget>(&target), 7, false);
  clip.compile_condition("(one_frame_in_ms)>(0)", zvr_wptr<zvr_widget>(&target), 8, false);
  // Far beyond the end of the clip, which makes the first condition true; the second holds already
  // with 40 ms a frame.
  clip.progress_as_ms = 1e9;
  for (int i = 0; i < 3; ++i) clip.run_routes();
  EXPECT_EQ(target.fired, (std::vector<int>{7, 8})) << "each clip condition fires once";
  EXPECT_FALSE(clip.has_conditions());
  clip.set_media(nullptr, true);
}

TEST_F(ClipObjectTest, DecoderQueriesReadOnlyWhatTheMainThreadPublished) {
  fake_medium m(100, 40.0f);
  zvr_clip clip;
  // Starting values that differ from the expected answers, so an output that is written can be
  // told from one left alone.
  double t = 1, jump = 1, frame = 7;
  EXPECT_EQ(clip.get_time(t, jump, frame), 0u);
  EXPECT_DOUBLE_EQ(t, 0.0);
  EXPECT_DOUBLE_EQ(jump, -1.0);
  EXPECT_DOUBLE_EQ(frame, 7.0) << "no medium: the frame is not written";

  clip.set_media(&m, false);
  clip.keyin_slider.setValue(0.2f);
  clip.position = 0.5;
  clip.publish_sync_values();
  EXPECT_EQ(clip.get_time(t, jump, frame), 100u);
  // 40 ms x 0.5 x 100 frames is 2000 ms, which is frame 50.
  EXPECT_DOUBLE_EQ(t, 40.0 * 0.5 * 100);
  EXPECT_DOUBLE_EQ(frame, 50.0);
  EXPECT_DOUBLE_EQ(jump, -1.0);
  // A wrap: the key-in time once, then no jump.
  clip.loop_jump_pending = true;
  clip.get_time(t, jump, frame);
  EXPECT_NEAR(jump, 100 * 0.2f * 40.0, 1e-3);
  clip.get_time(t, jump, frame);
  EXPECT_DOUBLE_EQ(jump, -1.0);

  // Gain: silent without a layer ("silent_if_no_layer" on), else the fade.
  EXPECT_DOUBLE_EQ(clip.get_gain(), 0.0);
  cfg().set_bool("/audiomanager/clips/", "silent_if_no_layer", false);
  clip.audio_fade = 0.7;
  // With the cascading fade off the gain is the clip's own fade alone.
  clip.cascading_fade_toggle.setValue(0.0f);
  clip.publish_sync_values();
  EXPECT_DOUBLE_EQ(clip.get_gain(), 0.7);
  clip.audio_channel = 3;
  clip.publish_sync_values();
  EXPECT_EQ(clip.get_channel(), 3);
  clip.set_media(nullptr, true);
}

TEST_F(ClipObjectTest, CaptionFormats) {
  zvr_clip clip;
  clip.show_int(7);
  // Whole numbers are padded to four digits, fractions shown with three decimals.
  EXPECT_EQ(clip.title_button.text, "0007");
  clip.show_float(0.5f);
  EXPECT_EQ(clip.title_button.text, "0.500");
}

}  // namespace
}  // namespace zvr_ctest
