/*
 * Checks the button controls by feeding them made-up mouse events and values, then reading back
 * their flags, the notices that a recording parent collects and their saved XML. The logic tests
 * need no window: a fresh registry per test is enough, and time comes from set_frame_time. The
 * drawing tests paint into a real window at 20 pixels per unit and sample single pixels; they are
 * skipped where no window can be had. Many cases run as tables, one row per input. State shared by
 * the whole process, such as the map face link and the skin texture, is put back by the test that
 * sets it.
 */
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <memory>

#include "control_test_support.h"
#include "controls/button.h"
#include "controls/control_links.h"
#include "controls/skinned_buttons.h"
#include "controls/symbol_buttons.h"
#include "controls/textured_buttons.h"
#include "core/gl_state_cache.h"
#include "core/process_state.h"
#include "widgets/pick_list.h"

using namespace zvr_ctest;

namespace {

class ButtonTest : public registry_test {};

TEST_F(ButtonTest, ReportsEveryMouseEventBeforeItsOwnStateChanges) {
  recording_parent parent;
  zvr_button b;
  b.set_parent(wp(&parent), 3);
  set_frame_time(1000.0);
  // The order matters for the flags checked at the end: the press (0) comes before the release
  // (1), and the move (-2) before the leave (3), so both flags have been set and cleared again by
  // then.
  for (int kind : {-2, 0, -1, 2, 6, 7, 10, 1, 3}) b.on_mouse(mouse(kind));
  EXPECT_EQ(parent.kinds(), (std::vector<int>{-2, 0, -1, 2, 6, 7, 10, 1, 3}));
  for (const t_notice& n : parent.notices) {
    EXPECT_EQ(n.index, 3);
    // mouse() puts 2 into the last field of wheel events 6 and 7, yet their notices carry 0 here
    // like the others.
    EXPECT_EQ(n.extra, 0.0f);
  }
  EXPECT_FALSE(b.pressed);
  EXPECT_FALSE(b.hovered);
}

TEST_F(ButtonTest, PressedAndHoveredFollowTheMouse) {
  zvr_button b;  // no parent: nothing is reported, the state still follows
  set_frame_time(500.0);
  b.on_mouse(mouse(-2));
  EXPECT_TRUE(b.hovered);
  EXPECT_EQ(b.hover_start_time, 500);
  set_frame_time(900.0);
  b.on_mouse(mouse(-2));
  EXPECT_EQ(b.hover_start_time, 500) << "a move while hovered keeps the first time";
  b.on_mouse(mouse(0));
  b.on_mouse(mouse(3));
  EXPECT_TRUE(b.pressed) << "leaving while held keeps the press";
  EXPECT_FALSE(b.hovered);
  b.on_mouse(mouse(1));
  EXPECT_FALSE(b.pressed);
}

TEST_F(ButtonTest, SetValueReportsReleaseForValuesUpToAThousandth) {
  struct row {
    float value;
    int kind;
  };
  // The border value belongs to the release side: 0.001 gives kind 1 and 0.0011 gives kind 0.
  // Negative values count as release too, and values above 1 as a press.
  const row rows[] = {{0.0f, 1}, {0.001f, 1}, {0.0011f, 0}, {1.0f, 0}, {-3.0f, 1}, {7.0f, 0}};
  for (const row& r : rows) {
    recording_parent parent;
    zvr_button b;
    b.set_parent(wp(&parent), 0);
    b.setValue(r.value);
    ASSERT_EQ(parent.notices.size(), 1u) << r.value;
    EXPECT_EQ(parent.notices[0].kind, r.kind) << r.value;
    // Compares with what the button holds after the call, not with the input, so the row for 7
    // doesn't demand that 7 itself is stored.
    EXPECT_FLOAT_EQ(parent.notices[0].value, b.getValue());
  }
}

TEST_F(ButtonTest, ReleaseOverAMapFaceConnectsTheButton) {
  std::vector<zvr_widget*> connected;
  zvr_set_map_face_link([&](zvr_widget& face, const zvr_wptr<zvr_widget>& dropped) {
    EXPECT_EQ(face.get_type_id(), 18);
    connected.push_back(dropped.get());
  });
  zvr_button b;
  typed_widget face(18), other(22);
  // Four targets in turn: a widget of another type, the button itself, nothing, and the face. Only
  // the last may reach the link, so one entry is expected.
  for (zvr_widget* under : {static_cast<zvr_widget*>(&other), static_cast<zvr_widget*>(&b),
                            static_cast<zvr_widget*>(nullptr), static_cast<zvr_widget*>(&face)}) {
    // No frame is drawn here, so the test names the widget under the pointer itself.
    g_widgetregistry->drop_target = zvr_wptr<zvr_widget>(under);
    b.on_mouse(mouse(1));
  }
  // The link is kept outside this test and captures a local vector by reference, so it must be
  // cleared before the vector goes. It is done ahead of the ASSERT, which may leave the function
  // early.
  zvr_set_map_face_link(nullptr);
  ASSERT_EQ(connected.size(), 1u) << "only the face, not the button itself or another widget";
  EXPECT_EQ(connected[0], static_cast<zvr_widget*>(&b));
}

TEST_F(ButtonTest, ButtonElementRoundTrips) {
  auto b = std::make_unique<zvr_button>();
  b->setValue(0.25f);
  const std::string first = saved_xml(*b);
  EXPECT_NE(first.find("<Button value=\"0.25\""), std::string::npos) << first;
  auto doc = parse(first);
  b.reset();  // the copy takes over the id, as a reloaded show does
  zvr_button copy;
  copy.load_xml(doc->RootElement()->FirstChildElement("Button"), 0);
  EXPECT_FLOAT_EQ(copy.getValue(), 0.25f);
  EXPECT_EQ(saved_xml(copy), first);

  recording_parent parent;
  copy.set_parent(wp(&parent), 0);
  auto bare = parse("<Button><InnerWidget/></Button>");
  copy.load_xml(bare->RootElement(), 0);
  EXPECT_EQ(copy.getValue(), 0.0f) << "a missing value loads as 0";
  // Loading goes through the same report as setValue: the missing value becomes 0, which is on the
  // release side, hence a single notice of kind 1.
  ASSERT_EQ(parent.notices.size(), 1u);
  EXPECT_EQ(parent.notices[0].kind, 1);
}

TEST_F(ButtonTest, ChoiceTogglesOnReleaseAndReportsTwice) {
  struct row {
    float before;
    float after;
    int first_kind;
  };
  // 0.5 still counts as off and turns on, while 0.51 counts as on and turns off. The first notice
  // has the kind that setValue gives for the new value (0 for 1.0, 1 for 0.0); the second is the
  // release itself and already carries the new value.
  const row rows[] = {{0.5f, 1.0f, 0}, {0.51f, 0.0f, 1}, {0.0f, 1.0f, 0}, {1.0f, 0.0f, 1}};
  for (const row& r : rows) {
    zvr_choice c(0, 10, 0, 10);
    // Set before the parent is attached, so this change isn't among the two notices counted below.
    c.setValue(r.before);
    recording_parent parent;
    c.set_parent(wp(&parent), 2);
    c.on_mouse(mouse(1));
    EXPECT_EQ(c.getValue(), r.after) << r.before;
    ASSERT_EQ(parent.notices.size(), 2u);
    EXPECT_EQ(parent.notices[0].kind, r.first_kind);
    EXPECT_EQ(parent.notices[1].kind, 1);
    EXPECT_EQ(parent.notices[1].value, r.after);
  }
  zvr_choice c(0, 10, 0, 10);
  EXPECT_EQ(c.get_type_id(), 11);
}

TEST_F(ButtonTest, ChoiceElementKeepsTheValueWhenItHasNone) {
  auto c = std::make_unique<zvr_choice>(1, 2, 3, 4);
  c->setValue(1.0f);
  const std::string first = saved_xml(*c);
  EXPECT_NE(first.find("<Choice value=\"1\""), std::string::npos) << first;
  c.reset();
  zvr_choice copy(1, 2, 3, 4);
  copy.load_xml(parse(first)->RootElement()->FirstChildElement(), 0);
  EXPECT_EQ(saved_xml(copy), first);

  recording_parent parent;
  copy.set_parent(wp(&parent), 0);
  // Unlike a plain button, which loads a missing value as 0 and reports it, a choice keeps its
  // value and stays silent.
  copy.load_xml(parse("<Choice/>")->RootElement(), 0);
  EXPECT_EQ(copy.getValue(), 1.0f);
  EXPECT_TRUE(parent.notices.empty());
}

TEST_F(ButtonTest, FadingPictureAlpha) {
  zvr_skinnedbutton b(0, 10, 0, 10);
  EXPECT_EQ(b.picture_alpha(), 1.0f) << "no fading";
  b.fading = true;
  set_frame_time(5000.0);
  EXPECT_EQ(b.picture_alpha(), 0.0f) << "no move since construction";
  set_frame_time(10000.0);
  b.on_mouse(mouse(-2));
  struct row {
    double t;
    float alpha;
  };
  // The picture fades evenly over 1000 ms from the last move: at 10500, 500 ms have passed and
  // alpha is 1 - 0.5 = 0.5. From 11000 on it stays at 0 and does not go negative.
  for (const row& r : {row{10000.0, 1.0f}, row{10500.0, 0.5f}, row{11000.0, 0.0f}, row{12000.0, 0.0f}}) {
    set_frame_time(r.t);
    EXPECT_NEAR(b.picture_alpha(), r.alpha, 1e-6) << r.t;
  }
}

TEST_F(ButtonTest, PlayAndPauseToggleStates) {
  recording_parent parent;
  zvr_playbutton play;
  play.set_parent(wp(&parent), 0);
  EXPECT_TRUE(play.toggle_state);
  play.on_mouse(mouse(1));
  EXPECT_FALSE(play.toggle_state) << "flipped before the parent hears the release";
  play.on_mouse(mouse(0));
  EXPECT_FALSE(play.toggle_state) << "a press does not flip";

  zvr_pausebutton pause;
  // The pause button flips on a value of 1, not on each call: two calls with 1.0 go true, false,
  // true, and 0.999 leaves the state alone.
  pause.setValue(1.0f);
  EXPECT_FALSE(pause.toggle_state);
  pause.setValue(1.0f);
  EXPECT_TRUE(pause.toggle_state);
  pause.setValue(0.999f);
  EXPECT_TRUE(pause.toggle_state);

  zvr_playpausebutton both;
  both.setValue(1.0f);
  EXPECT_FALSE(both.toggle_state) << "the pause rule, one shared state";
  // The release flips the same toggle_state that setValue has just turned to false, so it is true
  // again.
  both.on_mouse(mouse(1));
  EXPECT_TRUE(both.toggle_state);
  EXPECT_EQ(both.get_type_id(), 1);
}

// ---- drawing ----

class ButtonDrawTest : public gl_test {};

TEST_F(ButtonDrawTest, PressedButtonDrawsDarkerUnlessFeedbackIsOff) {
  zvr_button b;
  b.set_box(1, 1, 3, 2);  // pixels 20..60 x 20..40
  struct row {
    bool pressed;
    bool feedback;
    uint8_t red;
  };
  // A grey of 0.5 is stored as about 128. Pressed, it comes out near 89, which is 0.7 of that;
  // without feedback the pressed button keeps the full 128.
  for (const row& r : {row{false, true, 128}, row{true, true, 89}, row{true, false, 128}}) {
    begin_frame();
    b.pressed = r.pressed;
    b.press_feedback = r.feedback;
    gl_set_color(0.5f, 0.5f, 0.5f, 1.0f);
    b.draw();
    EXPECT_NEAR(pixel(40, 30)[0], r.red, 2) << r.pressed << r.feedback;
  }
  // draw() fills screen_rect: the box edge at 1 unit lands on pixel 20, the one at 2 units on
  // pixel 40.
  EXPECT_NEAR(b.screen_rect.x1, 20.0f, 0.01f);
  EXPECT_NEAR(b.screen_rect.y2, 40.0f, 0.01f);
}

TEST_F(ButtonDrawTest, SymbolsDrawOverTheBackground) {
  // Each symbol at a point that it covers and a point that stays background.
  zvr_playbutton play;  // new: the stop square
  zvr_stepnextbutton next;
  zvr_arrowbutton arrow;
  arrow.direction = 4;  // no arrow at all
  zvr_pausebutton pause;
  struct row {
    zvr_button* b;
    float fx, fy;  // a point as fractions of the box
    bool symbol;
  };
  // The points tell the shapes apart: the pause symbol is dark in its left bar at 0.3 but leaves
  // the gap at 0.5 open, and the next symbol ends before 0.95.
  const row rows[] = {{&play, 0.5f, 0.5f, true},  {&play, 0.1f, 0.1f, false}, {&next, 0.8f, 0.5f, true},
                      {&next, 0.95f, 0.5f, false}, {&arrow, 0.5f, 0.4f, false}, {&pause, 0.3f, 0.5f, true},
                      {&pause, 0.5f, 0.5f, false}};
  for (const row& r : rows) {
    begin_frame();
    r.b->set_box(1, 1, 5, 5);  // 80 x 80 pixels from (20, 20)
    gl_set_color(0.5f, 0.5f, 0.5f, 1.0f);
    r.b->draw();
    // A fraction of 0.8 becomes pixel 20 + 64 = 84.
    const auto p = pixel(20 + static_cast<int>(80 * r.fx), 20 + static_cast<int>(80 * r.fy));
    if (r.symbol)
      EXPECT_LT(p[0], 30) << r.fx << "," << r.fy;
    else
      EXPECT_NEAR(p[0], 128, 2) << r.fx << "," << r.fy;
  }
  play.on_mouse(mouse(1));  // now the triangle: its left corner region is background
  begin_frame();
  gl_set_color(0.5f, 0.5f, 0.5f, 1.0f);
  play.draw();
  // Whole-number division makes this pixel (41, 80), a spot that the square would cover but the
  // triangle leaves free.
  EXPECT_NEAR(pixel(20 + 80 * 27 / 100, 20 + 80 * 75 / 100)[0], 128, 2);
  EXPECT_LT(pixel(20 + 40, 20 + 40)[0], 30);
}

TEST_F(ButtonDrawTest, ChoiceShowsItsSkinPictureOnlyWhileOn) {
  // A 2 x 2 skin: the picture texel is green.
  GLuint tex = 0;
  glGenTextures(1, &tex);
  glBindTexture(GL_TEXTURE_2D, tex);
  const uint8_t texels[16] = {0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255};
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
  // The default minifying filter expects mipmaps. With a single level the texture would be
  // incomplete and would not sample as green.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glBindTexture(GL_TEXTURE_2D, 0);
  skin_texture = {tex, 2.0f};
  zvr_choice c(0, 2, 0, 2);
  c.set_box(1, 1, 3, 3);
  for (float v : {0.0f, 1.0f}) {
    c.setValue(v);
    begin_frame();
    gl_set_color(0.5f, 0.0f, 0.0f, 1.0f);
    c.draw();
    const auto p = pixel(40, 40);
    // The button colour has no green in it, so a high green value can come from the skin only.
    EXPECT_EQ(p[1] > 200, v > 0.5f) << v;
  }
  // The skin is shared by all buttons, so it is reset before the texture it names is deleted.
  skin_texture = {};
  glDeleteTextures(1, &tex);
}

TEST_F(ButtonDrawTest, TexturedButtonIsHittableOnlyWhenPainted) {
  zvr_texturedbutton b;
  b.set_box(1, 1, 3, 3);
  begin_frame();
  b.draw();
  // draw() alone adds nothing to the pick list. draw_texture makes the entry, under the button's
  // own id, so a button whose texture isn't painted can't be hit.
  EXPECT_TRUE(pick_list_entries().empty());
  gl_set_color(0.5f, 0.5f, 0.5f, 1.0f);
  b.draw_texture(0, 1.0, 1.0);
  ASSERT_EQ(pick_list_entries().size(), 1u);
  EXPECT_EQ(pick_list_entries()[0].id, b.id);
  zvr_layerpreviewbutton preview;
  EXPECT_EQ(preview.get_type_id(), 15);
}

}  // namespace
