#pragma once
// Texts of the main canvas read back from the screen.
#include <gtest/gtest.h>
#include <wx/image.h>

class zvr_textbutton;
struct t_rect4f;

namespace zvr_test {

// The button's text as its last draw put it on the canvas (`canvas`, as
// captured, origin top left): not cut, by the font's own metrics, and its
// white letters reach to the last one, inside the button.
::testing::AssertionResult shown_whole(const zvr_textbutton& button, const wxImage& canvas);
// As shown_whole where the text fits the button by the font's own metrics;
// where it does not, the start shown with ".." fits and is on the screen.
::testing::AssertionResult shown_fitted(const zvr_textbutton& button, const wxImage& canvas);

// The rightmost column of white letters inside `box` (canvas pixels, origin
// bottom left) of the captured canvas; -1 without any.
int rightmost_letter_column(const wxImage& canvas, const t_rect4f& box);

}  // namespace zvr_test
