#pragma once
// Texts of the main canvas read back from the screen.
#include <gtest/gtest.h>
#include <wx/image.h>

class zvr_textbutton;

namespace zvr_test {

// The button's text as its last draw put it on the canvas (`canvas`, as
// captured, origin top left): not cut, by the font's own metrics, and its
// white letters reach to the last one, inside the button.
::testing::AssertionResult shown_whole(const zvr_textbutton& button, const wxImage& canvas);

}  // namespace zvr_test
