#include <gtest/gtest.h>

#include <tinyxml.h>

#include <filesystem>
#include <memory>

#include <wx/intl.h>

#include "gl/shader_cache.h"
#include "clip_test_support.h"
#include "controls/integer_control.h"
#include "effects/effect_manager.h"
#include "test_environment.h"

namespace zvr_ctest {
namespace {

namespace fs = std::filesystem;

using ClipSettingsPanelTest = clip_test;

// The clip fixture with an effect registry on the shipped effect packs.
class ClipSettingsEffectsTest : public clip_test {
 protected:
  void SetUp() override {
    clip_test::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    effects_ = make_shipped_effect_manager();
    if (!effects_) GTEST_SKIP() << "no shipped packs (scripts/make-resources.sh)";
  }
  void TearDown() override {
    if (win_) win_->make_current();
    clip_.reset();
    g_effectmanager = nullptr;
    effects_.reset();
    drop_shader_cache();
    clip_test::TearDown();
  }
  std::unique_ptr<zvr_effectmanager> effects_;
  std::unique_ptr<zvr_clip> clip_;
};

TEST_F(ClipSettingsPanelTest, BuiltOnceWithItsControlsReportingToTheClip) {
  zvr_clip clip;
  EXPECT_FALSE(clip.movie_choice);
  EXPECT_TRUE(clip.effect_choices.empty());
  clip.create_settings_panel();
  ASSERT_TRUE(clip.settings_panel_built);
  const zvr_choice2* first_movie_choice = clip.movie_choice.get();
  const zvr_intcontrol* first_channel = clip.index_channel_control.get();
  clip.create_settings_panel();
  EXPECT_EQ(clip.movie_choice.get(), first_movie_choice);
  EXPECT_EQ(clip.index_channel_control.get(), first_channel);
  EXPECT_EQ(clip.effect_choices.size(), 4u);
  EXPECT_EQ(clip.effect_slot_buttons.size(), 4u);
  EXPECT_TRUE(clip.settings_panel.show_scrollbar);
  EXPECT_EQ(clip.active_tab, 21);

  const struct {
    const zvr_widget* widget;
    int32_t index;
  } parents[] = {{clip.movie_choice.get(), 24},       {clip.live_choice.get(), 25},
                 {clip.flash_choice.get(), 26},       {clip.picture_choice.get(), 27},
                 {clip.text_choice.get(), 28},        {clip.richtext_choice.get(), 29},
                 {clip.open_button.get(), 30},        {clip.reload_button.get(), 33},
                 {clip.media_tab_button.get(), 21},   {clip.effects_tab_button.get(), 22},
                 {clip.index_channel_control.get(), 36}, {clip.audio_fade_slider.get(), 37},
                 {clip.effect_choices[2].get(), 12},  {clip.effect_slot_buttons[3].get(), 13}};
  for (const auto& p : parents) {
    ASSERT_NE(p.widget, nullptr) << p.index;
    EXPECT_EQ(p.widget->parent.get(), static_cast<zvr_widget*>(&clip)) << p.index;
    EXPECT_EQ(p.widget->child_index, p.index);
  }
  // The choices show the cache's own lists, not copies.
  EXPECT_EQ(clip.movie_choice->elements, &cache_->movies);
  EXPECT_EQ(clip.text_choice->elements, &cache_->text_prototypes);
  EXPECT_EQ(clip.richtext_choice->elements, &cache_->richtext_prototypes);
  EXPECT_EQ(clip.text_choice->shown_text.text, wxGetTranslation("New text"));
  EXPECT_EQ(clip.open_button->text, wxGetTranslation("Open ") + "...");
  EXPECT_EQ(clip.effect_slot_buttons[1]->text, "2");
  // The tab switches through the clip.
  clip.child_changed(22.0f, 0.0f, 0.0f, 1.0f);
  EXPECT_EQ(clip.active_tab, 22);
}

TEST_F(ClipSettingsPanelTest, RichTextChoiceFollowsTheMedium) {
  fake_medium rich(1, 40.0f, 9);
  fake_medium still(1, 40.0f, 3);
  zvr_clip clip;
  clip.create_settings_panel();
  clip.set_media(&rich, true);
  EXPECT_EQ(clip.richtext_choice->shown_text.text, wxGetTranslation("Edit Richtext"));
  clip.set_media(&still, true);
  EXPECT_EQ(clip.richtext_choice->shown_text.text, wxGetTranslation("New Richtext"));
  clip.set_media(nullptr, true);
}

TEST_F(ClipSettingsPanelTest, MediumOfAListIsSelectedByItsFullPath) {
  cache_->stills.Add("/m/a.png");
  cache_->stills.Add("/m/b.png");
  fake_medium still(1, 40.0f, 3);
  still.filename = wxFileName("/m/b.png");
  zvr_clip clip;
  clip.set_media(&still, true);
  clip.create_settings_panel();
  EXPECT_EQ(clip.picture_choice->shown_text.text, "/m/b.png");
  // A path that is in no list leaves the choice as it was.
  fake_medium other(1, 40.0f, 3);
  other.filename = wxFileName("/m/c.png");
  clip.set_media(&other, true);
  EXPECT_EQ(clip.picture_choice->shown_text.text, "/m/b.png");
  clip.set_media(nullptr, true);
}

TEST_F(ClipSettingsPanelTest, AudioControlsShowChannelAndFade) {
  zvr_clip clip;
  clip.audio_channel = 0;
  clip.audio_fade = 2.0;
  clip.create_settings_panel();
  // No audio manager in the test: the control still offers channel 1 and
  // the clip keeps channel 0 (the control reports back to the clip).
  EXPECT_EQ(clip.index_channel_control->value, 1);
  EXPECT_EQ(clip.audio_channel, 0);
  EXPECT_FLOAT_EQ(clip.audio_fade_slider->getValue(), 1.0f);
  EXPECT_DOUBLE_EQ(clip.audio_fade_slider->value_high, 2.0);

  clip.audio_fade = 1.0;
  clip.sync_audio_controls();
  EXPECT_FLOAT_EQ(clip.audio_fade_slider->getValue(), 0.5f);
  // A fade dragged on the slider comes back as lo + (hi - lo) x v.
  clip.audio_fade_slider->zvr_widget::setValue(0.25f);
  clip.child_changed(37.0f, 0.25f, 0.0f, -1.0f);
  EXPECT_DOUBLE_EQ(clip.audio_fade, 0.5);
  // A channel beyond the output's: the control shows what it offers, the
  // clip keeps the channel a show gave it (saved again unchanged).
  clip.audio_channel = 7;
  clip.sync_audio_controls();
  EXPECT_EQ(clip.index_channel_control->value, 1);
  EXPECT_EQ(clip.audio_channel, 7);
  EXPECT_EQ(clip.get_channel(), 7);
}

TEST_F(ClipSettingsEffectsTest, EffectChoicesShowTheClipsChain) {
  const wxArrayString& names = effects_->effect_names;
  ASSERT_GE(names.size(), 3u);
  clip_ = std::make_unique<zvr_clip>();
  zvr_clip& clip = *clip_;
  clip.effect_names.Clear();
  clip.effect_names.Add(names[2]);
  clip.effect_names.Add(names[1]);
  clip.create_settings_panel();
  ASSERT_EQ(clip.effect_choices.size(), 4u);
  EXPECT_EQ(clip.effect_choices[0]->shown_text.text, names[2]);
  EXPECT_EQ(clip.effect_choices[0]->selected, 2);
  EXPECT_EQ(clip.effect_choices[1]->shown_text.text, names[1]);
  EXPECT_EQ(clip.effect_choices[2]->shown_text.text, names[0]);
  EXPECT_EQ(clip.effect_choices[3]->shown_text.text, names[0]);
  // Showing the chain is not a choice: the list stays as it was.
  ASSERT_EQ(clip.effect_names.size(), 2u);
  EXPECT_EQ(clip.effect_names[1], names[1]);

  // A shorter chain loaded over it (a slave's update, a show) empties the
  // slots past it: the next choice in a slot brings back no old effect.
  ASSERT_EQ(names[0], "0-No-Effect");
  TiXmlDocument doc;
  doc.Parse(("<Clip><fxbatch><fx name=\"" + names[1].utf8_string() + "\"/></fxbatch></Clip>").c_str());
  clip.load_effect_chain(doc.RootElement(), 0);
  EXPECT_EQ(clip.effect_choices[0]->shown_text.text, names[1]);
  EXPECT_EQ(clip.effect_choices[1]->shown_text.text, names[0]);
  clip.child_changed(13.0f, 0.0f, 0.0f, 1.0f);
  ASSERT_EQ(clip.effect_names.size(), 1u);
  EXPECT_EQ(clip.effect_names[0], names[1]);
}

}  // namespace
}  // namespace zvr_ctest
