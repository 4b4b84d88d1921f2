// The zoom and pan control at the right end of the renderer's top row, as
// the running program draws it: its percentage reads whole beside the pads,
// the pan pad shows its four arrows and the zoom pad its two, on the pads'
// own dark face.
#include <gtest/gtest.h>

#include <wx/image.h>

#include <algorithm>
#include <string>

#include "app/render.h"
#include "output_pictures.h"
#include "real_main_window.h"
#include "widgets/text_renderer.h"

namespace {

using zvr_test::near;
using zvr_test::pixel;
using zvr_test::t_rgb;

constexpr t_rgb mark{216, 221, 227};  // the skin's light marks
constexpr t_rgb face{58, 63, 70};     // the pads' face

class RealRenderZoomPan : public zvr_test::real_main_window_test {
 protected:
  // The pixels of the part (fractions, y upwards) of a box on the screen
  // that are within `tolerance` of `colour`.
  static int count(const wxImage& canvas, const t_rect4f& r, float fx1, float fy1, float fx2, float fy2,
                   const t_rgb& colour, int tolerance) {
    int n = 0;
    const float w = r.x2 - r.x1, h = r.y2 - r.y1;
    for (int y = static_cast<int>(r.y1 + fy1 * h); y < static_cast<int>(r.y1 + fy2 * h); ++y)
      for (int x = static_cast<int>(r.x1 + fx1 * w); x < static_cast<int>(r.x1 + fx2 * w); ++x)
        if (near(pixel(canvas, x, canvas.GetHeight() - 1 - y), colour, tolerance)) ++n;
    return n;
  }
};

TEST_F(RealRenderZoomPan, ThePercentageReadsWholeAndBothPadsShowTheirArrows) {
  open_on_preload_page();
  if (IsSkipped() || HasFatalFailure()) return;
  ASSERT_NE(g_render, nullptr);
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(frame());
  wxImage canvas;
  ASSERT_TRUE(capture_canvas(canvas));
  const zvr_zoompanctrl& zp = g_render->zoompan;

  // The percentage, whole, its ink as wide as the font draws it.
  const zvr_intcontrol& percent = zp.percent_control;
  const t_rect4f& p = percent.screen_rect;
  ASSERT_GT(p.x2 - p.x1, 10.0f) << "the percentage is drawn";
  EXPECT_EQ(percent.text, "% 100");
  EXPECT_EQ(static_cast<const zvr_textbutton&>(percent).shown_label(), percent.text);
  int left = canvas.GetWidth(), right = -1;
  for (int y = static_cast<int>(p.y1); y < static_cast<int>(p.y2); ++y)
    for (int x = static_cast<int>(p.x1); x < static_cast<int>(p.x2); ++x)
      if (near(pixel(canvas, x, canvas.GetHeight() - 1 - y), {255, 255, 255}, 60)) {
        left = std::min(left, x);
        right = std::max(right, x);
      }
  ASSERT_GE(right, left) << "no text on the screen";
  ASSERT_NE(g_glfont, nullptr);
  const int size = p.y2 - p.y1 > 14.0f ? percent.font_size : 14;
  const double drawn = g_glfont->drawn_width(size, percent.text);
  EXPECT_GE(right - left + 1, 0.8 * drawn) << "ink " << right - left + 1 << " of " << drawn << " pixels";
  EXPECT_LE(right - left + 1, drawn + 2.0);
  EXPECT_LT(right, static_cast<int>(p.x2) - 1) << "the text ends inside its box";

  // The pads lie right of the percentage, up to the renderer's right edge.
  const t_rect4f& pads = zp.screen_rect;
  ASSERT_GT(pads.x2 - pads.x1, 20.0f) << "the pads are drawn";
  EXPECT_NEAR(pads.x1, p.x2, 1.0f);
  EXPECT_NEAR(pads.x2, g_render->screen_rect.x2, 1.0f);
  struct t_part {
    const char* what;
    float fx1, fy1, fx2, fy2;
    const t_rgb& colour;
  };
  // Fractions of the pads' box: the pan pad is the left half, the zoom pad the right.
  const t_part parts[] = {
      {"pan up", 0.2f, 0.7f, 0.3f, 0.9f, mark},     {"pan down", 0.2f, 0.1f, 0.3f, 0.3f, mark},
      {"pan left", 0.03f, 0.4f, 0.12f, 0.6f, mark}, {"pan right", 0.35f, 0.4f, 0.44f, 0.6f, mark},
      {"pan face", 0.22f, 0.42f, 0.28f, 0.58f, face},
      {"zoom up", 0.68f, 0.65f, 0.82f, 0.8f, mark}, {"zoom down", 0.68f, 0.2f, 0.82f, 0.35f, mark},
      {"zoom face", 0.55f, 0.45f, 0.6f, 0.55f, face},
  };
  for (const t_part& part : parts) {
    const int area = static_cast<int>((part.fx2 - part.fx1) * (pads.x2 - pads.x1) * (part.fy2 - part.fy1) *
                                      (pads.y2 - pads.y1));
    EXPECT_GT(count(canvas, pads, part.fx1, part.fy1, part.fx2, part.fy2, part.colour, 20), area / 3)
        << part.what << " of " << area << " pixels";
  }
}

}  // namespace
