// The settings panel beside the card: what a panel without controls, the
// scroll bar, the tabs and an open effect choice let it draw, and that a
// bad effect slot leaves the matrix stack and scissor as they were.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

#include "clip_test_support.h"
#include "core/matrix_stack.h"
#include "core/scissor_state.h"
#include "test_environment.h"
#include "widget_frame.h"

namespace zvr_ctest {
namespace {

// Draws the settings panel and tells which controls were drawn from their screen rectangles, which
// drawing overwrites. Before a draw, forget_drawing sets the controls to this marker, and drawn
// then reports the ones that no longer hold it. The tests also read the matrix depth and the
// scissor afterwards, because the panel must leave both as it found them.
const t_rect4f k_untouched{-7.0f, -7.0f, -7.0f, -7.0f};

// Compares x1 alone, so a control really drawn with its left edge at exactly -7 would count as not
// drawn.
bool drawn(const zvr_widget& w) { return w.screen_rect.x1 != k_untouched.x1; }

class ClipCardSettingsPanelTest : public clip_test {
 protected:
  void SetUp() override {
    clip_test::SetUp();
    // The base SetUp can skip or fail without ending this function, so it has to be asked before
    // the frame and the clip are made.
    if (IsSkipped() || HasFatalFailure()) return;
    zvr_test::begin_widget_frame(64, 64);
    clip_ = std::make_unique<zvr_clip>();
  }
  void TearDown() override {
    // The clip is destroyed while the window is current and before the base class tears down.
    // After a skipped SetUp there may be no window, hence the check.
    if (win_) win_->make_current();
    clip_.reset();
    clip_test::TearDown();
  }
  // Marks every control of the panel as not drawn.
  void forget_drawing() {
    zvr_clip& c = *clip_;
    for (zvr_widget* w : {static_cast<zvr_widget*>(c.media_tab_button.get()),
                          static_cast<zvr_widget*>(c.effects_tab_button.get()),
                          static_cast<zvr_widget*>(c.open_button.get())})
      if (w) w->screen_rect = k_untouched;
    for (auto& b : c.effect_slot_buttons) b->screen_rect = k_untouched;
    for (auto& ch : c.effect_choices) ch->screen_rect = k_untouched;
  }
  std::unique_ptr<zvr_clip> clip_;
};

TEST_F(ClipCardSettingsPanelTest, APanelWithoutControlsDrawsOnlyItsBody) {
  clip_->settings_panel.screen_rect = k_untouched;
  clip_->draw_settings_panel();
  EXPECT_TRUE(drawn(clip_->settings_panel));
  EXPECT_FALSE(clip_->media_tab_button);
  EXPECT_FALSE(scissor_current().enabled);
}

TEST_F(ClipCardSettingsPanelTest, TabsAlwaysAndTheChosenPageOnly) {
  clip_->create_settings_panel();
  // Tab 5 matches neither page: both stay hidden, but the two tab buttons are drawn all the same.
  const struct {
    int32_t tab;
    bool media_page, effects_page;
  } cases[] = {{21, true, false}, {22, false, true}, {5, false, false}};
  for (const auto& c : cases) {
    clip_->active_tab = c.tab;
    // Needed on every round, or a control drawn for the previous tab would still count as drawn.
    forget_drawing();
    clip_->draw_settings_panel();
    EXPECT_TRUE(drawn(*clip_->media_tab_button)) << c.tab;
    EXPECT_TRUE(drawn(*clip_->effects_tab_button)) << c.tab;
    EXPECT_EQ(drawn(*clip_->open_button), c.media_page) << c.tab;
    EXPECT_EQ(drawn(*clip_->effect_slot_buttons[0]), c.effects_page) << c.tab;
    EXPECT_FALSE(scissor_current().enabled) << "the scissor as it was";
    EXPECT_EQ(matrix_stack_depth(GL_MODELVIEW), 1);
  }
}

TEST_F(ClipCardSettingsPanelTest, TheScrollBarMovesTheContentUpByUpToFifteenUnits) {
  clip_->create_settings_panel();
  clip_->settings_panel.scrollbar.setValue(1.0f);
  clip_->draw_settings_panel();
  // Kept as a plain number because the second draw overwrites the rectangle. The two tops should
  // lie 15 * 64 / 17, about 56.5 pixels, apart.
  const float top_at_one = clip_->media_tab_button->screen_rect.y2;
  clip_->settings_panel.scrollbar.setValue(0.0f);
  clip_->draw_settings_panel();
  const float top_at_zero = clip_->media_tab_button->screen_rect.y2;
  // 15 units of the unscaled 17-unit canvas of 64 pixels.
  EXPECT_NEAR(top_at_zero - top_at_one, 15.0f * 64.0f / 17.0f, 0.01f);
  // At 1 the tab row hangs 0.1875 below the panel's top edge.
  EXPECT_NEAR(clip_->settings_panel.screen_rect.y2 - top_at_one, 0.1875f * 64.0f / 17.0f, 0.01f);
}

TEST_F(ClipCardSettingsPanelTest, AnOpenEffectChoiceHidesTheRowsBelowIt) {
  clip_->create_settings_panel();
  clip_->active_tab = 22;
  clip_->effect_choices[1]->open = true;
  forget_drawing();
  clip_->draw_settings_panel();
  EXPECT_TRUE(drawn(*clip_->effect_slot_buttons[1]));
  EXPECT_TRUE(drawn(*clip_->effect_choices[1]));
  EXPECT_FALSE(drawn(*clip_->effect_slot_buttons[2]));
  EXPECT_FALSE(drawn(*clip_->effect_choices[3]));
  clip_->effect_choices[1]->open = false;
}

TEST_F(ClipCardSettingsPanelTest, AnEffectSlotBeyondTheChoicesRaisesAndLeavesTheStateAsItWas) {
  clip_->create_settings_panel();
  clip_->active_tab = 22;
  clip_->active_effect_slot = 4;
  // The exception leaves in the course of drawing, so anything pushed or enabled by then must be
  // undone on the way out.
  EXPECT_THROW(clip_->draw_settings_panel(), std::out_of_range);
  EXPECT_EQ(matrix_stack_depth(GL_MODELVIEW), 1);
  EXPECT_FALSE(scissor_current().enabled);
  clip_->active_effect_slot = 0;
  // With a valid slot the same clip draws again, so the failed draw did not spoil it for later
  // frames.
  EXPECT_NO_THROW(clip_->draw_settings_panel());
}

}  // namespace
}  // namespace zvr_ctest
