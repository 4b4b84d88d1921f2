// The keystone editor's picture of the soft edges against the output's, with
// no clip playing, so the output is black: a soft edge made by "Create
// Element" with the kind "Softedge", then the two-projector layout made by
// "Build" with two beamers, both by the pointer. The editor's canvas and the
// output window, read back from the X server, are black alike across the
// ramps (the ramps lower the alpha of the output's picture, which the output
// window does not show).
#include <gtest/gtest.h>

#include <GL/glew.h>

#include <algorithm>
#include <functional>
#include <sstream>
#include <string>

#include "app/gl_canvas.h"
#include "app/keystone_editor_setup.h"
#include "controls/dropdown_choice.h"
#include "controls/text_buttons.h"
#include "core/modal_answers.h"
#include "keystone/keystone_editor.h"
#include "keystone/keystone_element.h"
#include "output_pictures.h"
#include "real_output_window.h"
#include "widgets/widget_registry.h"

namespace {

using zvr_test::t_rgb;

class RealKeystoneSoftedgePicture : public zvr_test::real_keystone_output_test {
 protected:
  bool click_at(const wxPoint& p, const std::function<bool()>& done) { return move_then(p, {"click", "1"}, done); }
  bool click(const zvr_widget& w, const std::function<bool()>& done) { return click_at(screen_point_of(w, 0.5f), done); }
  bool drag(const wxPoint& from, const wxPoint& to) {
    if (!move_then(from, {"mousedown", "1"}, [] { return g_widgetregistry->active_widget.get() != nullptr; }))
      return false;
    for (int step = 1; step <= 4; ++step)
      if (!move_to(wxPoint(from.x + (to.x - from.x) * step / 4, from.y + (to.y - from.y) * step / 4)) || !frame())
        return false;
    return real({"mouseup", "1"}, [] { return g_widgetregistry->active_widget.get() == nullptr; }) && frame();
  }
  // The main canvas's pixel (from the top left) at output point (fx, fy), (0, 0) bottom left.
  wxPoint canvas_pixel(const wxImage& picture, float fx, float fy) const {
    const t_rect4f& sr = editor_->screen_rect;
    const float px = (sr.x2 - sr.x1) / zvr_keystone2::editor_width;
    const t_rect4f& cu = editor_->canvas_units;
    const int x = static_cast<int>(sr.x1 + (cu.x1 + fx * (cu.x2 - cu.x1)) * px);
    const int y = static_cast<int>(sr.y1 + (cu.y1 + fy * (cu.y2 - cu.y1)) * px);
    return wxPoint(x, picture.GetHeight() - 1 - y);
  }
  // Across the band [x1, x2] of the output, on rows clear of the handles:
  // the output black and the editor black where it is.
  void expect_black_alike(float x1, float x2, const char* what) {
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(frame());
    wxImage out, shown;
    ASSERT_TRUE(capture(out));
    ASSERT_TRUE(capture_canvas(shown));
    std::ostringstream grey;
    int samples = 0;
    for (const float fy : {0.15f, 0.3f})
      for (int k = 0; k <= 60; ++k) {
        const float fx = x1 + (x2 - x1) * static_cast<float>(k) / 60.0f;
        const t_rgb o = zvr_test::pixel(out, std::min(639, static_cast<int>(fx * 640.0f)),
                                        std::min(359, static_cast<int>((1.0f - fy) * 360.0f)));
        ASSERT_TRUE(zvr_test::near(o, {0, 0, 0}, 3)) << what << ": the output is not black at " << fx << "," << fy;
        const wxPoint p = canvas_pixel(shown, fx, fy);
        const t_rgb e = zvr_test::pixel(shown, p.x, p.y);
        ++samples;
        if (!zvr_test::near(e, o, 3)) grey << " (" << fx << "," << fy << ": " << e[0] << ")";
      }
    EXPECT_EQ(grey.str(), "") << what << ": the editor is grey where the output is black, of " << samples
                              << " samples";
  }

  void TearDown() override {
    zvr_modal_answers::clear();
    real_keystone_output_test::TearDown();
  }

  zvr_keystone2* editor_ = nullptr;
};

TEST_F(RealKeystoneSoftedgePicture, TheEditorsRampsAreBlackWhereTheOutputIsBlack) {
  editor_ = zvr_keystone_editor();
  ASSERT_NE(editor_, nullptr);
  ASSERT_TRUE(chord({"Control_L", "Shift_L", "k"}, [] { return zvr_keystone_editor_shown(); }));
  ASSERT_TRUE(frame());
  const wxPoint grip = screen_point_of(editor_->settings_panel.resize_pivot, 0.5f, 0.5f);
  ASSERT_TRUE(drag(grip, grip + wxPoint(0, 300)));
  ASSERT_FALSE(editor_->settings_collapsed());
  ASSERT_TRUE(frame());

  // "Softedge" chosen in the kind list, "Create Element": a rising ramp over the output's middle.
  zvr_choice2& kinds = editor_->element_kind_choice;
  ASSERT_TRUE(click_at(screen_point_of(kinds, 0.95f), [&] { return kinds.open; }));
  ASSERT_TRUE(frame());
  bool listed = false;
  for (const zvr_wptr<zvr_textbutton>& row : kinds.rows)
    if (row && row->text == "Softedge") {
      ASSERT_TRUE(click(*row, [&] { return !kinds.open; }));
      listed = true;
      break;
    }
  ASSERT_TRUE(listed);
  ASSERT_TRUE(frame());
  ASSERT_EQ(kinds.shown_text.text, "Softedge");
  const std::size_t before = editor_->elements().size();
  ASSERT_TRUE(click(editor_->create_element_button, [&] { return editor_->elements().size() == before + 1; }));
  ASSERT_EQ(editor_->elements().back()->type, keystone_softedge_rising);
  expect_black_alike(0.4f, 0.6f, "Create Element");

  // Two beamers built with their soft edges: the two ramps meet at the middle.
  ASSERT_TRUE(click(editor_->beamer_count.add_button, [this] { return editor_->beamer_count.value == 2; }));
  ASSERT_TRUE(frame());
  zvr_modal_answers::queue_result(wxID_YES);  // the made layout replaced
  ASSERT_TRUE(click(editor_->build_button, [this] { return editor_->elements().size() == 4; }));
  int ramps = 0;
  for (const auto& e : editor_->elements())
    ramps += e->type == keystone_softedge_rising || e->type == keystone_softedge_falling;
  ASSERT_EQ(ramps, 2);
  expect_black_alike(0.35f, 0.65f, "Build");
}

}  // namespace
