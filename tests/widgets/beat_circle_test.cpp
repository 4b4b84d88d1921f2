// The beat circle: the phase it accumulates at its speeds, its output modes,
// its menu, its drops and its pie drawn in a real window.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <memory>
#include <vector>

#include <wx/menu.h>

#include "canvas_projection.h"
#include "core/gl_state_cache.h"
#include "gl_test_window.h"
#include "test_environment.h"
#include "widgets/beat_circle.h"
#include "widgets/pick_list.h"
#include "widgets/widget.h"
#include "widgets/widget_registry.h"

namespace {

// A widget whose type id the test chooses, because a release is handled according to the type
// under the mouse. It also records the index, value and kind of each child_changed call, which
// lets it serve as the circle's parent.
class typed_widget : public zvr_widget {
 public:
  explicit typed_widget(int32_t type) : type_(type) {}
  int32_t get_type_id() const override { return type_; }
  void child_changed(float index, float v, float, float kind) override { heard.push_back({index, v, kind}); }
  struct note {
    float index, value, kind;
  };
  std::vector<note> heard;

 private:
  int32_t type_;
};

// Gives each test a new registry. Circles that are local to a test body are destroyed before
// TearDown deletes the registry, so they don't outlive it.
class BeatCircleTest : public ::testing::Test {
 protected:
  void SetUp() override { g_widgetregistry = new zvr_widgetregistry; }
  void TearDown() override {
    // The links are shared by all circles, and a test may install lambdas that refer to its own
    // local variables. They are replaced here, before another test could call them.
    beatcircle_links() = t_beatcircle_links();
    delete g_widgetregistry;
  }
  // The outputs for the inputs, one setValue each.
  static std::vector<float> outputs(zvr_beatcircle& c, const std::vector<float>& inputs) {
    std::vector<float> out;
    for (float v : inputs) {
      c.setValue(v);
      out.push_back(c.getValue());
    }
    return out;
  }
};

TEST_F(BeatCircleTest, OutputFollowsThePhaseBySpeedAndMode) {
  struct row {
    int32_t output, speed;  // menu ids
    std::vector<float> inputs, expected;
    const char* why;
  };
  // Each input adds its forward step, times the speed, to the phase. From 0.9 to 0.2 the step is
  // 0.3, and 1.2 wraps to 0.2. An unchanged input counts as a full step of 1, so at quarter speed
  // 0.1 becomes 0.35. Bounce runs over two cycles: a phase of 1.25 gives 0.75 on the way down, and
  // 2.25 gives 0.25 going up again.
  const row rows[] = {
      {6000, 6004, {0.1f, 0.4f, 0.9f, 0.2f}, {0.1f, 0.4f, 0.9f, 0.2f}, "slope: the last step 0.3 crosses the wrap"},
      {6000, 6002, {0.25f, 0.5f, 0.75f, 0.0f, 0.25f}, {0.0625f, 0.125f, 0.1875f, 0.25f, 0.3125f},
       "quarter speed: four beats per cycle"},
      {6000, 6003, {0.25f, 0.5f, 0.75f, 0.0f}, {0.125f, 0.25f, 0.375f, 0.5f}, "half speed"},
      {6000, 6005, {0.25f, 0.5f, 0.75f, 0.0f}, {0.5f, 0.0f, 0.5f, 0.0f}, "double speed wraps twice per beat"},
      {5999, 6004, {0.25f, 0.5f, 0.75f, 0.0f, 0.25f, 0.5f, 0.75f, 0.0f, 0.25f},
       {0.25f, 0.5f, 0.75f, 1.0f, 0.75f, 0.5f, 0.25f, 0.0f, 0.25f}, "bounce: up one cycle, down the next"},
      {6000, 6004, {0.3f, 0.3f}, {0.3f, 0.3f}, "the same input is a whole beat: normal speed stays"},
      {6000, 6002, {0.4f, 0.4f}, {0.1f, 0.35f}, "a whole beat at quarter speed moves by 0.25"},
  };
  for (const row& r : rows) {
    // A new circle for each row, so that the phase starts at 0 and no earlier input is remembered.
    zvr_beatcircle circle;
    circle.on_menu_item(r.output);
    circle.on_menu_item(r.speed);
    const std::vector<float> got = outputs(circle, r.inputs);
    ASSERT_EQ(got.size(), r.expected.size());
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], r.expected[i], 1e-5f) << r.why << ", step " << i;
  }
}

TEST_F(BeatCircleTest, StopHoldsTheValueWhileThePhaseRunsOn) {
  zvr_beatcircle circle;
  circle.on_menu_item(6000);  // Slope
  circle.setValue(0.2f);
  circle.on_menu_item(6001);  // Stop
  for (float v : {0.4f, 0.6f}) circle.setValue(v);
  EXPECT_FLOAT_EQ(circle.getValue(), 0.2f);
  circle.on_menu_item(6000);
  circle.setValue(0.7f);
  EXPECT_NEAR(circle.getValue(), 0.7f, 1e-6f) << "continues from the phase, not from where it stopped";
}

TEST_F(BeatCircleTest, MenuStartsAtBounceNormalAndChecksTheCurrentModes) {
  ZVR_REQUIRE_DISPLAY();
  zvr_beatcircle circle;
  EXPECT_EQ(circle.output_mode, 0);
  EXPECT_EQ(circle.speed_mode, 2);
  wxMenu& menu = circle.context_menu();
  // Three output items, a separator and four speed items. The mode numbers count from the first id
  // of each group, so 6001 is output mode 2 and 6002 is speed mode 0.
  ASSERT_EQ(menu.GetMenuItemCount(), 8u);
  EXPECT_TRUE(menu.FindItemByPosition(3)->IsSeparator());
  EXPECT_EQ(menu.FindItemByPosition(1)->GetItemLabelText(), "Slope");
  EXPECT_EQ(menu.FindItemByPosition(1)->GetHelp(), "Let the value slope");
  EXPECT_TRUE(menu.IsChecked(5999));
  EXPECT_TRUE(menu.IsChecked(6004));

  // A chosen item reaches the circle through the toolkit's command event.
  wxCommandEvent choose(wxEVT_MENU, 6001);
  circle.ProcessEvent(choose);
  wxCommandEvent quarter(wxEVT_MENU, 6002);
  circle.ProcessEvent(quarter);
  EXPECT_EQ(circle.output_mode, 2);
  EXPECT_EQ(circle.speed_mode, 0);
  // Called again to bring the check marks up to date. The reference taken earlier is still used
  // for the checks, so the circle has to keep one menu and not build a new one for each call.
  circle.context_menu();
  EXPECT_TRUE(menu.IsChecked(6001));
  EXPECT_TRUE(menu.IsChecked(6002));
  EXPECT_FALSE(menu.IsChecked(5999));
}

TEST_F(BeatCircleTest, ReleaseOverAWidgetRoutesOrMapsByItsType) {
  zvr_beatcircle circle;
  typed_widget parent(22), slider(2), face(18), other(7);
  circle.set_parent(zvr_wptr<zvr_widget>(&parent), 4);
  bool shift = false;
  std::vector<const zvr_widget*> mapped;
  // Reads the local variable at each call, so the test can press and release Shift between drops.
  beatcircle_links().shift_held = [&shift] { return shift; };
  beatcircle_links().connect_map_face = [&mapped](zvr_widget& f, const zvr_wptr<zvr_widget>& dropped) {
    mapped.push_back(&f);
    mapped.push_back(dropped.get());
  };
  auto release_over = [&circle](zvr_widget* under) {
    // Stands in for the registry's own search for the widget under the mouse. It is cleared after
    // the event so that one release can't influence the next.
    g_widgetregistry->drop_target = zvr_wptr<zvr_widget>(under);
    t_widget_mouse_event e{340, 200, 10, 10, 0, 0, 20, 20, 1, 0};
    circle.on_mouse(e);
    g_widgetregistry->drop_target = zvr_wptr<zvr_widget>();
  };

  // The qualified name calls zvr_widget's setValue directly, so the value under test is put in
  // place without giving the circle an input step.
  circle.zvr_widget::setValue(0.4f);
  release_over(&slider);
  EXPECT_FALSE(circle.has_routes()) << "no route without Shift";
  // The release without Shift still reaches the parent once, with the index 4 given to set_parent,
  // the circle's value and kind 1.
  ASSERT_EQ(parent.heard.size(), 1u);
  EXPECT_FLOAT_EQ(parent.heard[0].index, 4);
  EXPECT_FLOAT_EQ(parent.heard[0].value, 0.4f);
  EXPECT_FLOAT_EQ(parent.heard[0].kind, 1);

  shift = true;
  release_over(&slider);
  ASSERT_TRUE(circle.outgoing_routes && circle.outgoing_routes->size() == 1u);
  EXPECT_EQ(zvr_route_target(*circle.outgoing_routes->front()).get(), &slider);

  // Shift is still held, yet a type 18 widget gets no route: the map link is called with the face
  // first and the dropped circle second.
  release_over(&face);
  EXPECT_EQ(mapped, (std::vector<const zvr_widget*>{&face, &circle}));
  // Another type, the circle itself and no widget at all add neither a route nor a mapping, so the
  // counts stay at 1 and 2.
  release_over(&other);
  release_over(&circle);
  release_over(nullptr);
  EXPECT_EQ(circle.outgoing_routes->size(), 1u);
  EXPECT_EQ(mapped.size(), 2u);
}

constexpr int k_width = 340;  // 20 pixels per unit
constexpr int k_height = 200;

// Draws in a real window with a new GL context for each test. Whatever is remembered about GL
// state or the pie has to be dropped along with the context it came from, at both ends of the
// test.
class BeatCircleDrawing : public ::testing::Test {
 protected:
  void SetUp() override {
    ZVR_REQUIRE_DISPLAY();
    win = std::make_unique<zvr_test::gl_test_window>(k_width, k_height);
    ASSERT_TRUE(win->ok());
    gl_state_cache_reset();
    zvr_beatcircle::forget_pie();  // made by another test's context
    zvr_test::use_canvas_projection(k_width, k_height);
    gl_set_enabled(GL_BLEND, true);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    gl_set_enabled(GL_DEPTH_TEST, false);
    g_widgetregistry = new zvr_widgetregistry;
  }
  void TearDown() override {
    delete g_widgetregistry;
    // TearDown also runs when SetUp stopped early, and win is then null. Otherwise the context is
    // made current before the pie is forgotten, and the window goes last.
    if (win) win->make_current();
    zvr_beatcircle::forget_pie();
    gl_state_cache_reset();
    win.reset();
  }
  void frame() {
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    // Comes before process_frame, so that the list is ready for what the widgets add while
    // drawing; pick_at reads the result after the frame.
    pick_list_begin_frame(g_widgetregistry->live_widget_count());
    g_widgetregistry->process_frame();
    // Waits until GL has finished drawing, so that the pixels read next belong to this frame.
    glFinish();
  }
  // Allows 3 steps per colour channel for rounding by the driver. Alpha isn't compared.
  static bool is(const std::array<uint8_t, 4>& px, int r, int g, int b) {
    return std::abs(px[0] - r) <= 3 && std::abs(px[1] - g) <= 3 && std::abs(px[2] - b) <= 3;
  }
  std::unique_ptr<zvr_test::gl_test_window> win;
};

TEST_F(BeatCircleDrawing, FirstFrameDrawsTheBoxThenThePieShowsTheValue) {
  auto* circle = new zvr_beatcircle;  // the registry deletes its roots
  circle->set_box(0, 0, 4, 4);        // 80 by 80 pixels, centre (40, 40), radius 40
  circle->register_root();
  circle->on_menu_item(6000);
  circle->setValue(0.5f);

  // The pie becomes ready during this frame but isn't drawn in it, so its colour is expected from
  // the second frame on.
  frame();
  EXPECT_TRUE(zvr_beatcircle::pie_ready());
  for (auto p : {win->read_pixel(60, 40), win->read_pixel(20, 40), win->read_pixel(60, 60)})
    EXPECT_TRUE(is(p, 115, 115, 115)) << "only the grey box in the first frame: " << int(p[0]) << "," << int(p[1]);
  EXPECT_EQ(zvr_widget::pick_at(40, 40).size(), 1u);

  frame();
  const auto right = win->read_pixel(60, 40), left = win->read_pixel(20, 40);
  EXPECT_TRUE(is(right, 255, 161, 0)) << int(right[0]) << "," << int(right[1]) << "," << int(right[2]);
  EXPECT_TRUE(is(left, 115, 115, 115)) << "half a circle, clockwise from the top";
  // The point is 38 pixels from the centre in both directions, about 54 in a straight line, and so
  // beyond the radius of 40 but still inside the box.
  EXPECT_TRUE(is(win->read_pixel(78, 78), 115, 115, 115)) << "the corner lies outside the circle";

  circle->setValue(0.25f);  // a step of 0.75 to the phase 0.25: only the upper right
  frame();
  // Rows count upwards from the bottom, so (55, 55) is the upper right quarter, (55, 25) the lower
  // right and (25, 55) the upper left.
  EXPECT_TRUE(is(win->read_pixel(55, 55), 255, 161, 0));
  EXPECT_TRUE(is(win->read_pixel(55, 25), 115, 115, 115));
  EXPECT_TRUE(is(win->read_pixel(25, 55), 115, 115, 115));
  // The pie's colour array left GL's colour where the cache says it is.
  float gl_colour[4];
  // GL leaves the current colour undefined after drawing with a colour array. It has to be set
  // again after the pie, or later drawing that relies on the cached colour could come out wrong.
  glGetFloatv(GL_CURRENT_COLOR, gl_colour);
  EXPECT_NEAR(gl_colour[0], gl_current_color().r, 1e-6f);
  EXPECT_NEAR(gl_colour[2], gl_current_color().b, 1e-6f);
}

}  // namespace
