// A route on the canvas: where its box goes, when it is drawn and hit, and
// what its box and buttons do with the mouse, in a real window.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <memory>

#include <wx/frame.h>

#include "canvas_projection.h"
#include "core/config.h"
#include "core/gl_state_cache.h"
#include "core/modal_answers.h"
#include "core/process_state.h"
#include "core/singleton.h"
#include "gl_test_window.h"
#include "test_environment.h"
#include "widgets/pick_list.h"
#include "widgets/route.h"
#include "widgets/text_renderer.h"
#include "widgets/widget.h"
#include "widgets/widget_registry.h"

namespace {

// The canvas is 17 units wide, so 340 / 17 gives 20 pixels per unit and the height of 200 comes to
// 10 units.
constexpr int k_width = 340;  // 20 pixels per unit
constexpr int k_height = 200;

using rgba = std::array<uint8_t, 4>;

class end_widget : public zvr_widget {
 public:
  // A type of 3 lets the widget pass for the panel that deletes a route dropped on it; the ends of
  // a route keep 22.
  explicit end_widget(int32_t type = 22) : type_(type) {}
  int32_t get_type_id() const override { return type_; }
  void draw() override {
    gl_set_color(0.0f, 0.0f, 1.0f, 1.0f);
    zvr_widget::draw();
  }

 private:
  int32_t type_;
};

TEST(RouteBoxPlacement, MidpointOfTheEndsMovedByTheDragsAndKeptOnTheCanvas) {
  // A 1700 by 1000 canvas: 100 pixels per unit; right limit 1400, top limit 850.
  const float none[2] = {0, 0};
  // Ends and drags are in pixels, the expected lower-left corner in units. In the second row the
  // midpoint is ((100 + 500) / 2, (100 + 300) / 2) = (300, 200); drags of (50, -20) and (10, 10)
  // move it to (360, 190), which is (3.6, 1.9) at 100 pixels per unit.
  struct row {
    t_rect4f s, t;
    float offset[2], drag[2];
    float x1, y1;  // units
    const char* why;
  };
  const row rows[] = {
      {{100, 100, 200, 150}, {500, 300, 600, 350}, {0, 0}, {0, 0}, 3.0f, 2.0f, "the midpoint of the lower-left corners"},
      {{100, 100, 200, 150}, {500, 300, 600, 350}, {50, -20}, {10, 10}, 3.6f, 1.9f, "finished and running drags add up"},
      {{100, 100, 200, 150}, {500, 300, 600, 350}, {5000, 0}, {0, 0}, 14.0f, 2.0f, "right: the left side at 14/17 of the width"},
      {{100, 100, 200, 150}, {500, 300, 600, 350}, {-5000, -5000}, {0, 0}, 0.1f, 0.1f, "left and bottom: 10 pixels in"},
      {{100, 100, 200, 150}, {500, 300, 600, 350}, {0, 5000}, {0, 0}, 3.0f, 8.5f, "top: the lower side 1.5/17 widths down"},
  };
  for (const row& r : rows) {
    const t_rect4f b = zvr_route::place_box(r.s, r.t, r.offset, r.drag, 1700, 1000);
    EXPECT_NEAR(b.x1, r.x1, 1e-4f) << r.why;
    EXPECT_NEAR(b.y1, r.y1, 1e-4f) << r.why;
    // The limits shift the box and do not shrink it: it stays 2 by 1 units.
    EXPECT_NEAR(b.x2 - b.x1, 2.0f, 1e-5f);
    EXPECT_NEAR(b.y2 - b.y1, 1.0f, 1e-5f);
  }
  EXPECT_NEAR(zvr_route::place_box({0, 0, 1, 1}, {0, 0, 1, 1}, none, none, 1700, 1000).x2, 2.1f, 1e-4f);
}

class RouteWidgetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ZVR_REQUIRE_DISPLAY();
    win = std::make_unique<zvr_test::gl_test_window>(k_width, k_height);
    ASSERT_TRUE(win->ok());
    // Done before the first gl_set call, so that state remembered from an earlier test's context
    // is not taken for this one's.
    gl_state_cache_reset();
    zvr_test::use_canvas_projection(k_width, k_height);
    gl_set_enabled(GL_BLEND, true);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    gl_set_enabled(GL_DEPTH_TEST, false);
    zvr_modal_answers::clear();
    settings = std::make_unique<SingletonAccessor<zvr_config>>();  // kept, not reloaded, between uses
    g_widgetregistry = new zvr_widgetregistry;
    set_frame_time(1000.0);
    // Ends at pixels (20, 20)-(60, 40) and (220, 120)-(260, 140): the box
    // goes to (120, 70), units (6, 3.5)-(8, 4.5).
    source = new end_widget;
    source->set_box(1, 1, 3, 2);
    target = new end_widget;
    target->set_box(11, 6, 13, 7);
    source->register_root();
    target->register_root();
    // Storing the target in the source creates the route, which joins the source's outgoing list
    // and the target's incoming list.
    source->store_w(zvr_wptr<zvr_widget>(target));
    route = source->outgoing_routes->back().get();
  }
  // GoogleTest also runs this when SetUp stopped early, so the window and settings may still be
  // null here. The links are reset because a test may have replaced editor_tab_kind.
  void TearDown() override {
    route_links() = t_route_links();
    zvr_modal_answers::clear();
    // Both ends are deleted with the registry, so source, target and route must not be used after
    // this.
    delete g_widgetregistry;
    g_widgetregistry = nullptr;
    if (win) win->make_current();
    gl_state_cache_reset();
    win.reset();
    set_frame_time(0.0);
    // An accepted formula edit stores the editor's position in this section; later tests must not
    // find it.
    if (settings) (*settings)->remove_section("/dialogroute/");
    settings.reset();
  }
  // Runs one canvas frame: the pick list is opened for the live widgets before they are processed,
  // and the clock moves on by 40. glFinish completes the drawing before a test reads pixels.
  void frame() {
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    pick_list_begin_frame(g_widgetregistry->live_widget_count());
    set_frame_time(frame_time.load() + 40.0);
    g_widgetregistry->process_frame();
    glFinish();
  }
  zvr_widget_id front_at(int x, int y) const {
    const auto ids = zvr_widget::pick_at(x, y);
    return ids.empty() ? -1 : ids.front();
  }
  // One event as mouse dispatch hands it over.
  void send(zvr_widget& w, int kind, int x, int y) {
    // The tests use kind 0 for a press, -1 for a move during a drag, 1 for a release and 2 for a
    // double click. The event goes straight to the given widget, so no hit test chooses the
    // receiver.
    t_widget_mouse_event e{k_width, k_height, x, y, w.screen_rect.x1, w.screen_rect.y1,
                           w.screen_rect.x2, w.screen_rect.y2, kind, 0};
    g_widgetregistry->deliver_mouse_event(zvr_wptr<zvr_widget>(&w), e);
  }
  void click(zvr_widget& w) {
    send(w, 0, 0, 0);
    send(w, 1, 0, 0);
  }
  static bool is(const rgba& px, int r, int g, int b) {
    return std::abs(px[0] - r) <= 3 && std::abs(px[1] - g) <= 3 && std::abs(px[2] - b) <= 3;
  }

  std::unique_ptr<SingletonAccessor<zvr_config>> settings;
  std::unique_ptr<zvr_test::gl_test_window> win;
  end_widget* source = nullptr;  // roots: the registry deletes them
  end_widget* target = nullptr;
  zvr_route* route = nullptr;
};

TEST_F(RouteWidgetTest, DrawnAndHitOnlyInTheLiveEditorWhileAnEndIsToggled) {
  source->setValue(0.4f);
  frame();
  frame();
  EXPECT_EQ(front_at(130, 78), -1) << "hidden: nothing to hit";
  EXPECT_FLOAT_EQ(target->getValue(), 0.4f) << "but it runs";

  source->toggled = true;
  frame();
  frame();  // the pick entry comes from the box the previous frame placed
  EXPECT_EQ(front_at(130, 78), route->id);
  EXPECT_NEAR(route->box.x1, 6.0f, 1e-4f);
  EXPECT_NEAR(route->box.y1, 3.5f, 1e-4f);
  EXPECT_TRUE(is(win->read_pixel(130, 78), 38, 38, 38)) << "the dark box";
  EXPECT_TRUE(is(win->read_pixel(119, 80), 255, 255, 255) || is(win->read_pixel(120, 80), 255, 255, 255))
      << "white outline";
  // The line's level stretch from halfway (90) into the box (120), smoothed
  // over two rows, is dashed.
  auto yellowish = [](const rgba& p) { return p[0] > 60 && p[1] > 60 && p[2] < 30 && std::abs(p[0] - p[1]) < 30; };
  // Each of the 26 columns counts as yellow when either row is yellow; dashes and gaps must both
  // show up at least 8 times.
  int yellow = 0, dark = 0;
  for (int x = 92; x < 118; ++x)
    (yellowish(win->read_pixel(x, 70)) || yellowish(win->read_pixel(x, 69))) ? ++yellow : ++dark;
  EXPECT_GE(yellow, 8);
  EXPECT_GE(dark, 8) << "stippled, not solid";
  // Both points also lie inside the box, which spans (120, 70) to (160, 90), so the buttons must
  // come before it in the pick order.
  EXPECT_EQ(front_at(144, 86), route->pause_button.id) << "the buttons lie on the box";
  EXPECT_EQ(front_at(156, 86), route->delete_button.id);

  route_links().editor_tab_kind = [] { return 0; };  // the Preload tab
  frame();
  frame();
  EXPECT_EQ(front_at(130, 78), -1);
  EXPECT_TRUE(is(win->read_pixel(130, 78), 0, 0, 0));
}

TEST_F(RouteWidgetTest, DragMovesTheBoxAndOverTheLowerLeftPanelDeletesTheRoute) {
  target->toggled = true;
  frame();
  frame();
  send(*route, 0, 130, 78);
  send(*route, -1, 150, 88);
  // The delta counts from the press: 150 - 130 and 88 - 78 pixels. At 20 pixels per unit the box
  // moves from x 6 to 7 and from y 3.5 to 4.
  EXPECT_FLOAT_EQ(route->drag_delta[0], 20.0f);
  EXPECT_FLOAT_EQ(route->drag_delta[1], 10.0f);
  frame();
  EXPECT_NEAR(route->box.x1, 7.0f, 1e-4f) << "follows the drag in progress";
  // The release adds the running delta to the offset and clears it, so the drag is not counted
  // twice.
  send(*route, 1, 150, 88);
  EXPECT_FLOAT_EQ(route->offset[0], 20.0f);
  EXPECT_FLOAT_EQ(route->drag_delta[0], 0.0f);
  frame();
  EXPECT_NEAR(route->box.y1, 4.0f, 1e-4f) << "stays where it was dropped";

  end_widget panel(3);
  send(*route, 0, 150, 88);
  g_widgetregistry->drop_target = zvr_wptr<zvr_widget>(&panel);
  send(*route, -1, 10, 10);  // no release needed
  g_widgetregistry->drop_target = zvr_wptr<zvr_widget>();
  EXPECT_TRUE(source->outgoing_routes->empty());
  EXPECT_TRUE(target->incoming_routes->empty());
  // A weak pointer can still be made from route here, because the deletion so far only unlinked it
  // from both ends; the object goes during the next frame.
  const zvr_wptr<zvr_widget> gone(route);
  frame();
  EXPECT_FALSE(gone.get());
}

TEST_F(RouteWidgetTest, PauseMinimizeMaximizeAndDeleteButtonsAct) {
  end_widget* other = new end_widget;  // a second route between toggled ends
  other->register_root();
  other->store_w(zvr_wptr<zvr_widget>(target));
  zvr_route* other_route = other->outgoing_routes->back().get();
  other_route->set_running(false);  // it would write its source's 0 into the same target
  source->toggled = true;
  target->toggled = true;
  frame();
  frame();
  // The first route's box starts at (120, 70), so a hit at this point belongs to the second one.
  ASSERT_EQ(front_at(115, 65), other_route->id);

  source->setValue(0.3f);
  click(route->pause_button);
  EXPECT_FALSE(route->is_running());
  frame();
  EXPECT_FLOAT_EQ(target->getValue(), 0.0f) << "paused: the target keeps its value";
  click(route->pause_button);
  frame();
  EXPECT_FLOAT_EQ(target->getValue(), 0.3f);

  // Maximize opens the editor; the operator cancels.
  zvr_modal_answers::queue_result(wxID_CANCEL);
  click(route->maximize_button);
  // An empty answer queue shows that the editor did open and took the cancel.
  EXPECT_EQ(zvr_modal_answers::pending_results(), 0u);
  EXPECT_EQ(route->formula, "1.0 * x");

  // Minimize switches off both ends' toggles. The second route is hidden too, because its target
  // is one of them and its own source was not toggled.
  click(route->minimize_button);
  EXPECT_FALSE(source->toggled);
  EXPECT_FALSE(target->toggled);
  frame();
  frame();
  EXPECT_EQ(front_at(130, 78), -1);
  EXPECT_EQ(front_at(144, 86), -1) << "the buttons are hidden with the box";
  EXPECT_EQ(front_at(115, 65), -1) << "and so is the other route at the same target";

  const zvr_wptr<zvr_widget> gone(route);
  send(route->delete_button, 0, 0, 0);
  EXPECT_TRUE(gone.get()) << "a press alone deletes nothing";
  send(route->delete_button, 1, 0, 0);
  EXPECT_TRUE(source->outgoing_routes->empty());
  frame();
  EXPECT_FALSE(gone.get());
  ASSERT_EQ(target->incoming_routes->size(), 1u) << "the other route stays";
}

TEST_F(RouteWidgetTest, DoubleClickOnTheBoxEditsTheFormulaThatRunsOnTheNextFrame) {
  zvr_modal_answers::queue_result(wxID_OK);
  // The queued text stands for what the operator types; the part after // is kept in the formula
  // but not computed, so 0.8 gives 0.4.
  zvr_modal_answers::queue_file("0.5 * x // half");
  source->setValue(0.8f);
  send(*route, 2, 130, 78);
  EXPECT_EQ(route->formula, "0.5 * x // half");
  frame();
  EXPECT_FLOAT_EQ(target->getValue(), 0.4f);
  // -12345 is the default returned when posx is missing, so a different value means it was stored.
  EXPECT_NE((*settings)->get_int("/dialogroute/", "posx", -12345), -12345) << "OK stores the editor's place";

  zvr_modal_answers::queue_result(wxID_CANCEL);
  send(*route, 2, 130, 78);
  EXPECT_EQ(route->formula, "0.5 * x // half");
}

TEST_F(RouteWidgetTest, TheBoxShowsTheFirstTwelveCharactersOfTheFormula) {
  zvr_glfont font(zvr_test::resources_directory() + "skin/font/monda/Monda-Bold.ttf");
  font.set_measure_window(win->frame());
  // The global points at a local font, so it is set back to null before the font goes out of
  // scope.
  g_glfont = &font;
  route->set_formula("1.0 - x // invert the source");
  source->toggled = true;
  frame();
  frame();
  g_glfont = nullptr;
  zvr_glfont::t_geometry_info info{};
  // A text has a geometry entry once it was drawn at that size. The cut text is 12 characters
  // long, spaces included, and the full one must not have been drawn.
  EXPECT_TRUE(font.geometry_info(18, "1.0 - x // i", &info));
  EXPECT_FALSE(font.geometry_info(18, "1.0 - x // invert the source", &info));
  int bright = 0;
  for (int x = 120; x < 160; ++x)
    for (int y = 70; y < 90; ++y) bright += win->read_pixel(x, y)[0] > 200 && win->read_pixel(x, y)[2] > 200;
  EXPECT_GT(bright, 60) << "white text and outline in the box";
}

}  // namespace
