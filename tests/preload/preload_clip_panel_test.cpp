// The preload clip's two faces: the closed tile as drawn (pixels read
// back), the number size, and opening and closing the settings view.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <array>

#include "preload_clip_fixture.h"
#include "widget_frame.h"

namespace zvr_ptest {
namespace {

class preload_clip_panel_test : public preload_clip_fixture {
 protected:
  static constexpr int k_size = 64;  // the fixture's window

  // One closed tile over the whole window: five buttons of 12.8 pixels along the bottom.
  void draw_tile(zvr_preloadclip& p) {
    zvr_test::begin_widget_frame(k_size, k_size);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    p.set_box(0.0f, 0.0f, 17.0f, 17.0f);
    p.draw_compact();
    glFinish();
  }
  // Red of the pixel at a fraction of the Flipflop button (the fourth).
  int flipflop_red(float fx, float fy) const {
    const float button = k_size / 5.0f;
    return win_->read_pixel(static_cast<int>(3.0f * button + fx * button), static_cast<int>(fy * button))[0];
  }
};

TEST_F(preload_clip_panel_test, flipflop_shows_its_square_while_launched) {
  zvr_preloadclip& p = make_preload();
  p.set_media(&medium(), true);
  // Inside the square, outside the triangle; and the middle that both cover.
  const float corner_x = 0.66f, corner_y = 0.74f;

  draw_tile(p);
  EXPECT_GT(flipflop_red(corner_x, corner_y), 90) << "the play triangle leaves the corner grey";
  EXPECT_LT(flipflop_red(0.5f, 0.5f), 40);

  p.flipflop_button.setValue(0.0f);  // launch
  ASSERT_TRUE(p.launched_layer);
  draw_tile(p);
  EXPECT_LT(flipflop_red(corner_x, corner_y), 40) << "the square covers the corner";

  p.flipflop_button.setValue(0.0f);  // stop: the layer goes in its track's next frame
  run_track_frames();
  draw_tile(p);
  EXPECT_GT(flipflop_red(corner_x, corner_y), 90);
}

TEST_F(preload_clip_panel_test, a_tile_scrolled_out_of_view_leaves_only_its_pick_entry) {
  zvr_preloadclip& p = make_preload();
  p.set_media(&medium(), true);
  draw_tile(p);
  ASSERT_GT(flipflop_red(0.1f, 0.1f), 90);
  // Last frame's rectangle lay above the window.
  p.screen_rect = {0.0f, 100.0f, 64.0f, 164.0f};
  zvr_test::begin_widget_frame(k_size, k_size);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  p.draw_compact();
  glFinish();
  EXPECT_EQ(flipflop_red(0.1f, 0.1f), 0);
}

// An off-screen target larger than the window, bound while it lives.
class offscreen_target {
 public:
  explicit offscreen_target(int size) {
    glGenTextures(1, &texture_);
    glBindTexture(GL_TEXTURE_2D, texture_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, size, size, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glBindTexture(GL_TEXTURE_2D, 0);
    glGenRenderbuffers(1, &depth_);
    glBindRenderbuffer(GL_RENDERBUFFER, depth_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, size, size);
    glGenFramebuffers(1, &framebuffer_);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture_, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth_);
  }
  ~offscreen_target() {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &framebuffer_);
    glDeleteRenderbuffers(1, &depth_);
    glDeleteTextures(1, &texture_);
  }
  bool complete() const { return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE; }
  std::array<uint8_t, 4> pixel(int x, int y) const {
    std::array<uint8_t, 4> p{};
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p.data());
    return p;
  }

 private:
  GLuint texture_ = 0, depth_ = 0, framebuffer_ = 0;
};

TEST_F(preload_clip_panel_test, the_settings_view_draws_its_panels_without_a_gl_error) {
  constexpr int size = 400;
  zvr_preloadclip& p = make_preload();
  p.set_media(&medium(), true);
  p.open_settings();
  offscreen_target target(size);
  ASSERT_TRUE(target.complete());
  for (int frame = 0; frame < 2; ++frame) {  // the second frame knows its rectangle
    zvr_test::begin_widget_frame(size, size);
    glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    p.set_box(0.0f, 0.0f, 17.0f, 17.0f);
    p.draw_settings();
    glFinish();
  }
  glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  EXPECT_NEAR(p.screen_rect.x2 - p.screen_rect.x1, size, 1.0f);
  // Black panels cover the white background inside the margin; the margin stays.
  EXPECT_LT(target.pixel(size / 2, size / 4)[0], 200);
  EXPECT_EQ(target.pixel(3, 3)[0], 255);
}

TEST_F(preload_clip_panel_test, the_place_number_size_follows_the_tile_width) {
  struct row {
    float width;
    int size;
  };
  for (const row& r : {row{40.0f, 14}, row{41.9f, 14}, row{42.0f, 24}, row{50.0f, 24}, row{54.0f, 36},
                       row{60.0f, 36}})
    EXPECT_EQ(preload_number_font_size(r.width), r.size) << r.width;
}

TEST_F(preload_clip_panel_test, opening_marks_the_preload_modified_and_closing_ends_the_preview_wait) {
  zvr_preloadclip& p = make_preload();
  p.set_media(&medium(), true);
  p.preview_countdown = 0;
  EXPECT_FALSE(p.is_modified);
  p.open_settings();
  EXPECT_TRUE(p.settings_open);
  EXPECT_TRUE(p.settings_open_published.load());
  EXPECT_TRUE(p.effect_settings_open());
  EXPECT_TRUE(p.is_modified);
  EXPECT_TRUE(p.label.empty());
  p.close_settings();
  EXPECT_FALSE(p.settings_open);
  EXPECT_FALSE(p.settings_open_published.load());
  EXPECT_EQ(p.preview_countdown, 10);
  EXPECT_EQ(p.label, "Preload Clip: Click to Open Settings");
}

TEST_F(preload_clip_panel_test, closing_a_stopped_short_oneshot_asks_to_reset_its_speed) {
  struct row {
    const char* why;
    uint32_t frames;
    int kind;
    int answer;  // queued; -1 none
    bool asked;
    float speed_value;  // the speed slider afterwards
  };
  const row rows[] = {
      {"100 frames, Yes", 100, 6, wxID_YES, true, 0.7f},
      {"100 frames, No", 100, 6, wxID_NO, true, 0.5f},
      {"125 frames: not asked", 125, 6, wxID_YES, false, 0.5f},
      {"a still picture: restored unasked", 1, 3, wxID_NO, false, 0.7f},
  };
  for (const row& r : rows) {
    zvr_modal_answers::clear();
    zvr_preloadclip& p = make_preload();
    p.set_media(&medium("/m/m.mov", r.frames, r.kind), true);
    p.set_play_mode("oneshot");
    p.open_settings();
    p.last_speed = 2.0;  // the speed the oneshot ran with
    p.speed_slider.setValue(0.5f);
    zvr_modal_answers::queue_result(r.answer);
    p.close_settings();
    EXPECT_EQ(zvr_modal_answers::pending_results(), r.asked ? 0u : 1u) << r.why;
    EXPECT_NEAR(p.speed_slider.getValue(), r.speed_value, 1e-5) << r.why;
  }
  zvr_modal_answers::clear();
}

}  // namespace
}  // namespace zvr_ptest
