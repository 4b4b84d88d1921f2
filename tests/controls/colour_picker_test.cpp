/*
 * Checks that the colour picker keeps its RGB sliders, HSV sliders and stored colour in step,
 * whichever of them changes. Input comes through the sliders, the swatch and label buttons, the
 * wheel, the colour dialog or XML, and the tests compare the colour with the notices a recording
 * parent receives. Kind 14 marks a colour taken from the wheel while the pointer is at work, kind
 * 15 a committed one. The wheel and layout tests need a window, since they depend on drawn pixels
 * and on rectangles set by draw().
 */
#include <GL/glew.h>
#include <gtest/gtest.h>

#include "control_test_support.h"
#include "controls/colour_picker.h"
#include "core/gl_state_cache.h"
#include "core/modal_answers.h"

using namespace zvr_ctest;

namespace {

class ColourPickerTest : public registry_test {
 protected:
  void TearDown() override {
    // Queued dialog answers are shared by the process. One left over from a failed test would
    // otherwise answer the next dialog.
    zvr_modal_answers::clear();
    registry_test::TearDown();
  }
};

// Turns a slider's 0 to 1 position into the number it stands for: a hue slider from 0 to 360 at
// 0.25 gives 90.
double shown(const zvr_slider& s) { return s.value_low + (s.value_high - s.value_low) * s.getValue(); }

TEST_F(ColourPickerTest, SlidersAreReachableAndChained) {
  zvr_colorpicker p;
  EXPECT_EQ(p.get_type_id(), 34);
  EXPECT_FLOAT_EQ(p.get_width(), 13.0f);
  EXPECT_FLOAT_EQ(p.get_height(), 5.0f);
  EXPECT_EQ(p.find_child("red").get(), static_cast<zvr_widget*>(&p.red_slider));
  EXPECT_EQ(p.find_child("VALUE").get(), static_cast<zvr_widget*>(&p.value_slider));
  EXPECT_EQ(p.hue_slider.value_high, 360.0);
  EXPECT_EQ(p.value_slider.value_low, 0.001);
  // The chain runs upwards through the column: green's next is red above it, and value at the
  // bottom has nothing before it.
  EXPECT_EQ(p.green_slider.spin.next_spinctrl.get(), &p.red_slider.spin);
  EXPECT_EQ(p.red_slider.spin.previous_spinctrl.get(), &p.green_slider.spin);
  EXPECT_FALSE(p.value_slider.spin.previous_spinctrl);
  EXPECT_EQ(p.label_button.text, "Colorpicker");
}

TEST_F(ColourPickerTest, RgbAndHsvStayConsistent) {
  zvr_colorpicker p;
  recording_parent parent;
  p.set_parent(wp(&parent), 2);
  p.set_colour(1.0f, 0.0f, 0.0f, 0.5f);
  EXPECT_TRUE(parent.notices.empty()) << "set_colour tells nobody";
  EXPECT_NEAR(shown(p.hue_slider), 0.0, 1e-4);
  EXPECT_NEAR(p.saturation_slider.getValue(), 1.0, 1e-6);

  struct row {
    zvr_slider_ext* slider;
    float value;
    float r, g, b;
  };
  // Each row starts from the colour the row before left, so the order is part of the test: red,
  // green by hue 120, red again by hue 360, yellow by adding green, then white, since saturation 0
  // leaves only the value of 1.
  const row rows[] = {
      {&p.hue_slider, 120.0f / 360.0f, 0, 1, 0},  // hue to green
      {&p.hue_slider, 1.0f, 1, 0, 0},             // 360 degrees is red again
      {&p.green_slider, 1.0f, 1, 1, 0},           // RGB side
      {&p.saturation_slider, 0.0f, 1, 1, 1},      // grey: hue becomes 0
  };
  for (const row& r : rows) {
    r.slider->setValue(r.value);
    // Stands in for the slider's release, so that the picker works out the other sliders. The
    // index goes as a float because child_changed takes floats.
    p.child_changed(static_cast<float>(r.slider->child_index), 0, 0, 1);
    EXPECT_NEAR(p.colour[0], r.r, 1e-4);
    EXPECT_NEAR(p.colour[1], r.g, 1e-4);
    EXPECT_NEAR(p.colour[2], r.b, 1e-4);
    EXPECT_NEAR(p.colour[3], 0.5f, 1e-6) << "alpha is kept";
    EXPECT_NEAR(p.red_slider.getValue(), r.r, 1e-4);
  }
  // Yellow had put the hue at 60; losing all saturation sends it back to 0.
  EXPECT_NEAR(shown(p.hue_slider), 0.0, 1e-4);
  EXPECT_EQ(parent.notices.back().kind, 15);

  // The Value slider at 0 stands for 0.001; a double click resets it to 1.
  p.value_slider.setValue(0.0f);
  // The largest component equals the HSV value. No child_changed call is made here, as the slider
  // reports to the picker by itself.
  EXPECT_NEAR(std::max({p.colour[0], p.colour[1], p.colour[2]}), 0.001f, 1e-6);
  p.value_slider.on_mouse(mouse(2));
  EXPECT_NEAR(p.value_slider.getValue(), 1.0f, 1e-6);
}

TEST_F(ColourPickerTest, SwatchAndLabelCommitOnRelease) {
  zvr_colorpicker p;
  recording_parent parent;
  p.set_parent(wp(&parent), 0);
  p.swatch_button.on_mouse(mouse(0));
  EXPECT_TRUE(parent.notices.empty());
  p.label_button.on_mouse(mouse(1));
  EXPECT_EQ(parent.kinds(), (std::vector<int>{15}));
}

TEST_F(ColourPickerTest, DialogColourHasFullAlphaAndCancelChangesNothing) {
  zvr_colorpicker p;
  recording_parent parent;
  p.set_parent(wp(&parent), 0);
  p.set_colour(0.2f, 0.2f, 0.2f, 0.3f);
  zvr_modal_answers::queue_result(-1);
  p.choose_with_dialog();
  EXPECT_TRUE(parent.notices.empty());
  EXPECT_NEAR(p.colour[3], 0.3f, 1e-6);
  // Split into bytes: red 0x33 is 51 / 255 = 0.2 and blue 0x99 is 153 / 255 = 0.6. The dialog has
  // no alpha, so the former 0.3 becomes 1.
  zvr_modal_answers::queue_result(0x336699);
  p.choose_with_dialog();
  EXPECT_NEAR(p.colour[0], 0x33 / 255.0f, 1e-6);
  EXPECT_NEAR(p.colour[2], 0x99 / 255.0f, 1e-6);
  EXPECT_EQ(p.colour[3], 1.0f);
  EXPECT_EQ(parent.kinds(), (std::vector<int>{15}));
}

TEST_F(ColourPickerTest, ColorPickerElementRoundTrips) {
  auto p = std::make_unique<zvr_colorpicker>();
  // These fractions are exact in binary, so they print short and the second save can match the
  // first letter for letter.
  p->set_colour(0.25f, 0.5f, 0.75f, 0.125f);
  const std::string first = saved_xml(*p);
  p.reset();
  EXPECT_NE(first.find("<ColorPicker Red=\"0.25\" Green=\"0.5\" Blue=\"0.75\" Alpha=\"0.125\"><Button value=\"0\""),
            std::string::npos)
      << first;
  zvr_colorpicker copy;
  recording_parent parent;
  copy.set_parent(wp(&parent), 0);
  copy.load_xml(parse(first)->RootElement()->FirstChildElement(), 0);
  EXPECT_EQ(saved_xml(copy), first);
  // Loading counts as a committed change and is reported, unlike set_colour.
  EXPECT_EQ(parent.notices.back().kind, 15);
  EXPECT_NEAR(copy.blue_slider.getValue(), 0.75f, 1e-6);

  copy.load_xml(parse("<ColorPicker Red=\"1\" Green=\"0\" Blue=\"0\"/>")->RootElement(), 0);
  EXPECT_EQ(copy.colour[3], 0.0f) << "no Alpha reads as 0";
}

class ColourPickerDrawTest : public gl_test {};

TEST_F(ColourPickerDrawTest, WheelGeometryLivesWithThePickers) {
  auto a = std::make_unique<zvr_colorpicker>();
  // The pickers share one vertex array. It is built for the first, survives while one is left,
  // goes with the last and is built anew for the next. All this must happen while the window's
  // context exists, so c too has to die before TearDown closes the window.
  const unsigned int vao = zvr_colorpicker::wheel_vertex_array();
  EXPECT_NE(vao, 0u);
  auto b = std::make_unique<zvr_colorpicker>();
  EXPECT_EQ(zvr_colorpicker::wheel_vertex_array(), vao) << "built once";
  a.reset();
  EXPECT_EQ(zvr_colorpicker::wheel_vertex_array(), vao);
  b.reset();
  EXPECT_EQ(zvr_colorpicker::wheel_vertex_array(), 0u);
  zvr_colorpicker c;
  EXPECT_NE(zvr_colorpicker::wheel_vertex_array(), 0u);
}

TEST_F(ColourPickerDrawTest, PickingTheWheelTakesTheColourUnderThePointer) {
  zvr_colorpicker p;
  recording_parent parent;
  p.set_parent(wp(&parent), 0);
  p.draw();  // closed: sets the height to 4 units (80 pixels)
  // The first draw changes the height from 5 to 4 units, so a second one on a cleared frame gives
  // the picture and rectangle that the clicks rely on.
  begin_frame();
  p.draw();
  EXPECT_FLOAT_EQ(p.get_height(), 4.0f);
  window->swap();
  // The wheel's centre: (0.1 unit + h/2 - 3 px) from the corner; its top rim is red.
  const float h = p.screen_rect.y2 - p.screen_rect.y1;
  const int cx = static_cast<int>(p.screen_rect.x1 + 2 + h / 2 - 3);
  const int cy = static_cast<int>(p.screen_rect.y1 + 2 + h / 2 - 3);
  // With h = 80 the centre lies 2 + 40 - 3 = 39 pixels from the corner, and this point 35 - 4 = 31
  // pixels above it, just inside the rim.
  const int top = cy + static_cast<int>(h / 2 - 5) - 4;
  const std::array<float, 4> r{p.screen_rect.x1, p.screen_rect.y1, p.screen_rect.x2, p.screen_rect.y2};
  p.on_mouse(mouse(0, cx + 1, top, r));
  EXPECT_GT(p.colour[0], 0.8f);
  EXPECT_LT(p.colour[2], 0.3f);
  EXPECT_EQ(p.colour[3], 1.0f);
  EXPECT_EQ(parent.kinds(), (std::vector<int>{14}));
  // Outside the wheel square, and on the background grey in its corner, nothing is taken.
  const float before = p.colour[0];
  p.on_mouse(mouse(-1, static_cast<int>(p.screen_rect.x2) - 3, cy, r));
  EXPECT_EQ(p.colour[0], before);
  p.on_mouse(mouse(-1, static_cast<int>(p.screen_rect.x1) + 7, static_cast<int>(p.screen_rect.y1) + 7, r));
  EXPECT_EQ(p.colour[0], before) << "the grey around the wheel";
  // Near the centre the wheel is almost white.
  p.on_mouse(mouse(-1, cx, cy, r));
  EXPECT_GT(p.colour[2], 0.8f);
  // All four events are reported, also the two that took no colour.
  EXPECT_EQ(parent.kinds(), (std::vector<int>{14, 14, 14, 14}));
}

TEST_F(ColourPickerDrawTest, OpenedViewShowsTheSliders) {
  zvr_colorpicker p;
  p.set_colour(0, 0, 1, 1);
  p.open_choice.setValue(1.0f);
  p.draw();
  // Opening adds room for the sliders: 9 units against 4 when closed.
  EXPECT_FLOAT_EQ(p.get_height(), 9.0f);
  EXPECT_FLOAT_EQ(p.value_slider.get_width(), p.saturation_slider.get_width());
  EXPECT_GT(p.red_slider.screen_rect.y1, p.value_slider.screen_rect.y1) << "Red on top, Value at the bottom";
  window->swap();
}

}  // namespace
