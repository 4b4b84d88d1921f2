// Editing on the keystone canvas as a new user does: a rubber band drawn
// with the real pointer around a corner selects it and opens "Pivot", the
// Right key moves it by one output pixel, and Control+Z brings it back.
#include <gtest/gtest.h>

#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "app/gl_canvas.h"
#include "app/keystone_editor_setup.h"
#include "app/main_frame.h"
#include "app/menu_ids.h"
#include "app/zvr_app.h"
#include "controls/dropdown_choice.h"
#include "controls/spline_control.h"
#include "controls/text_buttons.h"
#include "keystone/element_control_panel.h"
#include "keystone/keystone_editor.h"
#include "keystone/keystone_element.h"
#include "keystone/keystone_pivot_control.h"
#include "output_pictures.h"
#include "real_keystone_editor.h"
#include "test_environment.h"
#include "widgets/widget_registry.h"

namespace {

// Real pointer and key input drives the keystone canvas, and the results are read from the
// editor's objects or from a picture captured from the window. Input that should have an effect is
// sent with a condition on the program's state, so the next step starts once the last one has been
// taken. Frames run between steps because handles, rows and buttons are found by their
// screen_rect, which has to be drawn at its new place before it is aimed at. These rectangles
// count y upwards from the canvas's bottom, while screen points and captured pictures count it
// downwards.
class RealKeystoneCanvas : public zvr_test::real_keystone_editor_test {
 protected:
  // A skip or a fatal failure inside open_keystone_editor() leaves just that function, so it is
  // asked for here before the canvas gets the focus that the key presses need.
  void SetUp() override {
    open_keystone_editor();
    if (IsSkipped() || HasFatalFailure()) return;
    focus_canvas();
  }
  // The settings area opened by its grip, then the "Bitmap" tab.
  void open_bitmap_page() {
    // Taken once, before the press: the grip moves with the drag, so the steps below are offsets
    // from this fixed point. Screen y grows downwards, so the steps end 400 pixels below the
    // start.
    const wxPoint grip = screen_point_of(editor_->settings_panel.resize_pivot, 0.5f, 0.5f);
    // An active widget means the press has been taken; moves sent before that would not drag the
    // grip.
    ASSERT_TRUE(move_then(grip, {"mousedown", "1"}, [] { return g_widgetregistry->active_widget.get() != nullptr; }));
    for (int step = 1; step <= 4; ++step) {
      ASSERT_TRUE(move_to(wxPoint(grip.x, grip.y + 100 * step)));
      ASSERT_TRUE(frame());
    }
    ASSERT_TRUE(real({"mouseup", "1"}, [] { return g_widgetregistry->active_widget.get() == nullptr; }));
    ASSERT_TRUE(frame());
    // The tab's place is worked out after the frame that follows the release, since the open panel
    // has moved it. A failed ASSERT in this helper does not end the test, so callers check
    // HasFatalFailure() afterwards.
    ASSERT_TRUE(move_then(screen_point_of(*editor_->notebook.pages[1].tab, 0.5f), {"click", "1"}, [this] { return editor_->bitmask_mode; }));
    ASSERT_TRUE(frame());
  }
};

TEST_F(RealKeystoneCanvas, ABandAroundACornerSelectsItRightMovesItOnePixelAndUndoRestoresIt) {
  ASSERT_TRUE(chord({"Control_L", "Shift_L", "k"}, [] { return zvr_keystone_editor_shown(); }));
  ASSERT_TRUE(frame());
  ASSERT_TRUE(frame());
  ASSERT_EQ(editor_->elements().size(), 1u);
  zvr_keystone2element& element = *editor_->elements().front();
  ASSERT_TRUE(element.base.bshowconstruction);
  zvr_keystone2pivot& corner = *element.base.pivots[0];  // bottom left
  // A copy, so both ends of the band refer to the place where the handle was drawn before the
  // gesture.
  const t_rect4f r = corner.screen_rect;
  ASSERT_GT(r.x2 - r.x1, 4.0f) << "the corner's handle is not drawn";

  // From the canvas above and right of the corner to just below and left of it.
  ASSERT_TRUE(move_then(screen_point(static_cast<int>(r.x2) + 12, static_cast<int>(r.y2) + 12), {"mousedown", "1"}, [this] { return g_widgetregistry->active_widget.get() == editor_; }));
  // The corner lies at the output's bottom left, so three pixels left of its handle can fall
  // outside the canvas; max keeps x at 0 or more.
  ASSERT_TRUE(move_then(screen_point(std::max(0, static_cast<int>(r.x1) - 3), static_cast<int>(r.y1) - 3), {"mouseup", "1"}, [&] { return corner.is_selected(); }));
  EXPECT_EQ(zvr_selectablepivot<zvr_keystone2pivot>::get_selection().size(), 1u);
  // The fourth page, index 3, follows the selection: it is named "Pivot" here and "Element" once
  // an element is selected.
  ASSERT_EQ(editor_->notebook.pages.size(), 4u);
  EXPECT_EQ(editor_->notebook.pages[3].name, "Pivot");
  EXPECT_EQ(editor_->notebook.current_page, 3);

  const float x_before = corner.transX;
  const int32_t pixel_before = editor_->pivot_control.pixel_x.value;
  ASSERT_TRUE(keys({{"Right", true}, {"Right", false}}, [&] { return corner.transX != x_before; }));
  // transX is measured in output widths, so one pixel is 1 / render_width; on an output 160 pixels
  // wide that would be 0.00625.
  EXPECT_NEAR(corner.transX - x_before, 1.0 / render_width, 1e-6);
  EXPECT_EQ(editor_->pivot_control.pixel_x.value, pixel_before + 1);

  // Other keys store nothing, so undo takes back the move itself.
  const std::size_t steps = corner.history.size();
  // This key should change nothing, so there is no effect to wait for and the condition holds at
  // once. The frame after it comes before the history is counted.
  ASSERT_TRUE(keys({{"a", true}, {"a", false}}, [] { return true; }));
  ASSERT_TRUE(frame());
  EXPECT_EQ(corner.history.size(), steps) << "a key other than an arrow stored an undo step";
  // The exact comparison needs undo to put the stored number back; taking one pixel's step off
  // again could miss it by a rounding error.
  ASSERT_TRUE(chord({"Control_L", "z"}, [&] { return corner.transX == x_before; }));
  ASSERT_TRUE(frame());
  EXPECT_FLOAT_EQ(corner.transX, x_before);
  EXPECT_EQ(editor_->pivot_control.pixel_x.value, pixel_before);
}

// The pivot panel's "Color" page is taller than the page area: the
// notebook's scroll bar, dragged down, brings the picker's lower part up
// into the page, where the pointer reaches it.
TEST_F(RealKeystoneCanvas, TheColorPageOfAPivotScrollsWithTheNotebooksScrollBar) {
  ASSERT_TRUE(chord({"Control_L", "Shift_L", "k"}, [] { return zvr_keystone_editor_shown(); }));
  ASSERT_TRUE(frame());
  ASSERT_TRUE(frame());
  zvr_keystone2element& element = *editor_->elements().front();
  zvr_keystone2pivot& corner = *element.base.pivots[0];
  const t_rect4f r = corner.screen_rect;
  ASSERT_GT(r.x2 - r.x1, 4.0f) << "the corner's handle is not drawn";
  ASSERT_TRUE(move_then(screen_point(static_cast<int>(r.x2) + 12, static_cast<int>(r.y2) + 12), {"mousedown", "1"}, [this] { return g_widgetregistry->active_widget.get() == editor_; }));
  ASSERT_TRUE(move_then(screen_point(std::max(0, static_cast<int>(r.x1) - 3), static_cast<int>(r.y1) - 3), {"mouseup", "1"}, [&] { return corner.is_selected(); }));
  ASSERT_TRUE(frame());
  ASSERT_EQ(editor_->notebook.current_page, 3);
  // The settings area opened by its grip.
  const wxPoint grip = screen_point_of(editor_->settings_panel.resize_pivot, 0.5f, 0.5f);
  ASSERT_TRUE(move_then(grip, {"mousedown", "1"}, [] { return g_widgetregistry->active_widget.get() != nullptr; }));
  // The drag goes in four steps with a frame after each, so the panel follows the pointer in
  // stages instead of seeing one jump.
  for (int step = 1; step <= 4; ++step) {
    ASSERT_TRUE(move_to(wxPoint(grip.x, grip.y + 100 * step)));
    ASSERT_TRUE(frame());
  }
  ASSERT_TRUE(real({"mouseup", "1"}, [] { return g_widgetregistry->active_widget.get() == nullptr; }));
  ASSERT_TRUE(frame());
  // "Color" chosen in the page list.
  zvr_keystone2pivotcontrol& pivots = editor_->pivot_control;
  zvr_choice2& pages = pivots.page_choice;
  ASSERT_TRUE(move_then(screen_point_of(pages, 0.95f), {"click", "1"}, [&] { return pages.open; }));
  ASSERT_TRUE(frame());
  // The row is found by its text, so the order of the list does not matter. If no row matches,
  // nothing is clicked and the check of shown_text below fails.
  for (const zvr_wptr<zvr_textbutton>& row : pages.rows)
    if (row && row->text == "Color") {
      ASSERT_TRUE(move_then(screen_point_of(*row, 0.5f), {"click", "1"}, [&] { return !pages.open; }));
      break;
    }
  ASSERT_TRUE(frame());
  ASSERT_TRUE(frame());
  ASSERT_EQ(pages.shown_text.text, "Color");
  ASSERT_TRUE(editor_->notebook.show_scrollbar);
  // The picker opened: its seven sliders reach below the page.
  zvr_colorpicker& picker = pivots.colour_picker;
  ASSERT_TRUE(move_then(screen_point_of(picker.open_choice, 0.5f), {"click", "1"}, [&] { return picker.is_open(); }));
  ASSERT_TRUE(frame());
  ASSERT_TRUE(frame());
  const t_rect4f page = editor_->notebook.screen_rect;
  // Also a copy: the picker's own rectangle changes when the page scrolls, and the checks at the
  // end compare the two positions.
  const t_rect4f before = pivots.colour_picker.screen_rect;
  const t_rect4f bar = editor_->notebook.scrollbar.screen_rect;
  // y1 is the lower edge and y grows upwards, so the picker must reach more than 10 pixels below
  // the page for scrolling to have something to show.
  ASSERT_LT(before.y1, page.y1 - 10.0f) << "the picker fits: nothing to scroll";
  ASSERT_GT(bar.y2 - bar.y1, 40.0f) << "no scroll bar drawn";

  // The thumb (at the top) dragged to the bottom of the bar.
  const int x = static_cast<int>(0.5f * (bar.x1 + bar.x2));
  // 40 pixels below the bar's top edge, which is why the bar was required to be taller than that.
  const wxPoint from = screen_point(x, static_cast<int>(bar.y2) - 40);
  ASSERT_TRUE(move_then(from, {"mousedown", "1"}, [] { return g_widgetregistry->active_widget.get() != nullptr; }));
  for (int step = 1; step <= 4; ++step) {
    // Multiplying before dividing makes the last step the full height: a bar of 203 pixels gives
    // 50, 101, 152 and 203. As the drag began 40 pixels below the top, it ends 40 pixels past the
    // bottom, enough to bring the thumb to its end.
    ASSERT_TRUE(move_to(wxPoint(from.x, from.y + static_cast<int>(bar.y2 - bar.y1) * step / 4)));
    ASSERT_TRUE(frame());
  }
  ASSERT_TRUE(real({"mouseup", "1"}, [] { return g_widgetregistry->active_widget.get() == nullptr; }));
  ASSERT_TRUE(frame());
  ASSERT_TRUE(frame());
  // The bar's value runs down to 0 at the bottom.
  EXPECT_LT(editor_->notebook.scrollbar.getValue(), 0.05f);
  const t_rect4f after = pivots.colour_picker.screen_rect;
  // Moving up raises y1. The picker must rise by more than half of its own height, so a shift of a
  // few pixels does not pass.
  EXPECT_GT(after.y1, before.y1 + 0.5f * (before.y2 - before.y1)) << "the page does not scroll";
  EXPECT_GE(after.y1, page.y1 - 1.0f) << "the picker's lower edge stays out of reach";
}

}  // namespace

namespace {

TEST_F(RealKeystoneCanvas, ADoubleClickedSoftedgeShowsItsCurveEditor) {
  ASSERT_TRUE(chord({"Control_L", "Shift_L", "k"}, [] { return zvr_keystone_editor_shown(); }));
  // The fields are set directly and "Build" is reported through child_changed, so no settings page
  // has to be open. Two beamers with softedges give four elements: the two warps at 0 and 1, the
  // softedges at 2 and 3.
  editor_->beamer_count.value = 2;
  editor_->softedge_toggle.setValue(1.0f);
  editor_->child_changed(1.0f, 0.0f, 0.0f, 1.0f);  // "Build"
  ASSERT_EQ(editor_->elements().size(), 4u);
  zvr_keystone2element& ramp = *editor_->elements()[2];
  ASSERT_EQ(ramp.type, keystone_softedge_rising);
  ASSERT_TRUE(frame());
  ASSERT_TRUE(frame());
  ASSERT_GT(ramp.screen_rect.x2 - ramp.screen_rect.x1, 4.0f) << "the softedge's handle is not drawn";
  // The construction must be hidden beforehand, or the condition of the double click would hold
  // without any click.
  ASSERT_FALSE(ramp.base.bshowconstruction);
  // A double click on its handle (a bit inside it, off its "x").
  const wxPoint handle = screen_point(static_cast<int>(ramp.screen_rect.x2) - 3, static_cast<int>(ramp.screen_rect.y2) - 3);
  // Both clicks go out in one command, 60 milliseconds apart, so that they count as a double
  // click.
  ASSERT_TRUE(move_then(handle, {"click", "--repeat", "2", "--delay", "60", "1"}, [&] { return ramp.base.bshowconstruction; }));
  ASSERT_TRUE(frame());
  ASSERT_TRUE(frame());
  ASSERT_NE(ramp.curve_choice, nullptr);
  const zvr_splinecontrol& curve = *ramp.curves[0];
  EXPECT_NEAR(curve.screen_rect.x2 - curve.screen_rect.x1, 100.0f, 2.0f);
  EXPECT_NEAR(ramp.curve_choice->screen_rect.y2 - ramp.curve_choice->screen_rect.y1, 20.0f, 2.0f);
  EXPECT_EQ(editor_->notebook.pages[3].name, "Element");
}

}  // namespace

namespace {

TEST_F(RealKeystoneCanvas, ASoftedgeIsDrawnWithItsRampOverTheOutput) {
  // With a white picture below, differences in brightness across a softedge come from the blending
  // and not from the clip.
  show_still(zvr_test::write_still("softedge-white", {255, 255, 255}, render_width, render_height));
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(chord({"Control_L", "Shift_L", "k"}, [] { return zvr_keystone_editor_shown(); }));
  editor_->beamer_count.value = 2;
  editor_->softedge_toggle.setValue(1.0f);
  editor_->child_changed(1.0f, 0.0f, 0.0f, 1.0f);  // "Build"
  ASSERT_EQ(editor_->elements().size(), 4u);
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(frame());
  wxImage picture;
  std::string why;
  ASSERT_TRUE(zvr_test::capture_window(canvas_->GetXWindow(), picture, why)) << why;
  // Output coordinates to canvas pixels of the picture read back.
  const t_rect4f& sr = editor_->screen_rect;
  // Canvas pixels for one editor unit; canvas_units gives the output's rectangle in those units.
  const float px = (sr.x2 - sr.x1) / zvr_keystone2::editor_width;
  const t_rect4f& cu = editor_->canvas_units;
  // Output positions from 0 to 1 go to editor units and then to pixels. If sr.x1 were 0, px 800
  // and cu ran from 0.1 to 0.9, x = 0.5 would give (0.1 + 0.5 * 0.8) * 800 = 400. The row is
  // flipped because the picture starts at the top.
  const auto at = [&](double x, double y) {
    const int sx = static_cast<int>(sr.x1 + (cu.x1 + x * (cu.x2 - cu.x1)) * px);
    const int sy = static_cast<int>(sr.y1 + (cu.y1 + y * (cu.y2 - cu.y1)) * px);
    return static_cast<int>(zvr_test::pixel(picture, sx, picture.GetHeight() - 1 - sy)[0]);
  };
  for (std::size_t k : {2u, 3u}) {
    SCOPED_TRACE(k);
    const zvr_keystone2element& ramp = *editor_->elements()[k];
    // The limits start far outside the output, so the first pivot replaces both. Pivot positions
    // are relative to their element, hence the sum.
    double x1 = 1e9, x2 = -1e9;
    for (const auto& p : ramp.base.pivots) {
      x1 = std::min<double>(x1, ramp.transX + p->transX);
      x2 = std::max<double>(x2, ramp.transX + p->transX);
    }
    int brightest = 0, darkest = 255;
    // Nine samples at the tenths, leaving out the two edges. Values from 200 down to 120 pass, as
    // 120 is below 200 - 60; an evenly white band fails the second check and a black one the
    // first.
    for (int i = 1; i < 10; ++i) {
      const int v = at(x1 + (x2 - x1) * i / 10.0, 0.5);
      brightest = std::max(brightest, v);
      darkest = std::min(darkest, v);
    }
    EXPECT_GT(brightest, 150) << "the softedge is an opaque band";
    EXPECT_LT(darkest, brightest - 60) << "no ramp across the softedge";
  }
}

}  // namespace

namespace {

TEST_F(RealKeystoneCanvas, AStrokeShowsOnTheBitmapPageWithNothingPlaying) {
  ASSERT_TRUE(chord({"Control_L", "Shift_L", "k"}, [] { return zvr_keystone_editor_shown(); }));
  ASSERT_TRUE(frame());
  open_bitmap_page();
  ASSERT_FALSE(HasFatalFailure());
  editor_->pen_size.value = 40;
  editor_->pen_size.update_text(19);
  ASSERT_TRUE(move_then(screen_point_of(editor_->bitmask, 0.25f), {"click", "1"}, [this] {
    // The emptiness test comes first, as indexing an empty vector is undefined. The index is the
    // first byte of column 80 in row 90, with four bytes to a pixel; 80 is a quarter of a width of
    // 320, so another render_width needs another column here.
    return !editor_->bitmask.pixels.empty() && editor_->bitmask.pixels[(90 * render_width + 80) * 4] < 30;
  }));
  for (int i = 0; i < 2; ++i) ASSERT_TRUE(frame());
  wxImage picture;
  std::string why;
  ASSERT_TRUE(zvr_test::capture_window(canvas_->GetXWindow(), picture, why)) << why;
  const t_rect4f& b = editor_->bitmask.screen_rect;
  const auto at = [&](float fx) {
    const int x = static_cast<int>(b.x1 + fx * (b.x2 - b.x1)), y = static_cast<int>(0.5f * (b.y1 + b.y2));
    return static_cast<int>(zvr_test::pixel(picture, x, picture.GetHeight() - 1 - y)[0]);
  };
  EXPECT_LT(at(0.25f), 40) << "the stroke";
  // Nothing plays, so the output behind is black and a bright pixel here can come just from the
  // mask's own drawing.
  EXPECT_GT(at(0.75f), 200) << "the mask beside it does not show on the black output";
}

}  // namespace

namespace {

TEST_F(RealKeystoneCanvas, AfterAResetOnTheBitmapPageAClickSelectsAndPaintsNothing) {
  ASSERT_TRUE(chord({"Control_L", "Shift_L", "k"}, [] { return zvr_keystone_editor_shown(); }));
  ASSERT_TRUE(frame());
  open_bitmap_page();
  ASSERT_FALSE(HasFatalFailure());
  // The menu's command is sent straight to the frame's handler, which runs it before ProcessEvent
  // returns.
  wxCommandEvent reset(wxEVT_MENU, zvr_menu_id::reset_keystone);
  session_->app().main_frame()->GetEventHandler()->ProcessEvent(reset);
  for (int i = 0; i < 2; ++i) ASSERT_TRUE(frame());
  EXPECT_EQ(editor_->notebook.current_page, 0);
  ASSERT_EQ(editor_->elements().size(), 1u);
  zvr_keystone2element& element = *editor_->elements().front();
  // Copied after the reset, so a difference later on comes from the click and not from the reset
  // itself.
  const std::vector<uint8_t> mask = editor_->bitmask.pixels;
  const t_rect4f h = element.screen_rect;
  ASSERT_GT(h.x2 - h.x1, 4.0f) << "the element's handle is not drawn";
  ASSERT_TRUE(move_then(screen_point(static_cast<int>(h.x2) - 3, static_cast<int>(h.y2) - 3), {"click", "1"}, [&] { return element.is_selected(); }));
  ASSERT_TRUE(frame());
  EXPECT_TRUE(editor_->bitmask.pixels == mask) << "the click painted into the mask";
}

}  // namespace

namespace {

// The polygon in progress is dashed while a release would add a point and
// solid once the pointer is near enough to its first point to close it.
TEST_F(RealKeystoneCanvas, ThePolygonInProgressIsDashedUntilAReleaseWouldCloseIt) {
  ASSERT_TRUE(chord({"Control_L", "Shift_L", "k"}, [] { return zvr_keystone_editor_shown(); }));
  ASSERT_TRUE(frame());
  open_bitmap_page();
  ASSERT_FALSE(HasFatalFailure());
  zvr_choice2& tools = editor_->tool_choice;
  ASSERT_TRUE(move_then(screen_point_of(tools, 0.95f), {"click", "1"}, [&] { return tools.open; }));
  ASSERT_TRUE(frame());
  const zvr_widget* polygon_row = nullptr;
  // The row is kept as a plain pointer and stays null if the list has no such text, which the next
  // check catches before it is used.
  for (const zvr_wptr<zvr_textbutton>& row : tools.rows)
    if (row && row->text == "Polygon") polygon_row = row.get();
  ASSERT_NE(polygon_row, nullptr);
  ASSERT_TRUE(move_then(screen_point_of(*polygon_row, 0.5f), {"click", "1"}, [this] { return editor_->bitmask.tool == 3; }));
  ASSERT_TRUE(frame());

  const zvr_widget& mask = editor_->bitmask;
  const wxPoint first = screen_point_of(mask, 0.2f);
  ASSERT_TRUE(move_then(first, {"click", "1"}, [this] { return editor_->bitmask.polygon_cursor.size() == 1; }));
  // Red samples along the row of the line from the first point to the pointer.
  const auto red_share = [&](const wxPoint& to) {
    wxImage picture;
    std::string why;
    // EXPECT and not ASSERT, because a failing ASSERT returns without a value and this lambda
    // returns a double.
    EXPECT_TRUE(zvr_test::capture_window(canvas_->GetXWindow(), picture, why)) << why;
    const wxPoint from = canvas_->ScreenToClient(first), end = canvas_->ScreenToClient(to);
    int red = 0, all = 0;
    // Three columns at each end are left out, so marks at the two points do not count as line.
    for (int x = from.x + 3; x < end.x - 3; ++x, ++all) {
      bool lit = false;
      // A column counts once if any of three neighbouring rows is red, which allows for a line
      // drawn one row off. The limit on green keeps the white mask from counting.
      for (int dy = -1; dy <= 1; ++dy) {
        const zvr_test::t_rgb c = zvr_test::pixel(picture, x, from.y + dy);
        lit = lit || (c[0] > 100 && c[1] < 60);
      }
      red += lit ? 1 : 0;
    }
    return all > 0 ? static_cast<double>(red) / all : 0.0;
  };
  const wxPoint far = screen_point_of(mask, 0.7f);
  // The pointer moves without a click, so the polygon still has one point and the line to the
  // pointer is a preview.
  ASSERT_TRUE(move_to(far));
  for (int i = 0; i < 2; ++i) ASSERT_TRUE(frame());
  const double far_share = red_share(far);
  EXPECT_GT(far_share, 0.3);
  EXPECT_LT(far_share, 0.8) << "the line to a point that adds is not dashed";
  // 20 pixels away leaves 14 columns to sample, so a share above 0.9 needs at least 13 of them
  // red.
  const wxPoint near = first + wxPoint(20, 0);
  ASSERT_TRUE(move_to(near));
  for (int i = 0; i < 2; ++i) ASSERT_TRUE(frame());
  EXPECT_GT(red_share(near), 0.9) << "the line to a point that closes is not solid";
}

}  // namespace

namespace {

// After Control+Z the Element page shows the element's values again, and
// its next edit starts from them.
TEST_F(RealKeystoneCanvas, AfterAnUndoTheElementPageShowsTheElementsValues) {
  ASSERT_TRUE(chord({"Control_L", "Shift_L", "k"}, [] { return zvr_keystone_editor_shown(); }));
  ASSERT_TRUE(frame());
  const wxPoint grip = screen_point_of(editor_->settings_panel.resize_pivot, 0.5f, 0.5f);
  ASSERT_TRUE(move_then(grip, {"mousedown", "1"}, [] { return g_widgetregistry->active_widget.get() != nullptr; }));
  for (int step = 1; step <= 4; ++step) {
    ASSERT_TRUE(move_to(wxPoint(grip.x, grip.y + 100 * step)));
    ASSERT_TRUE(frame());
  }
  ASSERT_TRUE(real({"mouseup", "1"}, [] { return g_widgetregistry->active_widget.get() == nullptr; }));
  ASSERT_TRUE(frame());
  zvr_keystone2element& element = *editor_->elements().front();
  const t_rect4f h = element.screen_rect;
  ASSERT_TRUE(move_then(screen_point(static_cast<int>(h.x2) - 3, static_cast<int>(h.y2) - 3), {"click", "1"}, [&] { return element.is_selected(); }));
  ASSERT_TRUE(frame());
  ASSERT_EQ(editor_->notebook.pages[3].name, "Element");
  zvr_intcontrol& grade = editor_->element_control->grade_control;
  const int32_t before = element.base.iprecision;
  EXPECT_EQ(grade.value, before);
  // The button's place is worked out anew at each call, and the frame between move and click lets
  // the editor see the pointer there first. The && chain stops at the first step that fails.
  const auto press_plus = [&](int32_t expected) {
    return move_to(screen_point_of(grade.add_button, 0.5f)) && frame() &&
           real({"click", "1"}, [&] { return element.base.iprecision == expected; });
  };
  ASSERT_TRUE(press_plus(before + 1));
  ASSERT_TRUE(frame());
  ASSERT_TRUE(chord({"Control_L", "z"}, [&] { return element.base.iprecision == before; }));
  ASSERT_TRUE(frame());
  EXPECT_EQ(grade.value, before) << "the page shows the value undone";
  // If the control had kept the undone number, a grade of 4 would go to 5, back to 4 and then to
  // 6, and the wait for 5 would fail.
  ASSERT_TRUE(press_plus(before + 1)) << "the next edit went from the stale value to " << element.base.iprecision;
}

}  // namespace
