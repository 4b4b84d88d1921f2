// Fast drags in the running program under the real pointer: a press, its
// moves and the release in one xdotool command, no pause and no frame
// between them, as a fast operator's flick gives them (the toolkit then
// hands over only the press and the release of most such flicks). Each
// draggable kind ends where the same drag at human speed leaves it.
#include <gtest/gtest.h>

#include <GL/glew.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <wx/filename.h>
#include <wx/image.h>

#include "app/gl_canvas.h"
#include "app/keystone_editor_setup.h"
#include "app/zvr_app.h"
#include "clips/clip.h"
#include "core/process_state.h"
#include "controls/panel.h"
#include "controls/pivot.h"
#include "controls/slider.h"
#include "controls/spline_control.h"
#include "filebrowser/file_browser_panel.h"
#include "media/globalmediacache.h"
#include "output_pictures.h"
#include "ui/editor.h"
#include "widgets/route.h"
#include "keystone/keystone_editor.h"
#include "keystone/keystone_element.h"
#include "keystone/keystone_pivot.h"
#include "keystone/navigator.h"
#include "real_keystone_editor.h"
#include "real_main_window.h"
#include "show/track.h"
#include "show/track_manager.h"
#include "test_environment.h"
#include "widgets/widget_registry.h"

namespace {

using zvr_test::pump_until;

std::string number(int v) { return std::to_string(v); }

// One command: a move to `from`, the press, `steps` moves on the way to
// `to`, the release; `keys_held` down before and up after.
std::vector<std::string> flick_args(const wxPoint& from, const wxPoint& to, int steps,
                                    const std::vector<std::string>& keys_held = {}) {
  std::vector<std::string> args;
  for (const std::string& k : keys_held) args.insert(args.end(), {"keydown", k});
  args.insert(args.end(), {"mousemove", number(from.x), number(from.y), "mousedown", "1"});
  // The product is taken before the integer division, so the last move lands exactly on `to`: 100
  // to 160 in 3 steps gives 120, 140, 160. With 0 steps the loop is skipped, and the release
  // happens where the press was.
  for (int i = 1; i <= steps; ++i)
    args.insert(args.end(), {"mousemove", number(from.x + (to.x - from.x) * i / steps),
                             number(from.y + (to.y - from.y) * i / steps)});
  args.insert(args.end(), {"mouseup", "1"});
  // The keys go up after the button, so the release itself still counts as made with them held.
  for (const std::string& k : keys_held) args.insert(args.end(), {"keyup", k});
  return args;
}

// The centre comes back in x1 and y1, the other two fields being zero. Canvas y grows upwards
// while pointer y grows downwards, which is why the checks below expect a pointer move of -40 to
// raise y1 by 40.
t_rect4f centre_of(const zvr_widget& w) {
  return {0.5f * (w.screen_rect.x1 + w.screen_rect.x2), 0.5f * (w.screen_rect.y1 + w.screen_rect.y2), 0.0f, 0.0f};
}

class RealFastDragKeystone : public zvr_test::real_keystone_editor_test {
 protected:
  void SetUp() override {
    open_shown_keystone_editor();
  }
  // The flick from a place the pointer is not at, then two frames.
  bool flick(const wxPoint& from, const wxPoint& to, int steps, const std::function<bool()>& done) {
    if (!move_to(from + wxPoint(-30, 20)) || !frame()) return false;
    // Both halves of the condition are needed. No widget is active before the press has been
    // handled either, so that alone could be true too early; a changed value alone could be seen
    // in the middle of the drag.
    if (!at_once(flick_args(from, to, steps), [&] { return g_widgetregistry->active_widget.get() == nullptr && done(); }))
      return false;
    // The callers compare screen rectangles next, and these have to come from frames drawn after
    // the release.
    return frame() && frame();
  }
};

struct keystone_case {
  const char* kind;
  int steps;
  std::function<void()> run;
};

// The cases share one editor and run in the order of the list, so a later one finds what the
// earlier ones left, such as the moved corner. Each takes its widgets and positions when it runs,
// not when the list is built.
TEST_F(RealFastDragKeystone, EachKindEndsWhereASlowDragLeavesIt) {
  zvr_keystone2* editor = editor_;
  const std::vector<keystone_case> cases = {
      {"the Keystone Settings grip, 400 px down (to its limit)", 4,
       [this, editor] {
         const wxPoint grip = screen_point_of(editor->settings_panel.resize_pivot, 0.5f, 0.5f);
         EXPECT_TRUE(flick(grip, wxPoint(grip.x, grip.y + 400), 4, [] { return true; }));
         // 400 px is further than the panel opens, so the drag ends at a known limit and can be
         // compared exactly instead of within a few pixels.
         EXPECT_FLOAT_EQ(editor->settings_panel.box.y1, -zvr_keystone2::settings_open_depth);
         EXPECT_FALSE(editor->settings_collapsed());
       }},
      {"a keystone corner, 60 px right and 40 px up", 1,
       [this, editor] {
         ASSERT_FALSE(editor->elements().empty());
         zvr_keystone2element& element = *editor->elements().front();
         ASSERT_TRUE(element.base.bshowconstruction);
         zvr_keystone2pivot& corner = *element.base.pivots[0];
         ASSERT_GT(corner.screen_rect.x2 - corner.screen_rect.x1, 4.0f) << "the corner's handle is not drawn";
         const t_rect4f before = centre_of(corner);
         const wxPoint from = screen_point_of(corner, 0.5f, 0.5f);
         const float x_before = corner.transX;
         // The 60 px to the right change transX, which tells that the flick has arrived; how far
         // the corner went is then measured in pixels on the screen.
         EXPECT_TRUE(flick(from, from + wxPoint(60, -40), 3, [&] { return corner.transX != x_before; }));
         const t_rect4f after = centre_of(corner);
         EXPECT_NEAR(after.x1 - before.x1, 60.0f, 3.0f) << "the corner follows the pointer";
         EXPECT_NEAR(after.y1 - before.y1, 40.0f, 3.0f) << "the corner follows the pointer";
       }},
      {"a middle pivot of a 3 x 3 grid, 40 px left and 30 px down", 1,
       [this, editor] {
         zvr_keystone2element& element = *editor->elements().front();
         // Three pivots a side make nine, and index 4 is row 1, column 1 (1 * 3 + 1), the one in
         // the middle whether the list runs by rows or by columns.
         element.base.inumpivots = 3;
         element.create_pivots(false);
         // The new pivots need to be drawn before their screen rectangles can be used to aim the
         // pointer.
         ASSERT_TRUE(frame() && frame());
         ASSERT_EQ(element.base.pivots.size(), 9u);
         zvr_keystone2pivot& middle = *element.base.pivots[4];
         ASSERT_GT(middle.screen_rect.x2 - middle.screen_rect.x1, 4.0f) << "the pivot's handle is not drawn";
         const t_rect4f before = centre_of(middle);
         const wxPoint from = screen_point_of(middle, 0.5f, 0.5f);
         const float y_before = middle.transY;
         EXPECT_TRUE(flick(from, from + wxPoint(-40, 30), 3, [&] { return middle.transY != y_before; }));
         const t_rect4f after = centre_of(middle);
         EXPECT_NEAR(after.x1 - before.x1, -40.0f, 3.0f) << "the pivot follows the pointer";
         EXPECT_NEAR(after.y1 - before.y1, -30.0f, 3.0f) << "the pivot follows the pointer";
       }},
      {"the navigator's rectangle over its right half", 2,
       [this, editor] {
         zvr_navigator& nav = editor->navigator;
         ASSERT_GT(nav.screen_rect.x2 - nav.screen_rect.x1, 80.0f) << "the navigator is drawn";
         // The drag spans 0.5 to 1.0 of the width and 0.1 to 0.7 of the height, so the view's left
         // edge should be 0.5 and its upper edge 0.7. The wait is for the zoom, which the new
         // rectangle brings about.
         EXPECT_TRUE(flick(screen_point_of(nav, 0.5f, 0.1f), screen_point_of(nav, 1.0f, 0.7f), 3,
                             [&] { return nav.zoom > 1.2; }));
         EXPECT_NEAR(nav.view_rect.x1, 0.5f, 0.03f);
         EXPECT_NEAR(nav.view_rect.y2, 0.7f, 0.03f);
       }},
  };
  for (const keystone_case& c : cases) {
    SCOPED_TRACE(c.kind);
    c.run();
    // A failed ASSERT inside run() leaves only that lambda, so the loop has to stop by itself; the
    // next case would otherwise go on with a half-finished drag.
    if (HasFatalFailure()) return;
  }
}

// A softedge's curve editor, opened by a double click on its handle: a
// point of its curve flicked up follows the pointer.
TEST_F(RealFastDragKeystone, ASoftedgeCurvePointFollowsAFlick) {
  zvr_keystone2* editor = editor_;
  editor->beamer_count.value = 2;
  editor->softedge_toggle.setValue(1.0f);
  editor->child_changed(1.0f, 0.0f, 0.0f, 1.0f);  // "Build"
  // Two beamers with the softedge on give four elements; the third is the ramp used here, and its
  // curves are checked before use.
  ASSERT_EQ(editor->elements().size(), 4u);
  zvr_keystone2element& ramp = *editor->elements()[2];
  ASSERT_TRUE(frame() && frame());
  // Three pixels in from the upper right corner, so that the click falls inside the element and
  // not on its border.
  const wxPoint handle = screen_point(static_cast<int>(ramp.screen_rect.x2) - 3, static_cast<int>(ramp.screen_rect.y2) - 3);
  ASSERT_TRUE(move_then(handle, {"click", "--repeat", "2", "--delay", "60", "1"}, [&] { return ramp.base.bshowconstruction; }));
  // The curve editor has only just opened, and its points get their places on the screen when they
  // are drawn.
  ASSERT_TRUE(frame() && frame());
  ASSERT_FALSE(ramp.curves.empty());
  zvr_splinecontrol& curve = *ramp.curves[0];
  ASSERT_GE(curve.pivots.size(), 3u);
  // With at least three points, index 1 lies between the first and the last, so an inner point is
  // the one that is moved.
  zvr_pivot& point = *curve.pivots[1];
  ASSERT_GT(point.screen_rect.x2 - point.screen_rect.x1, 2.0f) << "the curve's point is not drawn";
  zvr_test::pump_events(600);  // no double click with the one before
  const t_rect4f before = centre_of(point);
  const float y_before = point.transY;
  const wxPoint from = screen_point_of(point, 0.5f, 0.5f);
  ASSERT_TRUE(flick(from, from + wxPoint(0, -20), 3, [&] { return point.transY != y_before; }));
  const t_rect4f after = centre_of(point);
  EXPECT_NEAR(after.y1 - before.y1, 20.0f, 3.0f) << "the point follows the pointer";
}

// Opens the main window and drags in it with optional modifier keys. The show editor's fixture
// below builds on it with its own SetUp and a shorter flick.
class RealFastDragMainWindow : public zvr_test::real_main_window_test {
 protected:
  void SetUp() override {
    open_main_window({1000, 400, 900, 600}, {});
    // A skip or a fatal failure in open_main_window returns from that function only, so SetUp must
    // check for both before it draws.
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_TRUE(frame());
    ASSERT_TRUE(frame());
    ASSERT_NE(zvr_trackmanager::instance, nullptr);
    ASSERT_EQ(zvr_trackmanager::instance->tracks.size(), 2u);
  }
  // at() throws for an index outside the list, and a negative one turns into a huge value that is
  // caught the same way.
  zvr_track& track(int i) { return *zvr_trackmanager::instance->tracks.at(static_cast<std::size_t>(i)); }
  bool flick(const wxPoint& from, const wxPoint& to, int steps, const std::vector<std::string>& keys,
             const std::function<bool()>& done) {
    if (!move_to(from + wxPoint(-30, 20)) || !frame()) return false;
    if (!at_once(flick_args(from, to, steps, keys),
                 [&] { return g_widgetregistry->active_widget.get() == nullptr && done(); }))
      return false;
    return frame() && frame();
  }
};

TEST_F(RealFastDragMainWindow, AFadersFlickMovesItsCrossfadePartnerAndAShiftFlickOntoAnotherMakesARoute) {
  ASSERT_TRUE(track(0).crossfade_on());
  ASSERT_TRUE(track(1).crossfade_on());
  // Pressed once first, as the operator takes hold of it: the fader opens.
  const wxPoint top = screen_point_of(track(0).fader, 0.5f, 0.9f);
  ASSERT_TRUE(move_then(top, {"click", "1"}, [] { return g_widgetregistry->active_widget.get() == nullptr; }));
  ASSERT_TRUE(frame());
  ASSERT_TRUE(frame());
  // Measured again after the click, because the opened fader no longer has the rectangle that
  // `top` was taken from.
  const wxPoint from = screen_point_of(track(0).fader, 0.5f, 0.9f);
  const wxPoint to = screen_point_of(track(0).fader, 0.5f, 0.3f);
  zvr_test::pump_events(600);  // no double click with the click before
  ASSERT_TRUE(flick(from, to, 3, {}, [this] { return track(0).getValue() < 0.5f; }));
  EXPECT_NEAR(track(0).getValue(), 0.3f, 0.03f);
  // The partner is computed from the first fader and not from the pointer, so the tolerance is
  // tiny: at 0.3 on the one, the other must be at 0.7.
  EXPECT_NEAR(track(1).getValue(), 1.0f - track(0).getValue(), 1e-5f) << "the partner did not follow";

  // Shift held from one fader onto the other: a route, the other fader left as it was.
  const float other = track(1).getValue();
  // The list of routes may be a null pointer as well as empty, and both mean that there is no
  // route yet.
  ASSERT_FALSE(track(0).fader.outgoing_routes && !track(0).fader.outgoing_routes->empty());
  zvr_test::pump_events(600);
  // The pointer is let go at half the height of the second fader, which stands near 0.7. Had the
  // drag also set that fader, the check below would find it changed.
  ASSERT_TRUE(flick(screen_point_of(track(0).fader, 0.5f, 0.5f), screen_point_of(track(1).fader, 0.5f, 0.5f), 3,
                    {"shift"}, [this] { return track(0).fader.outgoing_routes && !track(0).fader.outgoing_routes->empty(); }));
  EXPECT_NEAR(track(1).getValue(), other, 0.02f);
}

// The show editor's Live Editor page with the file browser beside it.
class RealFastDragShowEditor : public RealFastDragMainWindow {
 protected:
  void SetUp() override {
    // This replaces the base SetUp instead of extending it, since these settings have to be given
    // when the window is opened. The check of current_page() shows whether the stored tab led to
    // the page that the tests need.
    open_main_window({1000, 400, 900, 600}, {{"/windows/misc/editor", "last_active_tab", "2"},
                                             {"/windows/misc/", "layer_default_fadein", "0"}});
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_EQ(editor_instance->current_page(), zvr_editor::live_editor_page);
    ASSERT_TRUE(frame());
  }
  // This overload hides the base one with the key list, so the call inside has to name the base
  // class; without that it would not find the version with six arguments.
  bool flick(const wxPoint& from, const wxPoint& to, int steps, const std::function<bool()>& done) {
    return RealFastDragMainWindow::flick(from, to, steps, {}, done);
  }
};

struct show_case {
  const char* kind;
  std::function<void()> run;
};

// A plain coloured box that does nothing but give a route a start and an end on the canvas.
class end_widget : public zvr_widget {
 public:
  end_widget(float x1, float y1, float x2, float y2) { set_box(x1, y1, x2, y2); }
  int32_t get_type_id() const override { return 22; }
  void draw() override {
    gl_set_color(0.2f, 0.4f, 0.9f, 1.0f);
    zvr_widget::draw();
  }
};

TEST_F(RealFastDragShowEditor, EachKindEndsWhereASlowDragLeavesIt) {
  canvas_->SetCurrent(*session_->app().get_glcontext());
  zvr_cached_media* first = g_globalmediacache->get_media(zvr_test::write_still("under", {200, 20, 40}, 16, 12));
  zvr_cached_media* second = g_globalmediacache->get_media(zvr_test::write_still("top", {20, 20, 200}, 16, 12));
  ASSERT_TRUE(first && second);
  const zvr_wptr<zvr_clip> under = editor_instance->new_clip(first);
  const zvr_wptr<zvr_clip> top = editor_instance->new_clip(second);
  ASSERT_TRUE(under && top);
  // The new cards must be drawn before their screen rectangles can be aimed at.
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(frame());
  zvr_filebrowserpanel* browser = zvr_filebrowserpanel::instance;
  ASSERT_NE(browser, nullptr);
  // Converts pointer travel to the units of a widget's box: on a canvas 850 px wide a unit is 50
  // px, so a pull of 200 px is 4 units.
  const float pixels_per_unit = static_cast<float>(canvas_width) / 17.0f;

  // Both cards lie at the new card's place; the top one is carried aside
  // into the page (not out of its centre), grabbed at `fx`, `fy` of it.
  const auto card_case = [this, &top, &under](float fx, float fy, int dx, int dy) {
    zvr_clip& card = *top;
    // The case before has carried the card aside, so place and scale are set back and each grab
    // starts from the same position.
    card.transX = under->transX;
    card.transY = under->transY;
    card.scale = card.base_scale;
    ASSERT_TRUE(frame() && frame());
    // A copy and not a reference, because the card's own rectangle changes with the drag.
    const t_rect4f start = card.screen_rect;
    ASSERT_GT(start.x2, start.x1);
    const float x_before = card.transX;
    const wxPoint from = screen_point_of(card, fx, fy);
    ASSERT_TRUE(flick(from, from + wxPoint(dx, dy), 4, [&] { return card.transX != x_before; }));
    EXPECT_NEAR(card.screen_rect.x1 - start.x1, dx, 3.0f) << "the card follows the pointer and stays";
    EXPECT_NEAR(card.screen_rect.y1 - start.y1, -dy, 3.0f);
    // The scale must still be the base one, and the card must have no layers, so the drop was a
    // mere move on the page and did not put the clip anywhere else.
    EXPECT_FLOAT_EQ(card.scale, card.base_scale) << "let go within the editor's centre";
    EXPECT_TRUE(card.layers.empty());
  };

  // The lambdas capture the locals by reference, which holds because they run before this function
  // returns.
  const std::vector<show_case> cases = {
      {"a clip card from the middle of its picture", [&] { card_case(0.5f, 0.5f, 180, -20); }},
      {"a clip card by its caption", [&] { card_case(0.5f, 0.97f, 180, 30); }},
      {"a clip card by the head of its control strip", [&] { card_case(0.6f, 0.16f, 170, -40); }},
      {"a clip card by the edge of its picture", [&] { card_case(0.99f, 0.6f, 150, 10); }},
      {"a clip card's settings panel grip, 60 px right", [&] {
         zvr_clip& card = *top;
         zvr_panel& panel = card.settings_panel;
         ASSERT_TRUE(frame() && frame());
         const float right_before = panel.screen_rect.x2;
         ASSERT_GT(right_before, panel.screen_rect.x1) << "the settings panel is drawn";
         const float x2_before = panel.box.x2;
         const wxPoint grip = screen_point_of(panel.resize_pivot, 0.5f, 0.5f);
         // The wait looks at the panel's box in units, while the check after it uses the drawn
         // edge in pixels, so it also covers that the new width reached the screen.
         ASSERT_TRUE(flick(grip, grip + wxPoint(60, 0), 3, [&] { return panel.box.x2 != x2_before; }));
         EXPECT_NEAR(panel.screen_rect.x2 - right_before, 60.0f, 3.0f) << "the panel widens as far as the pointer went";
       }},
      {"the file browser's grip, 200 px right", [&] {
         ASSERT_FALSE(browser->is_open());
         const float x2_before = browser->box.x2;
         const wxPoint grip = screen_point_of(browser->resize_pivot, 0.5f, 0.5f);
         ASSERT_TRUE(flick(grip, grip + wxPoint(200, 0), 4, [&] { return browser->box.x2 != x2_before; }));
         EXPECT_NEAR(browser->box.x2 - x2_before, 200.0f / pixels_per_unit, 0.1f);
         EXPECT_TRUE(browser->is_open());
         ASSERT_TRUE(frame() && frame());
         // The expected width is the old one in pixels plus the pull: a box from 0 to 1 unit at 50
         // px a unit would come to 50 + 200 = 250 px.
         EXPECT_NEAR(browser->screen_rect.x2 - browser->screen_rect.x1, (x2_before - browser->box.x1) * pixels_per_unit + 200.0f, 4.0f)
             << "the browser is drawn as wide as it was pulled";
       }},
  };
  for (const show_case& c : cases) {
    SCOPED_TRACE(c.kind);
    c.run();
    if (HasFatalFailure()) return;
    zvr_test::pump_events(600);  // no double click with the flick before
  }
}

// Files left by an earlier run would change the listing, so the folder is removed with its
// contents first. On the first run there is nothing to remove, and that result is not looked at.
std::string fresh_folder(const std::string& name) {
  const std::string folder = zvr_test::scratch_directory() + "/fast-drag-" + name;
  wxFileName::Rmdir(wxString::FromUTF8(folder.c_str()), wxPATH_RMDIR_RECURSIVE);
  wxFileName::Mkdir(wxString::FromUTF8(folder.c_str()), 0777, wxPATH_MKDIR_FULL);
  return folder;
}

// The file browser pulled open on a long folder: its scroll bar flicked
// down scrolls as far as the pointer went, its detail slider flicked goes
// where the pointer was let go.
TEST_F(RealFastDragShowEditor, TheFileBrowsersScrollBarAndSliderFollowAFlick) {
  const std::string folder = fresh_folder("scroll");
  // Saving as PNG needs the handler, which is added only if no earlier code in this process has
  // done so; wxImage then owns it.
  if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
  wxImage picture(8, 8);
  for (int i = 0; i < 60; ++i)
    ASSERT_TRUE(picture.SaveFile(wxString::Format("%s/picture-%02d.png", folder.c_str(), i), wxBITMAP_TYPE_PNG));
  zvr_filebrowserpanel* browser = zvr_filebrowserpanel::instance;
  ASSERT_NE(browser, nullptr);
  browser->box.x2 = browser->resize_pivot.transX = 5.0f;  // pulled open as the grip would
  browser->change_directory(wxString::FromUTF8(folder.c_str()));
  // The listing fills while frames are drawn. The count of 400 bounds the wait, so the assertion
  // on show_scrollbar after the loop tells whether it ended by success.
  for (int i = 0; i < 400 && !(browser->listing_complete() && browser->show_scrollbar); ++i) ASSERT_TRUE(frame());
  ASSERT_TRUE(frame() && frame());
  zvr_scrollbar& bar = browser->scrollbar;
  ASSERT_TRUE(browser->show_scrollbar) << "the listing does not scroll";
  // A thumb clearly shorter than the track leaves it room to move, and keeps the divisor `travel`
  // below away from zero.
  ASSERT_LT(bar.thumb_size, 0.9f);
  const float length = bar.screen_rect.y2 - bar.screen_rect.y1;
  ASSERT_GT(length, 100.0f);
  const float value_before = bar.getValue();
  const wxPoint from = screen_point_of(bar, 0.5f, 0.7f);
  ASSERT_TRUE(flick(from, from + wxPoint(0, 60), 3, [&] { return bar.getValue() != value_before; }));
  // The thumb can travel only the part of the track it does not cover. With a thumb of 0.4 on a
  // 300 px track that is 180 px, so 60 px down lowers the value by 60 / 180, about 0.33.
  const double travel = (1.0 - bar.thumb_size) * zvr_scrollbar::track_length(length);
  EXPECT_NEAR(bar.getValue(), value_before - 60.0 / travel, 0.01);

  // Its detail slider, flicked from its left end to 80 % of it.
  zvr_test::pump_events(600);  // no double click with the flick before
  zvr_slider& detail = browser->detail_slider;
  ASSERT_TRUE(detail.is_expanded());
  ASSERT_GT(detail.screen_rect.x2 - detail.screen_rect.x1, 30.0f) << "the slider is drawn";
  detail.setValue(0.0f);
  ASSERT_TRUE(frame());
  // The wait asks for more than 0.5 and not for just any change, since the press near the left end
  // may already move the value a little from 0.
  ASSERT_TRUE(flick(screen_point_of(detail, 0.05f, 0.5f), screen_point_of(detail, 0.8f, 0.5f), 3,
                    [&] { return detail.getValue() > 0.5f; }));
  EXPECT_NEAR(detail.getValue(), 0.8f, 0.02f);
}

// A route's box between two widgets, flicked aside, stays where it was let go.
TEST_F(RealFastDragShowEditor, ARouteBoxFollowsAFlick) {
  zvr_test::hide_editor_places();
  auto* source = new end_widget(1.0f, 3.0f, 3.0f, 4.0f);  // roots: the registry deletes them
  auto* target = new end_widget(6.0f, 5.0f, 8.0f, 6.0f);
  source->register_root();
  target->register_root();
  // Storing the target makes the route, which is then the last in the source's list.
  source->store_w(zvr_wptr<zvr_widget>(target));
  zvr_route& route = *source->outgoing_routes->back();
  source->toggled = true;  // shows the routes at this widget
  ASSERT_TRUE(frame() && frame());
  ASSERT_GT(route.screen_rect.x2 - route.screen_rect.x1, 20.0f) << "the box is on the canvas";
  const t_rect4f before = route.screen_rect;
  const wxPoint from = screen_point_of(route, 0.2f, 0.5f);
  // A route that has not been moved has an offset of 0, so any other value shows that the drag was
  // taken up.
  ASSERT_TRUE(flick(from, from + wxPoint(100, -60), 3, [&] { return route.offset[0] != 0.0f; }));
  EXPECT_NEAR(route.screen_rect.x1 - before.x1, 100.0f, 3.0f) << "the box follows the pointer and stays";
  EXPECT_NEAR(route.screen_rect.y1 - before.y1, 60.0f, 3.0f);
}

}  // namespace
