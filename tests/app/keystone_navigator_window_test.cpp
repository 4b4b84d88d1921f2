// The keystone editor's navigator as a new user meets it, with the real
// pointer: a rectangle dragged over its right half zooms the element view
// there (the canvas shows the right half of the output where the left
// quarter was), the wheel over it and its "+" button zoom further, and a
// double click brings the whole output back. A corner dragged on the zoomed
// view stays under the pointer.
#include <gtest/gtest.h>

#include <GL/glew.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <wx/image.h>

#include "app/gl_canvas.h"
#include "app/keystone_editor_setup.h"
#include "keystone/keystone_editor.h"
#include "keystone/keystone_element.h"
#include "output_pictures.h"
#include "real_keystone_editor.h"
#include "test_environment.h"
#include "widgets/widget_registry.h"

namespace {

using zvr_test::t_rgb;

class RealKeystoneNavigator : public zvr_test::real_keystone_editor_test {
 protected:
  void SetUp() override {
    open_keystone_editor();
    if (IsSkipped() || HasFatalFailure()) return;
    // The settings area open, as its grip drags it: the pages and the navigator show.
    editor_->settings_panel.box.y1 = -zvr_keystone2::settings_open_depth;
    // Red on the left half of the picture, blue on the right.
    wxImage picture(320, 180);
    for (int y = 0; y < 180; ++y)
      for (int x = 0; x < 320; ++x) picture.SetRGB(x, y, x < 160 ? 230 : 0, 0, x < 160 ? 0 : 230);
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
    const std::string file = zvr_test::scratch_directory() + "/navigator-halves.png";
    ASSERT_TRUE(picture.SaveFile(file, wxBITMAP_TYPE_PNG));
    show_still(wxString::FromUTF8(file.c_str()));
    if (HasFatalFailure()) return;
    focus_canvas();
  }
  // The canvas pixel at fraction fx across the editor's output canvas, half way up.
  t_rgb canvas_at(float fx) {
    wxImage picture;
    std::string why;
    EXPECT_TRUE(zvr_test::capture_window(canvas_->GetXWindow(), picture, why)) << why;
    const t_rect4f& sr = editor_->screen_rect;
    const t_rect4f& c = editor_->canvas_units;
    const float per_unit_x = (sr.x2 - sr.x1) / zvr_keystone2::editor_width;
    const float units_high = editor_->get_height() / (editor_->get_width() / zvr_keystone2::editor_width);
    const float per_unit_y = (sr.y2 - sr.y1) / units_high;
    const int x = static_cast<int>(sr.x1 + (c.x1 + fx * (c.x2 - c.x1)) * per_unit_x);
    const int y = static_cast<int>(sr.y1 + (c.y1 + 0.5f * (c.y2 - c.y1)) * per_unit_y);
    return zvr_test::pixel(picture, x, picture.GetHeight() - 1 - y);
  }
  // The real pointer drags a rectangle over the navigator, from (x1, y1) to
  // (x2, y2) in fractions of it, until its zoom exceeds `zoom_above`.
  bool zoom_by_rectangle(float x1, float y1, float x2, float y2, double zoom_above) {
    zvr_navigator& nav = editor_->navigator;
    return move_to(screen_point_of(nav, x1, y1)) && frame() && real({"mousedown", "1"}, [&] { return nav.get_flag(); }) &&
           move_to(screen_point_of(nav, (x1 + x2) / 2, (y1 + y2) / 2)) && frame() &&
           move_to(screen_point_of(nav, x2, y2)) && frame() &&
           real({"mouseup", "1"}, [&] { return nav.zoom > zoom_above; });
  }
  bool frames(int n) {
    for (int i = 0; i < n; ++i)
      if (!frame()) return false;
    return true;
  }
};

TEST_F(RealKeystoneNavigator, DragWheelPlusAndDoubleClickZoomAndPanTheElementView) {
  ASSERT_TRUE(chord({"Control_L", "Shift_L", "k"}, [] { return zvr_keystone_editor_shown(); }));
  ASSERT_TRUE(frames(3));
  zvr_navigator& nav = editor_->navigator;
  ASSERT_GT(nav.screen_rect.x2 - nav.screen_rect.x1, 80.0f) << "the navigator is drawn";
  EXPECT_TRUE(zvr_test::near(canvas_at(0.25f), {230, 0, 0}, 12)) << "the whole output: red at a quarter";

  // A rectangle over the right half of the navigator, below its buttons.
  ASSERT_TRUE(zoom_by_rectangle(0.5f, 0.1f, 1.0f, 0.7f, 1.2));
  EXPECT_NEAR(nav.view_rect.x1, 0.5f, 0.03f);
  EXPECT_NEAR(nav.view_rect.y2, 0.7f, 0.03f);
  const std::size_t steps = nav.history.size();
  ASSERT_TRUE(frames(3));
  EXPECT_TRUE(zvr_test::near(canvas_at(0.25f), {0, 0, 230}, 12)) << "zoomed into the right half: blue at a quarter";

  // The wheel over it zooms in a step, with no undo step of its own.
  const double before_wheel = nav.zoom;
  ASSERT_TRUE(move_to(screen_point_of(nav, 0.3f, 0.3f)));
  ASSERT_TRUE(frame());
  ASSERT_TRUE(real({"click", "4"}, [&] { return nav.zoom > before_wheel * 1.2; }));
  EXPECT_EQ(nav.history.size(), steps);

  // "+", the last of the six buttons in the top right corner, stores one.
  const double before_plus = nav.zoom;
  ASSERT_TRUE(move_to(screen_point_of(nav, 1.0f, 1.0f) + wxPoint(-15, 5)));
  ASSERT_TRUE(frame());
  ASSERT_TRUE(real({"click", "1"}, [&] { return nav.history.size() == steps + 1; }));
  EXPECT_GT(nav.zoom, before_plus);

  // A double click shows the whole output again.
  ASSERT_TRUE(move_to(screen_point_of(nav, 0.2f, 0.2f)));
  ASSERT_TRUE(frame());
  ASSERT_TRUE(real({"click", "--repeat", "2", "--delay", "60", "1"}, [&] { return nav.zoom == 1.0; }));
  ASSERT_TRUE(frames(3));
  EXPECT_TRUE(zvr_test::near(canvas_at(0.25f), {230, 0, 0}, 12));
}

TEST_F(RealKeystoneNavigator, TheAnimatePageOpensTheAnimationControllerWithItsButtonsAndSlider) {
  ASSERT_TRUE(chord({"Control_L", "Shift_L", "k"}, [] { return zvr_keystone_editor_shown(); }));
  ASSERT_TRUE(frames(2));
  zvr_animationcontroller& animator = editor_->animation_controller;
  ASSERT_TRUE(move_to(screen_point_of(*editor_->notebook.pages[2].tab, 0.5f)));
  ASSERT_TRUE(frame());
  ASSERT_TRUE(real({"click", "1"}, [&] { return editor_->notebook.current_page == 2; }));
  ASSERT_TRUE(frames(2));
  EXPECT_GT(animator.fold_toggle.screen_rect.x2 - animator.fold_toggle.screen_rect.x1, 5.0f) << "drawn folded";
  ASSERT_TRUE(move_to(screen_point_of(animator.fold_toggle, 0.5f)));
  ASSERT_TRUE(frame());
  ASSERT_TRUE(real({"click", "1"}, [&] { return animator.fold_toggle.getValue() > 0.5f; }));
  ASSERT_TRUE(frames(2));
  for (const zvr_widget* w : std::initializer_list<const zvr_widget*>{
           &animator.set_selection_button, &animator.state_1_button, &animator.position_slider, &animator.curve})
    EXPECT_GT(w->screen_rect.x2 - w->screen_rect.x1, 20.0f) << "drawn once open";
  // The slider takes a click: the value at the pointer, which the spin field shows.
  ASSERT_TRUE(move_to(screen_point_of(animator.position_slider, 0.75f)));
  ASSERT_TRUE(frame());
  ASSERT_TRUE(real({"click", "1"}, [&] { return animator.position_slider.getValue() > 0.6f; }));
  EXPECT_NEAR(animator.stored_value, animator.position_slider.getValue(), 1e-6f);
}

// A corner dragged on the zoomed view follows the pointer: the same travel
// in pixels moves it by the zoom's part of what it moves unzoomed.
TEST_F(RealKeystoneNavigator, ACornerDraggedOnTheZoomedViewStaysUnderThePointer) {
  ASSERT_TRUE(chord({"Control_L", "Shift_L", "k"}, [] { return zvr_keystone_editor_shown(); }));
  ASSERT_TRUE(frames(3));
  ASSERT_EQ(editor_->elements().size(), 1u);
  // The lower left corner, clear of the open settings area.
  zvr_keystone2pivot* lower_left = nullptr;
  for (const auto& p : editor_->elements().front()->base.pivots)
    if (p && (!lower_left || p->transY < lower_left->transY - 1e-3f ||
              (std::fabs(p->transY - lower_left->transY) <= 1e-3f && p->transX < lower_left->transX)))
      lower_left = p.get();
  ASSERT_NE(lower_left, nullptr);
  zvr_keystone2pivot& corner = *lower_left;
  const float start_x = corner.transX;
  zvr_navigator& nav = editor_->navigator;
  const auto centre_of = [](const t_rect4f& r) {
    return wxPoint(static_cast<int>((r.x1 + r.x2) / 2), static_cast<int>((r.y1 + r.y2) / 2));
  };
  // Drags the corner `right` pixels right and `up` up: the change of its x and
  // where its handle was and is drawn (window pixels, origin bottom left).
  const auto drag_corner = [&](int right, int up, float* moved, wxPoint* handle_before, wxPoint* handle_after) {
    ASSERT_GT(corner.screen_rect.x2 - corner.screen_rect.x1, 4.0f) << "the corner's handle is not drawn";
    const float before = corner.transX;
    *handle_before = centre_of(corner.screen_rect);
    const wxPoint at = screen_point(handle_before->x, handle_before->y);
    ASSERT_TRUE(move_then(at, {"mousedown", "1"}, [&] { return g_widgetregistry->active_widget.get() != nullptr; }));
    for (int step = 1; step <= 4; ++step) {
      ASSERT_TRUE(move_to(wxPoint(at.x + right * step / 4, at.y - up * step / 4)));
      ASSERT_TRUE(frame());
    }
    ASSERT_TRUE(real({"mouseup", "1"}, [] { return g_widgetregistry->active_widget.get() == nullptr; }));
    ASSERT_TRUE(frames(2));
    *moved = corner.transX - before;
    *handle_after = centre_of(corner.screen_rect);
  };

  // Unzoomed, inwards: the corner then lies well inside the zoomed view below.
  float unzoomed = 0.0f;
  wxPoint from, to;
  drag_corner(120, 100, &unzoomed, &from, &to);
  if (HasFatalFailure()) return;
  EXPECT_GT(unzoomed, 0.0f);
  EXPECT_NEAR(to.x - from.x, 120, 3) << "unzoomed, the handle follows the pointer";
  EXPECT_NEAR(to.y - from.y, 100, 3) << "unzoomed, the handle follows the pointer";

  ASSERT_TRUE(zoom_by_rectangle(0.05f, 0.05f, 0.5f, 0.5f, 1.5));
  ASSERT_TRUE(frames(3));
  const double zoom = nav.zoom;

  float zoomed = 0.0f;
  drag_corner(40, 0, &zoomed, &from, &to);
  if (HasFatalFailure()) return;
  EXPECT_NEAR(to.x - from.x, 40, 3) << "zoomed " << zoom << ", the handle follows the pointer";
  EXPECT_NEAR(zoomed, unzoomed / 3.0f / zoom, unzoomed * 0.03f) << "zoom " << zoom;
  ASSERT_TRUE(chord({"Control_L", "z"}, [&] { return corner.transX == start_x + unzoomed; }));
}

}  // namespace
