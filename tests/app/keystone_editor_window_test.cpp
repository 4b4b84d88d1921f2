// The keystone editor as a new user meets it: Control+Shift+K shows it over
// the main window's left half with only the "Keystone Settings" caption in its
// settings area; dragging the area's grip down opens it on the notebook's
// pages and a drag up closes it again; "+" on "Beamers" and a
// click on "Build" give the soft-edged pair on the output window; the
// "Bitmap" tab shows the mask tools, and a brush click paints on the output.
#include <gtest/gtest.h>

#include <GL/glew.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/gl_canvas.h"
#include "app/keystone_editor_setup.h"
#include "app/output_window.h"
#include "app/render.h"
#include "app/zvr_app.h"
#include "keystone/keystone_editor.h"
#include "keystone/keystone_element.h"
#include "output_pictures.h"
#include "real_keystone_editor.h"
#include "test_environment.h"
#include "widgets/widget_registry.h"

namespace {

using zvr_test::t_rgb;

class RealKeystoneEditor : public zvr_test::real_keystone_editor_test {
 protected:
  void SetUp() override {
    open_keystone_editor({{"/windows/out/", "posX", "50"},
                          {"/windows/out/", "posY", "50"},
                          {"/windows/out/", "sizeX", "320"},
                          {"/windows/out/", "sizeY", "180"}});
    if (IsSkipped() || HasFatalFailure()) return;
    output_ = session_->app().output_frame();
    ASSERT_NE(output_, nullptr);
    ASSERT_TRUE(zvr_test::pump_until(
        [this] { return output_->canvas && output_->canvas->GetClientSize() == wxSize(320, 180); }));
    show_still(zvr_test::write_still("keystone-editor-white", {255, 255, 255}, 320, 180));
    if (HasFatalFailure()) return;
    focus_canvas();
  }
  bool capture(unsigned long window, wxImage& picture) {
    std::string why;
    const bool ok = zvr_test::capture_window(window, picture, why);
    EXPECT_TRUE(ok) << why;
    return ok;
  }
  // The canvas pixel under a widget's screen rectangle at (fx, fy).
  static t_rgb at(const wxImage& picture, const zvr_widget& w, float fx, float fy) {
    const int x = static_cast<int>(w.screen_rect.x1 + fx * (w.screen_rect.x2 - w.screen_rect.x1));
    const int y = static_cast<int>(w.screen_rect.y1 + fy * (w.screen_rect.y2 - w.screen_rect.y1));
    return zvr_test::pixel(picture, x, picture.GetHeight() - 1 - y);
  }
  bool click(const zvr_widget& w, const std::function<bool()>& done, float fx = 0.5f) {
    if (!move_to(screen_point_of(w, fx)) || !frame()) return false;
    return real({"click", "1"}, done);
  }

  // Presses the settings panel's grip, carries it dy pixels down and lets go.
  bool drag_settings_grip(int dy) {
    const wxPoint from = screen_point_of(editor_->settings_panel.resize_pivot, 0.5f, 0.5f);
    if (!move_to(from)) return false;
    if (!real({"mousedown", "1"}, [] { return g_widgetregistry->active_widget.get() != nullptr; })) return false;
    for (int step = 1; step <= 4; ++step)
      if (!move_to(wxPoint(from.x, from.y + dy * step / 4)) || !frame()) return false;
    return real({"mouseup", "1"}, [] { return g_widgetregistry->active_widget.get() == nullptr; }) && frame() &&
           frame();
  }

  zvrSlaveframe* output_ = nullptr;
};

TEST_F(RealKeystoneEditor, OpenSetTwoBeamersBuildAndSeeTheSoftEdgedPair) {
  ASSERT_TRUE(chord({"Control_L", "Shift_L", "k"}, [] { return zvr_keystone_editor_shown(); }));
  ASSERT_TRUE(frame());
  ASSERT_TRUE(frame());
  wxImage main_picture;
  // Collapsed: the grey caption across the top, no notebook.
  ASSERT_TRUE(editor_->settings_collapsed());
  ASSERT_TRUE(capture(canvas_->GetXWindow(), main_picture));
  ASSERT_GT(editor_->settings_caption.screen_rect.x2 - editor_->settings_caption.screen_rect.x1, 100.0f);
  EXPECT_TRUE(zvr_test::near(at(main_picture, editor_->settings_caption, 0.9f, 0.5f), {115, 115, 115}, 8));
  EXPECT_EQ(editor_->build_button.screen_rect.x2 - editor_->build_button.screen_rect.x1, 0.0f)
      << "the notebook is drawn in the collapsed settings area";
  // Dragged far down, the lower edge stops at its limit and the pages appear.
  ASSERT_TRUE(drag_settings_grip(400));
  EXPECT_FLOAT_EQ(editor_->settings_panel.box.y1, -zvr_keystone2::settings_open_depth);
  ASSERT_FALSE(editor_->settings_collapsed());
  ASSERT_TRUE(capture(canvas_->GetXWindow(), main_picture));
  // Page "Keystone": the dark red "Build", the grey controls, the output in the canvas.
  ASSERT_GT(editor_->build_button.screen_rect.x2 - editor_->build_button.screen_rect.x1, 20.0f);
  const t_rgb build = at(main_picture, editor_->build_button, 0.9f, 0.5f);
  EXPECT_GT(build[0], 100);
  EXPECT_LT(build[1], 40);
  EXPECT_FALSE(zvr_test::near(at(main_picture, editor_->beamer_count, 0.3f, 0.1f), {0, 0, 0}, 30));
  {
    // The centre of the canvas, which lies under the settings area, in fractions of the editor.
    const t_rect4f& sr = editor_->screen_rect;
    const float units_high = zvr_keystone2::editor_width * (sr.y2 - sr.y1) / (sr.x2 - sr.x1);
    const t_rect4f& c = editor_->canvas_units;
    EXPECT_LT(c.y2, units_high - 1.0f - editor_->settings_panel.get_height());
    EXPECT_TRUE(zvr_test::near(at(main_picture, *editor_, (c.x1 + c.x2) * 0.5f / zvr_keystone2::editor_width,
                                  (c.y1 + c.y2) * 0.5f / units_high),
                               {255, 255, 255}, 6))
        << "the output in the canvas";
  }
  EXPECT_EQ(editor_->notebook.pages.size(), 3u);

  ASSERT_TRUE(click(editor_->beamer_count.add_button, [this] { return editor_->beamer_count.value == 2; }));
  ASSERT_TRUE(click(editor_->build_button, [this] { return editor_->elements().size() == 4; }));
  wxImage shown;
  bool blended = false;
  for (int i = 0; i < 20 && !blended; ++i) {
    ASSERT_TRUE(frame());
    ASSERT_TRUE(capture(output_->canvas->GetXWindow(), shown));
    const t_rgb side = zvr_test::pixel(shown, 40, 90);
    const t_rgb seam = zvr_test::pixel(shown, 160, 90);
    blended = side[0] > 240 && seam[0] < side[0] - 40;
  }
  EXPECT_TRUE(blended) << "no dimmed seam between the two beamers";

  // Page "Bitmap": the tools, no "Build"; a click with the black brush paints a disc.
  ASSERT_TRUE(click(*editor_->notebook.pages[1].tab, [this] { return editor_->bitmask_mode; }));
  ASSERT_TRUE(frame());
  ASSERT_TRUE(frame());
  ASSERT_TRUE(capture(canvas_->GetXWindow(), main_picture));
  EXPECT_FALSE(zvr_test::near(at(main_picture, editor_->clear_bitmask_button, 0.9f, 0.5f), {0, 0, 0}, 30));
  EXPECT_TRUE(zvr_test::near(at(main_picture, editor_->build_button, 0.9f, 0.5f), at(main_picture, editor_->notebook, 0.5f, 0.05f), 8))
      << "Build is still drawn on page Bitmap";
  EXPECT_EQ(editor_->bitmask.paint_value, 0);
  editor_->pen_size.value = 40;
  editor_->pen_size.update_text(19);
  ASSERT_EQ(editor_->bitmask.pen_size, 40);
  ASSERT_TRUE(click(editor_->bitmask, [this] {
    return !editor_->bitmask.pixels.empty() && editor_->bitmask.pixels[(90 * 320 + 40) * 4] < 30;
  }, 0.125f));
  bool painted = false;
  for (int i = 0; i < 20 && !painted; ++i) {
    ASSERT_TRUE(frame());
    ASSERT_TRUE(capture(output_->canvas->GetXWindow(), shown));
    painted = zvr_test::pixel(shown, 40, 90)[0] < 30 && zvr_test::pixel(shown, 40, 60)[0] > 240;
  }
  EXPECT_TRUE(painted) << "no black disc on the output";

  // Dragged back up past its start, the area closes to the caption again.
  ASSERT_TRUE(drag_settings_grip(-400));
  EXPECT_TRUE(editor_->settings_collapsed());
  ASSERT_TRUE(capture(canvas_->GetXWindow(), main_picture));
  EXPECT_TRUE(zvr_test::near(at(main_picture, editor_->settings_caption, 0.9f, 0.5f), {115, 115, 115}, 8));
}

TEST_F(RealKeystoneEditor, FourQuickClicksOnBeamersPlusRightAfterAMoveCountFour) {
  ASSERT_TRUE(chord({"Control_L", "Shift_L", "k"}, [] { return zvr_keystone_editor_shown(); }));
  ASSERT_TRUE(frame());
  ASSERT_TRUE(frame());
  ASSERT_TRUE(drag_settings_grip(400));
  ASSERT_GT(editor_->beamer_count.add_button.screen_rect.x2, editor_->beamer_count.add_button.screen_rect.x1);
  ASSERT_TRUE(move_to(screen_point_of(editor_->build_button, 0.5f)));
  ASSERT_TRUE(frame());  // the last frame saw the pointer on "Build"
  const int before = editor_->beamer_count.value;
  const std::size_t elements = editor_->elements().size();
  const wxPoint plus = screen_point_of(editor_->beamer_count.add_button, 0.5f);
  const std::string clicks =
      "mousemove " + std::to_string(plus.x) + " " + std::to_string(plus.y) + " click --repeat 4 --delay 60 1";
  at_once({clicks}, [&] { return editor_->beamer_count.value >= before + 4; });
  zvr_test::pump_events(100);
  EXPECT_EQ(editor_->beamer_count.value, before + 4);
  EXPECT_EQ(editor_->elements().size(), elements) << "no click reached \"Build\"";
}

}  // namespace
