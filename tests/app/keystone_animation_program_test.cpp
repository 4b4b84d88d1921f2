// The keystone editor's animation controller and navigator in the running
// program: two pivots with two stored states go to their midpoints when
// oscsend puts the slider "/zvr/keystone_io_animator" at 0.5, and the output
// read-back shows the element's edge there; the navigator's "+" button zooms
// the element view twice and undo goes back a step.
#include <GL/glew.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/keystone_editor_setup.h"
#include "app/render.h"
#include "clips/clip.h"
#include "keystone/keystone_editor.h"
#include "keystone/keystone_element.h"
#include "output_pictures.h"
#include "program_test.h"
#include "show/track_manager.h"
#include "test_environment.h"

namespace {

constexpr int k_w = 160;
constexpr int k_h = 90;

// The red channel of one row of a 2D texture.
std::vector<int> red_row(uint32_t texture, int row) {
  std::vector<uint8_t> rgba(static_cast<std::size_t>(k_w) * 4);
  GLuint fbo = 0;
  glGenFramebuffers(1, &fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, row, k_w, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glDeleteFramebuffers(1, &fbo);
  std::vector<int> red;
  for (int x = 0; x < k_w; ++x) red.push_back(rgba[static_cast<std::size_t>(x) * 4]);
  return red;
}

class KeystoneAnimationProgram : public zvr_test::program_test {
 protected:
  void SetUp() override {
    program_test::SetUp();
    if (!zvr_test::have_display()) GTEST_SKIP() << "no X display";
    if (!have_tool("oscsend")) GTEST_SKIP() << "liblo-tools missing";
    start_program_with_osc(k_w, k_h);
    if (HasFatalFailure()) return;
    editor = zvr_keystone_editor();
    ASSERT_NE(editor, nullptr);
  }
  void drop_test_objects() override { clips_.clear(); }
  // The first column lit of the mapped output's middle row, from the right; -1 for none.
  int lit_edge() {
    make_current();
    if (!g_render->keystone_texture) return -1;
    const std::vector<int> red = red_row(g_render->keystone_texture, k_h / 2);
    for (int x = k_w - 1; x >= 0; --x)
      if (red[static_cast<std::size_t>(x)] > 128) return x;
    return -1;
  }

  zvr_keystone2* editor = nullptr;
  std::vector<std::unique_ptr<zvr_clip>> clips_;
};

TEST_F(KeystoneAnimationProgram, OscAtHalfPutsTwoPivotsAtTheirMidpointsOnTheOutput) {
  make_current();
  clips_.push_back(zvr_test::still_clip(zvr_test::write_still("animation-white", {255, 255, 255}, k_w, k_h)));
  ASSERT_NE(clips_.back(), nullptr);
  ASSERT_TRUE(zvr_trackmanager::instance->place_clip(zvr_wptr<zvr_clip>(clips_.back().get()), 0, 0));
  ASSERT_EQ(editor->elements().size(), 1u);
  zvr_keystone2element& element = *editor->elements().front();
  // The right column of the one-beamer element: pivots 2 and 3.
  zvr_keystone2pivot& low = *element.base.pivots[2];
  zvr_keystone2pivot& high = *element.base.pivots[3];
  zvr_animationcontroller& animator = editor->animation_controller;
  zvr_keystone2pivot::set_selection({zvr_wptr<zvr_keystone2pivot>(&low), zvr_wptr<zvr_keystone2pivot>(&high)});
  animator.child_changed(zvr_animationcontroller::id_set_selection, 0.0f, 0.0f, 1.0f);
  ASSERT_EQ(animator.members().size(), 2u);
  const float right = low.transX;  // the output's right edge
  animator.child_changed(zvr_animationcontroller::id_state_1, 0.0f, 0.0f, 1.0f);
  for (zvr_keystone2pivot* p : {&low, &high}) p->transX = right - 0.5f;  // the output's middle
  animator.child_changed(zvr_animationcontroller::id_state_2, 0.0f, 0.0f, 1.0f);

  // The slider at 0: the right edge; at 0.5 from OSC: three quarters across.
  ASSERT_TRUE(frames_until([&] { return lit_edge() >= k_w - 2; })) << lit_edge();
  ASSERT_TRUE(send_osc("/zvr/keystone_io_animator f 0.5"));
  ASSERT_TRUE(frames_until([&] { return std::abs(low.transX - (right - 0.25f)) < 1e-3f; })) << low.transX;
  EXPECT_NEAR(high.transX, right - 0.25f, 1e-3f);
  EXPECT_NEAR(animator.position_slider.getValue(), 0.5f, 1e-6f);
  ASSERT_TRUE(frames_until([&] { return std::abs(lit_edge() - 3 * k_w / 4) <= 1; })) << lit_edge();
}

TEST_F(KeystoneAnimationProgram, TheNavigatorsPlusButtonZoomsTheElementViewAndUndoStepsBack) {
  zvr_show_keystone_editor(true);
  // The settings area open, as its grip drags it: the navigator shows.
  editor->settings_panel.box.y1 = -zvr_keystone2::settings_open_depth;
  zvr_navigator& nav = editor->navigator;
  for (int i = 0; i < 2; ++i) {
    nav.child_changed(zvr_navigator::id_zoom_in, 0.0f, 0.0f, 1.0f);
    ASSERT_TRUE(frame());
  }
  EXPECT_NEAR(nav.view_rect.x1, 0.18f, 1e-5f);
  EXPECT_NEAR(nav.view_rect.y2, 0.82f, 1e-5f);
  EXPECT_GT(nav.screen_rect.x2 - nav.screen_rect.x1, 0.0f) << "drawn with the editor";
  nav.undo();
  EXPECT_NEAR(nav.view_rect.x1, 0.1f, 1e-5f);
  ASSERT_TRUE(frame());
  zvr_show_keystone_editor(false);
}

}  // namespace
