/*
 * Judges whether a button's text is readable on a captured canvas by joining two kinds of
 * evidence: the font's metrics say whether the text has room, the pixels say whether its last
 * letter was painted. Both public checks end in letters_on_screen, which measures with the same
 * size and room rules and then scans the capture. They need g_glfont and a button that has been
 * drawn, since they read its screen_rect and shown label.
 */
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

// The size the button draws its text at and the room the text has there.
int drawn_size(const zvr_textbutton& button) {
  const float h = button.screen_rect.y2 - button.screen_rect.y1;
  // A button 12 pixels high without keep_font_size gives 14 whatever its font_size; one 15 high
  // gives font_size.
  return button.keep_font_size || h > 14.0f ? button.font_size : 14;
}
double room_of(const zvr_textbutton& button) {
  // Alignment 0 starts the text 7 pixels in from the left edge, so a button 100 wide leaves 93;
  // other alignments leave 96.
  return button.screen_rect.x2 - button.screen_rect.x1 - (button.alignment == 0 ? 7.0 : 4.0);
}

// `shown` fits the button, and its white letters reach past the pen
// position of its last letter: that letter is on the screen.
::testing::AssertionResult letters_on_screen(const zvr_textbutton& button, const wxString& shown,
                                             const wxImage& canvas) {
  const int size = drawn_size(button);
  const double room = room_of(button);
  const double width = g_glfont->drawn_width(size, shown);
  if (width < 0.0 || width > room)
    return ::testing::AssertionFailure() << '"' << shown << "\" is " << width << " pixels wide in " << room;
  const int rightmost = rightmost_letter_column(canvas, button.screen_rect);
  if (button.alignment == 0) {
    // For "ABC" this is where C starts: x1 + 7 + the width of "AB". `shown` must not be empty;
    // both callers rule that out first.
    const double last_pen = button.screen_rect.x1 + 7.0 + g_glfont->drawn_width(size, shown.Left(shown.length() - 1));
    if (rightmost < last_pen)
      return ::testing::AssertionFailure()
             << '"' << shown << "\": the white letters end at " << rightmost << ", the last one starts at " << last_pen;
  } else if (rightmost < 0) {
    return ::testing::AssertionFailure() << '"' << shown << "\": no letters on the screen";
  }
  return ::testing::AssertionSuccess();
}

}  // namespace

::testing::AssertionResult shown_whole(const zvr_textbutton& button, const wxImage& canvas) {
  const wxString& text = button.text;
  if (button.screen_rect.x2 <= button.screen_rect.x1 || text.empty())
    return ::testing::AssertionFailure() << '"' << text << "\" is not drawn";
  if (button.shown_label() != text)
    return ::testing::AssertionFailure() << '"' << text << "\" is shown as \"" << button.shown_label() << '"';
  if (!g_glfont) return ::testing::AssertionFailure() << "no font";
  return letters_on_screen(button, text, canvas);
}

::testing::AssertionResult shown_fitted(const zvr_textbutton& button, const wxImage& canvas) {
  if (!g_glfont) return ::testing::AssertionFailure() << "no font";
  const wxString& text = button.text;
  // Text that has room must not be shortened, so it goes through the strict check.
  if (g_glfont->drawn_width(drawn_size(button), text) <= room_of(button)) return shown_whole(button, canvas);
  const wxString& shown = button.shown_label();
  if (shown == text || !shown.EndsWith(".."))
    return ::testing::AssertionFailure() << '"' << text << "\" does not fit, yet is shown as \"" << shown << '"';
  return letters_on_screen(button, shown, canvas);
}

int rightmost_letter_column(const wxImage& canvas, const t_rect4f& box) {
  int rightmost = -1;
  // The box counts y upwards, image rows count down: on a canvas 700 high, y1 = 10 and y2 = 30
  // become rows 670 to 689.
  const int top = canvas.GetHeight() - static_cast<int>(box.y2), bottom = canvas.GetHeight() - static_cast<int>(box.y1);
  // Columns run left to right, so the last hit is the rightmost. Clamping keeps the reads inside
  // the image.
  for (int x = std::max(0, static_cast<int>(box.x1)); x < std::min(canvas.GetWidth(), static_cast<int>(box.x2)); ++x)
    for (int y = std::max(0, top); y < std::min(canvas.GetHeight(), bottom); ++y)
      if (lit(pixel(canvas, x, y))) rightmost = x;
  return rightmost;
}

}  // namespace zvr_test
