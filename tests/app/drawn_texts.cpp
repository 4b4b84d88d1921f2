#include "drawn_texts.h"

#include <algorithm>

#include "controls/text_buttons.h"
#include "core/rect4f.h"
#include "output_pictures.h"
#include "widgets/text_renderer.h"

namespace zvr_test {

namespace {

// A pixel of the white letters, also at their smoothed edges, and none of
// the grey buttons under them.
bool lit(const t_rgb& p) { return std::min({p[0], p[1], p[2]}) > 150; }

}  // namespace

::testing::AssertionResult shown_whole(const zvr_textbutton& button, const wxImage& canvas) {
  const wxString& text = button.text;
  const t_rect4f& r = button.screen_rect;
  const float w = r.x2 - r.x1, h = r.y2 - r.y1;
  if (w <= 0.0f || text.empty()) return ::testing::AssertionFailure() << '"' << text << "\" is not drawn";
  if (button.shown_label() != text)
    return ::testing::AssertionFailure() << '"' << text << "\" is shown as \"" << button.shown_label() << '"';
  if (!g_glfont) return ::testing::AssertionFailure() << "no font";
  const int size = button.keep_font_size || h > 14.0f ? button.font_size : 14;
  const double room = w - (button.alignment == 0 ? 7.0 : 4.0);
  const double width = g_glfont->drawn_width(size, text);
  if (width < 0.0 || width > room)
    return ::testing::AssertionFailure() << '"' << text << "\" is " << width << " pixels wide in " << room;
  // Past the pen position of the last letter when that letter is on the screen.
  const int rightmost = rightmost_letter_column(canvas, r);
  if (button.alignment == 0) {
    const double last_pen = r.x1 + 7.0 + g_glfont->drawn_width(size, text.Left(text.length() - 1));
    if (rightmost < last_pen)
      return ::testing::AssertionFailure()
             << '"' << text << "\": the white letters end at " << rightmost << ", the last one starts at " << last_pen;
  } else if (rightmost < 0) {
    return ::testing::AssertionFailure() << '"' << text << "\": no letters on the screen";
  }
  return ::testing::AssertionSuccess();
}

int rightmost_letter_column(const wxImage& canvas, const t_rect4f& box) {
  int rightmost = -1;
  const int top = canvas.GetHeight() - static_cast<int>(box.y2), bottom = canvas.GetHeight() - static_cast<int>(box.y1);
  for (int x = std::max(0, static_cast<int>(box.x1)); x < std::min(canvas.GetWidth(), static_cast<int>(box.x2)); ++x)
    for (int y = std::max(0, top); y < std::min(canvas.GetHeight(), bottom); ++y)
      if (lit(pixel(canvas, x, y))) rightmost = x;
  return rightmost;
}

}  // namespace zvr_test
