// The renderer's two panels, opened with the real pointer, lie whole over the
// preview, and the final effect chosen in the open list (with the pointer, or
// by its number over OSC) reaches the output window.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "../net/udp_listener.h"
#include "app/render.h"
#include "output_pictures.h"
#include "program_test.h"
#include "real_output_window.h"

namespace {

constexpr zvr_test::t_rgb red{200, 40, 40};
constexpr zvr_test::t_rgb inverted_red{55, 215, 215};

class RealRenderFinalEffect : public zvr_test::real_keystone_output_test {
 protected:
  RealRenderFinalEffect() {
    {
      const zvr_test::udp_listener free_port;
      osc_port_ = free_port.port();
    }
    extra_settings_ = zvr_test::osc_on_loopback(osc_port_);
  }

  bool send_osc(const std::string& arguments) const {
    return std::system(("oscsend 127.0.0.1 " + std::to_string(osc_port_) + " " + arguments).c_str()) == 0;
  }

  // The name and the first point along the middle row of the widget's box
  // where the canvas shows the preview's picture instead of the widget;
  // empty when none does.
  static std::string overdrawn(const wxImage& canvas, const zvr_widget& w, const std::string& name) {
    const t_rect4f& r = w.screen_rect;
    if (r.x2 - r.x1 < 2.0f) return name + " is not drawn; ";
    const int y = canvas.GetHeight() - static_cast<int>((r.y1 + r.y2) / 2);
    for (float fx = 0.05f; fx < 1.0f; fx += 0.1f) {
      const int x = static_cast<int>(r.x1 + fx * (r.x2 - r.x1));
      if (zvr_test::near(zvr_test::pixel(canvas, x, y), red, 40)) return name + " at x " + std::to_string(x) + "; ";
    }
    return "";
  }

  int osc_port_ = 0;
};

TEST_F(RealRenderFinalEffect, BothPanelsLieOverThePreviewAndTheChosenEffectReachesTheOutput) {
  if (std::system("command -v oscsend >/dev/null 2>&1") != 0) GTEST_SKIP() << "liblo-tools missing";
  show_still("red", red, 0);
  wxImage out;
  ASSERT_TRUE(frames_until_pixel(320, 180, red, out));
  zvr_render& r = *g_render;

  // The transforms panel: every slider and the reset button whole.
  ASSERT_TRUE(move_to(screen_point_of(r.transforms_toggle, 0.5f)) && frame());
  ASSERT_TRUE(real({"click", "1"}, [&] { return r.transforms_toggle.getValue() > 0.5f; }));
  ASSERT_TRUE(frame() && frame());
  wxImage canvas;
  ASSERT_TRUE(capture_canvas(canvas));
  std::string hidden;
  for (const zvr_wptr<zvr_slider_ext>& s : r.transform_sliders) hidden += overdrawn(canvas, *s, s->label.utf8_string());
  hidden += overdrawn(canvas, r.reset_button, "Reset");
  EXPECT_EQ(hidden, "") << "the preview lies over the open transforms panel";

  // The effects panel (which closes the other one) and its open list.
  ASSERT_TRUE(move_to(screen_point_of(r.effects_toggle, 0.5f)) && frame());
  ASSERT_TRUE(real({"click", "1"}, [&] { return r.effects_toggle.getValue() > 0.5f; }));
  ASSERT_TRUE(frame() && frame());
  ASSERT_TRUE(capture_canvas(canvas));
  hidden = overdrawn(canvas, r.preview_effect_label, "the preview label") +
           overdrawn(canvas, r.effect_choice, "the effect choice");
  EXPECT_EQ(hidden, "") << "the preview lies over the open effects panel";

  // The arrow, the choice's own last unit, opens the list.
  const float arrow = 1.0f - 0.5f / (r.effect_choice.box.x2 - r.effect_choice.box.x1);
  ASSERT_TRUE(move_to(screen_point_of(r.effect_choice, arrow)) && frame());
  ASSERT_TRUE(real({"click", "1"}, [&] { return r.effect_choice.open; })) << "the arrow opens the effect list";
  ASSERT_TRUE(frame() && frame());
  ASSERT_TRUE(capture_canvas(canvas));
  const zvr_textbutton* invert = nullptr;
  hidden.clear();
  for (const zvr_wptr<zvr_textbutton>& row : r.effect_choice.rows) {
    if (row->text.IsEmpty()) continue;
    hidden += overdrawn(canvas, *row, row->text.utf8_string());
    if (row->text == "Invert") invert = row.get();
  }
  EXPECT_EQ(hidden, "") << "the preview lies over the open effect list";
  ASSERT_NE(invert, nullptr) << "the list shows the effect";

  ASSERT_TRUE(move_to(screen_point_of(*invert, 0.5f)) && frame());
  ASSERT_TRUE(real({"click", "1"}, [&] { return r.final_effect_name == "Invert"; }));
  EXPECT_FALSE(r.effect_choice.open);
  EXPECT_TRUE(frames_until_pixel(320, 180, inverted_red, out)) << "the output shows the chosen effect";

  // Over OSC, by the effect's number in the list: the first entry is none.
  ASSERT_TRUE(send_osc("/zvr/render/effect f 0"));
  EXPECT_TRUE(frames_until_pixel(320, 180, red, out)) << "OSC takes the final effect away";
  EXPECT_EQ(r.final_effect_name, "0-No-Effect");
  const int index = r.effect_choice.elements->Index("Invert");
  ASSERT_GT(index, 0);
  ASSERT_TRUE(send_osc("/zvr/render/effect i " + std::to_string(index)));
  EXPECT_TRUE(frames_until_pixel(320, 180, inverted_red, out)) << "OSC chooses the final effect";
  EXPECT_EQ(r.final_effect_name, "Invert");
}

}  // namespace
