/*
 * Feeds the slider controls made-up wheel, key and mouse events through receive() and on_mouse(),
 * then checks the value, the notices a recording parent collected, the saved XML or the drawn
 * pixels. Linked sliders reach each other through the sets handed to set_transformset() and depend
 * on one global flag, which the fixture switches back on after each test. Most checks need no
 * drawing and use the registry fixture; the drawing tests at the end use a GL fixture and read
 * pixels back. In the tables, each row gets a freshly built control, so no row depends on the one
 * before it.
 */
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <memory>

#include "control_test_support.h"
#include "controls/audio_slider.h"
#include "controls/extended_slider.h"
#include "controls/scrollbar.h"
#include "controls/slider.h"
#include "controls/transform_set.h"
#include "core/gl_state_cache.h"
#include "core/matrix_stack.h"

using namespace zvr_ctest;

namespace {

class SliderTest : public registry_test {
 protected:
  void TearDown() override {
    // The flag is global, so a test that stopped while it was off would leave linking disabled for
    // the tests that follow.
    transformset_linking_enabled = true;
    registry_test::TearDown();
  }
};

// The sliders stay owned by the caller; the set only refers to them. One set naming every slider,
// the receiver included, can be given to all of them.
t_transformset set_of(std::initializer_list<zvr_slider*> members) {
  t_transformset s;
  for (zvr_slider* m : members) s.insert(zvr_wptr<zvr_widget_transformset_member>(m));
  return s;
}

TEST_F(SliderTest, LinkedSlidersMoveByTheSameDifference) {
  zvr_slider a, b, c;
  const t_transformset all = set_of({&a, &b, &c});
  for (zvr_slider* s : {&a, &b, &c}) s->set_transformset(all);
  // The set handed over names three sliders, but each one leaves itself out of its own copy, so
  // two remain.
  EXPECT_EQ(a.get_transformset().size(), 2u);
  EXPECT_EQ(a.get_transformset().count(zvr_wptr<zvr_widget_transformset_member>(&a)), 0u);
  b.setValue(0.2f);  // a and c start at 0.5, so b's change of -0.3 moves them too
  EXPECT_FLOAT_EQ(a.getValue(), 0.2f);
  EXPECT_FLOAT_EQ(c.getValue(), 0.2f);
  c.setValue(0.3f);
  EXPECT_FLOAT_EQ(a.getValue(), 0.3f);
  EXPECT_FLOAT_EQ(b.getValue(), 0.3f);

  transformset_linking_enabled = false;  // Alt held
  // With linking off, a jumps from 0.3 to 0.9 and b stays, which opens a gap of 0.6 for the next
  // step.
  a.setValue(0.9f);
  EXPECT_FLOAT_EQ(b.getValue(), 0.3f);
  transformset_linking_enabled = true;
  // Only the difference travels: a moves by 0.1, so b goes from 0.3 to 0.4 and the gap of 0.6
  // stays. Copying the value would have put b at 1.0.
  a.setValue(1.0f);
  EXPECT_FLOAT_EQ(b.getValue(), 0.4f);
}

TEST_F(SliderTest, LinkedMembersKeepTheirDistancePastAnEnd) {
  for (bool keep : {true, false}) {
    zvr_slider driver, follower;
    follower.keep_unclamped_value = keep;
    driver.set_transformset(set_of({&driver, &follower}));
    driver.setValue(0.2f);  // follower stays where it is: it has no links of its own to driver
    // The follower was given no set of its own, so this change does not travel back and the driver
    // stays at 0.2.
    follower.zvr_widget_transformset_member::setValue(0.9f);
    driver.setValue(0.5f);
    EXPECT_FLOAT_EQ(follower.getValue(), 1.0f);
    driver.setValue(0.2f);
    // The driver's +0.3 took the follower to 1.2, shown as 1.0. Going back by 0.3 gives 1.2 - 0.3
    // = 0.9 if the unclamped value was kept, and 1.0 - 0.3 = 0.7 if it was not.
    EXPECT_FLOAT_EQ(follower.getValue(), keep ? 0.9f : 0.7f) << keep;
  }
}

TEST_F(SliderTest, DestroyedMemberLeavesTheSetWorkingForTheOthers) {
  zvr_slider a, b;
  auto gone = std::make_unique<zvr_slider>();
  const t_transformset all = set_of({&a, &b, gone.get()});
  for (zvr_slider* s : {&a, &b, gone.get()}) s->set_transformset(all);
  gone.reset();
  a.setValue(0.7f);
  EXPECT_FLOAT_EQ(b.getValue(), 0.7f);
  // The entry of the destroyed slider has gone from the set, which leaves b alone.
  EXPECT_EQ(a.get_transformset().size(), 1u);
  // A set handed over while holding a dead member is cleaned as it is used.
  auto dead = std::make_unique<zvr_slider>();
  // The set must be built while all three sliders are alive; the third is destroyed before a
  // receives it.
  const t_transformset stale = set_of({&a, &b, dead.get()});
  dead.reset();
  a.set_transformset(stale);
  EXPECT_NO_THROW(a.setValue(0.1f));
  EXPECT_FLOAT_EQ(b.getValue(), 0.1f);
}

TEST_F(SliderTest, SetValueReportsKindFour) {
  recording_parent parent;
  zvr_slider s;
  // The index given here comes back in each notice, which lets a parent tell its children apart.
  s.set_parent(wp(&parent), 5);
  s.setValue(0.25f);
  ASSERT_EQ(parent.notices.size(), 1u);
  EXPECT_EQ(parent.notices[0].index, 5);
  EXPECT_EQ(parent.notices[0].kind, 4);
  EXPECT_FLOAT_EQ(parent.notices[0].value, 0.25f);
}

TEST_F(SliderTest, WheelStepsOneStepPerEvent) {
  struct row {
    int rotation;
    bool shift;
    bool reverse;
    float expected;
  };
  // Only the sign of the rotation counts, not its size: 120 adds 0.01, while 1200 and -1 with
  // Shift move by 0.1 each. Reversing the wheel flips the sign, and a rotation of 0 changes
  // nothing.
  const row rows[] = {{120, false, false, 0.51f}, {-120, false, false, 0.49f}, {1200, true, false, 0.6f},
                      {-1, true, false, 0.4f},    {120, false, true, 0.49f},   {0, false, false, 0.5f}};
  for (const row& r : rows) {
    set_reverse_wheel(r.reverse);
    recording_parent parent;
    zvr_slider s;
    s.set_parent(wp(&parent), 0);
    wxMouseEvent e = wheel(r.rotation, r.shift);
    EXPECT_EQ(s.receive(e), 0);
    EXPECT_NEAR(s.getValue(), r.expected, 1e-6) << r.rotation << r.shift << r.reverse;
    if (r.rotation != 0) {
      // One wheel event gives two notices in this order: 4 from the change of value, then -1.
      EXPECT_EQ(parent.kinds(), (std::vector<int>{4, -1}));
    } else {
      EXPECT_TRUE(parent.notices.empty());
    }
  }
}

TEST_F(SliderTest, ArrowKeysStepOnceWhateverTheToolkitSends) {
  struct row {
    int code;
    bool shift;
    float expected;
  };
  const row rows[] = {{WXK_UP, false, 0.51f},   {WXK_RIGHT, false, 0.51f}, {WXK_DOWN, false, 0.49f},
                      {WXK_LEFT, true, 0.4f},   {WXK_NUMPAD_UP, false, 0.51f}, {'a', false, 0.5f}};
  for (const row& r : rows) {
    // A character event alone, and a key-down followed by its character event.
    for (bool with_down : {false, true}) {
      zvr_slider s;
      if (with_down) {
        zvr_wxkeyevent down = key(0, r.code, r.shift);
        s.receive(down);
      }
      // If the key-down and the character event both stepped, the Up row would end at 0.52 instead
      // of 0.51.
      zvr_wxkeyevent ch = key(2, r.code, r.shift);
      s.receive(ch);
      zvr_wxkeyevent up = key(1, r.code, r.shift);
      s.receive(up);
      EXPECT_NEAR(s.getValue(), r.expected, 1e-6) << r.code << " down first: " << with_down;
    }
  }
}

TEST_F(SliderTest, ValueFromTheMousePosition) {
  struct row {
    int x, y;
    std::array<float, 4> rect;
    float expected;
  };
  const row rows[] = {
      {33, 5, {0, 0, 100, 10}, 0.33f},   // horizontal: wider than high
      {-20, 5, {0, 0, 100, 10}, 0.0f},   // beyond the left end
      {150, 5, {0, 0, 100, 10}, 1.0f},   // beyond the right end
      {5, 75, {0, 50, 10, 150}, 0.25f},  // vertical: taller than wide
      {5, 99, {0, 0, 10, 200}, 0.495f},  // truncated to thousandths
  };
  // The rectangle is x1, y1, x2, y2 and its longer side picks the axis. In the fourth row the
  // height of 100 wins, and (75 - 50) / 100 = 0.25.
  for (const row& r : rows) EXPECT_NEAR(zvr_slider::value_at(mouse(1, r.x, r.y, r.rect)), r.expected, 1e-6);
}

TEST_F(SliderTest, MouseReleaseSetsTheValueOrExpandsFirst) {
  recording_parent parent;
  zvr_slider s;
  s.set_parent(wp(&parent), 0);
  s.set_box(0, 0, 5, 1);
  EXPECT_TRUE(s.is_expanded());
  s.on_mouse(mouse(1, 25, 5, {0, 0, 100, 10}));
  EXPECT_FLOAT_EQ(s.getValue(), 0.25f);
  // The new value is reported first, then the release itself.
  EXPECT_EQ(parent.kinds(), (std::vector<int>{4, 1}));

  zvr_slider loose;  // box written directly, as loading does
  // Writing the box directly bypasses set_box(), so the slider is not expanded yet and its first
  // release is used up by expanding.
  loose.box = {0, 0, 2, 1};
  loose.on_mouse(mouse(1, 90, 5, {0, 0, 100, 10}));
  EXPECT_FLOAT_EQ(loose.getValue(), 0.5f) << "the first release only expands";
  EXPECT_TRUE(loose.is_expanded());
  EXPECT_FLOAT_EQ(loose.box.y1, -2.0f);
  loose.on_mouse(mouse(5));
  EXPECT_FLOAT_EQ(loose.box.x2, 2.0f);
  EXPECT_FLOAT_EQ(loose.box.y2, 1.0f);

  s.setDefaultValue(0.75f);
  // Event 2 goes to the default value, whatever the pointer position.
  s.on_mouse(mouse(2));
  EXPECT_FLOAT_EQ(s.getValue(), 0.75f);
}

TEST_F(SliderTest, SliderElementRoundTripsAndReadsItsRange) {
  auto s = std::make_unique<zvr_slider>();
  s->setValue(0.125f);
  const std::string first = saved_xml(*s);
  EXPECT_NE(first.find("<Slider value=\"0.125\""), std::string::npos) << first;
  // The original is destroyed before its text is loaded, so the exact comparison below never has
  // both sliders alive at once.
  s.reset();
  zvr_slider copy;
  copy.load_xml(parse(first)->RootElement()->FirstChildElement(), 0);
  EXPECT_EQ(saved_xml(copy), first);

  struct row {
    const char* xml;
    float value;
    double lo, hi;
  };
  // Bounds in the wrong order are swapped, a lone loval is ignored so the range stays 0 to 1, and
  // a value that is no number leaves the initial 0.5.
  const row rows[] = {{"<Slider loval=\"5\" hival=\"2\"/>", 0.5f, 2, 5},
                      {"<Slider value=\"0.3\" loval=\"5\"/>", 0.3f, 0, 1},
                      {"<Slider value=\"nothing\"/>", 0.5f, 0, 1}};
  for (const row& r : rows) {
    zvr_slider t;
    t.load_xml(parse(r.xml)->RootElement(), 0);
    EXPECT_FLOAT_EQ(t.getValue(), r.value) << r.xml;
    EXPECT_EQ(t.value_low, r.lo) << r.xml;
    EXPECT_EQ(t.value_high, r.hi) << r.xml;
  }
}

TEST_F(SliderTest, ExtendedSliderLaysOutThreeToThreeToTwo) {
  zvr_slider_ext s;
  // The total width of 20 is shared 3:3:2, which gives 7.5 for the label, 7.5 for the slider and 5
  // for the spin control.
  EXPECT_FLOAT_EQ(s.label_box.x2, 7.5f);
  EXPECT_FLOAT_EQ(s.box.x2, 7.5f);
  EXPECT_FLOAT_EQ(s.spin.get_width(), 5.0f);
  EXPECT_FLOAT_EQ(s.get_width(), 20.0f);
  EXPECT_EQ(s.get_type_id(), 2);
  EXPECT_EQ(s.spin.target.get(), static_cast<zvr_widget*>(&s));

  s.setValue(0.5f);
  auto doc = parse("<Slider value=\"0.75\"><InnerWidget bboxx2=\"3\" bboxy2=\"2\"/></Slider>");
  s.load_xml(doc->RootElement(), 0);
  EXPECT_FLOAT_EQ(s.getValue(), 0.75f);
  // The 3 by 2 box in the element does not replace the computed layout; only the value is taken
  // over.
  EXPECT_FLOAT_EQ(s.box.x2, 7.5f);
  EXPECT_FLOAT_EQ(s.box.y2, 1.0f);
}

TEST_F(SliderTest, ScrollBarDragFollowsTheFreeTrack) {
  EXPECT_EQ(zvr_scrollbar::track_length(150.0f), 150.0f);
  // Beyond 150 pixels, 32 are kept free at each end: 151 - 64 = 87.
  EXPECT_EQ(zvr_scrollbar::track_length(151.0f), 87.0f);
  zvr_scrollbar bar;
  EXPECT_EQ(bar.get_type_id(), 21);
  bar.thumb_size = 0.25f;
  bar.setValue(0.2f);
  const std::array<float, 4> rect{0, 0, 17, 400};  // vertical, 400 high: track 336, free 252
  bar.on_mouse(mouse(0, 5, 100, rect));
  bar.on_mouse(mouse(-1, 5, 226, rect));
  // The pointer moved 126 of the 252 free pixels, which adds 0.5 to the starting 0.2.
  EXPECT_NEAR(bar.getValue(), 0.7f, 1e-6);
  EXPECT_TRUE(bar.dragging);
  bar.on_mouse(mouse(-2, 5, 226, rect));
  EXPECT_FALSE(bar.dragging);

  bar.thumb_size = 1.0f;  // a full thumb ignores drags
  // With thumb_size 1 the free track is 336 - 336 = 0 pixels, so there is no distance to divide
  // the movement by.
  bar.on_mouse(mouse(0, 5, 100, rect));
  bar.on_mouse(mouse(-1, 5, 300, rect));
  EXPECT_NEAR(bar.getValue(), 0.7f, 1e-6);
}

// ---- drawing ----

class SliderDrawTest : public gl_test {};

TEST_F(SliderDrawTest, FillsUpToTheValueWithAHandle) {
  zvr_slider s;
  s.set_box(1, 1, 2, 6);  // vertical: 20 x 100 pixels from (20, 20)
  s.setValue(0.5f);
  s.draw();
  EXPECT_EQ(pixel(30, 40)[0], 255) << "orange below the value";
  EXPECT_NEAR(pixel(30, 40)[1], 161, 1);
  EXPECT_NEAR(pixel(30, 100)[0], 115, 1) << "track above the value";
  // The 3-pixel handle ends at the value: rows 67..69 white over orange.
  EXPECT_GT(pixel(30, 68)[2], 140);
  // Blue tells the white handle from the orange fill. Row 64 must still be plain orange, so a
  // thicker handle would fail here.
  EXPECT_LT(pixel(30, 64)[2], 10);
}

TEST_F(SliderDrawTest, AudioFaderLightsItsMeterUpToTheLevel) {
  zvr_audioslider s;
  s.set_box(1, 1, 2, 6);
  // The value stays 0 while only the level changes, which shows that the meter does not follow the
  // fader.
  s.setValue(0.0f);
  for (double level : {0.0, 1.0}) {
    begin_frame();
    s.level = level;
    s.draw();
    const auto p = pixel(30, 25);  // the green band
    if (level > 0.5)
      EXPECT_GT(p[1], 230) << "lit";
    else
      EXPECT_LT(p[1], 120) << "dim";
  }
}

TEST_F(SliderDrawTest, ScrollBarThumbReachesTheEndsOfItsTrack) {
  // A vertical bar 160 pixels long lies in the 17 pixels left of its origin;
  // beyond 150 pixels 32 pixels at each end are kept for the arrows.
  struct row {
    float value;
    int thumb_y, free_y;  // a row inside the thumb, one outside it
  };
  // The track runs from row 32 to 128. At value 1 the thumb covers 104 to 128, so 127 is inside
  // and 129 outside; at value 0 it covers 32 to 56, so 33 is inside and 31 outside.
  const row rows[] = {{1.0f, 120, 100}, {0.0f, 40, 60}, {1.0f, 127, 129}, {0.0f, 33, 31}};
  for (const row& r : rows) {
    zvr_scrollbar bar;
    bar.thumb_size = 0.25f;  // 24 of 96 pixels
    bar.set_box(0, 0, 1, 8);
    bar.setValue(r.value);
    begin_frame();
    // Five units are 100 pixels, so the bar covers columns 83 to 100 and column 91 runs through
    // its middle.
    matrix_translate(5.0f, 0.0f, 0.0f);
    bar.draw();
    EXPECT_NEAR(bar.screen_rect.x1, 83.0f, 0.01f);
    EXPECT_NEAR(pixel(91, r.thumb_y)[0], 143, 3) << r.value << " at " << r.thumb_y;
    EXPECT_NEAR(pixel(91, r.free_y)[0], 204, 3) << r.value << " at " << r.free_y;
  }
}

}  // namespace
