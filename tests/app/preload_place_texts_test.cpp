// The texts of a preload place as the running program draws them: the
// place's name on its tile and the two placement choices of its settings
// show whole where they fit in their widths and are cut with ".." only where
// they do not; what is shown fits and is there on the screen.
#include <gtest/gtest.h>

#include <wx/image.h>

#include <string>

#include "app/gl_canvas.h"
#include "app/zvr_app.h"
#include "media/cached_pic.h"
#include "media/globalmediacache.h"
#include "output_pictures.h"
#include "preload/preload_bank.h"
#include "real_main_window.h"
#include "ui/editor.h"
#include "widgets/text_renderer.h"

namespace {

class RealPreloadPlaceTexts : public zvr_test::real_main_window_test {
 protected:
  void SetUp() override {
    bank_ = open_on_preload_page();
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_NE(bank_, nullptr);
    canvas_->SetCurrent(*session_->app().get_glcontext());
    const wxString file = zvr_test::write_still("still", {30, 30, 200}, 64, 36);
    ASSERT_FALSE(file.empty());
    if (auto* pic = dynamic_cast<zvr_cached_pic*>(g_globalmediacache->get_media(file))) pic->wait_for_loader();
    bank_->import_multiple_clips({file}, 0);
    ASSERT_TRUE(frame());
    ASSERT_TRUE(frame());
    place_ = bank_->get_clip(0).get();
    ASSERT_NE(place_, nullptr);
    ASSERT_NE(place_->media, nullptr);
  }

  // What the button showed of its text, judged against its drawn width.
  void expect_fitted(const zvr_textbutton& button, const wxImage& picture) {
    const wxString& text = button.text;
    const wxString& shown = button.shown_label();
    const float w = button.screen_rect.x2 - button.screen_rect.x1;
    const float h = button.screen_rect.y2 - button.screen_rect.y1;
    ASSERT_GT(w, 0.0f) << text << ": drawn";
    const int size = h > 14.0f ? button.font_size : 14;
    const double room = w - 7.0;  // the text starts 7 pixels in
    ASSERT_NE(g_glfont, nullptr);
    EXPECT_LE(g_glfont->drawn_width(size, shown), room) << text << " shown as " << shown;
    if (shown != text) {
      EXPECT_GT(g_glfont->drawn_width(size, text), room) << text << " fits, yet is shown as " << shown;
      ASSERT_TRUE(shown.EndsWith(".."));
      const wxString start = shown.Left(shown.length() - 2);
      EXPECT_TRUE(text.StartsWith(start)) << text << " shown as " << shown;
      EXPECT_GT(g_glfont->drawn_width(size, start + text[start.length()] + ".."), room)
          << text << ": one more character would fit";
    }
    // White text on the grey button.
    int lit = 0;
    for (int y = static_cast<int>(button.screen_rect.y1); y < static_cast<int>(button.screen_rect.y2); ++y)
      for (int x = static_cast<int>(button.screen_rect.x1); x < static_cast<int>(button.screen_rect.x2); ++x)
        if (zvr_test::near(zvr_test::pixel(picture, x, picture.GetHeight() - 1 - y), {255, 255, 255}, 60)) ++lit;
    EXPECT_GT(lit, 10) << text << ": no text on the screen";
  }

  zvr_preloadbank* bank_ = nullptr;
  zvr_preloadclip* place_ = nullptr;
};

TEST_F(RealPreloadPlaceTexts, TheNameAndThePlacementChoicesShowWholeOrCutWhereTheyDoNotFit) {
  ASSERT_EQ(place_->comment_button.text, "still.png");
  wxImage picture;
  ASSERT_TRUE(capture_canvas(picture));
  expect_fitted(place_->comment_button, picture);

  bank_->places[0]->set_settings_open(true);
  ASSERT_TRUE(place_->settings_open);
  ASSERT_TRUE(frame());
  ASSERT_TRUE(frame());
  ASSERT_TRUE(capture_canvas(picture));
  expect_fitted(place_->layer_placement.shown_text, picture);
  expect_fitted(place_->track_placement.shown_text, picture);
  // Whole where the font's own letters leave room for it (the program font
  // does at this size); otherwise expect_fitted judged the cut.
  const zvr_textbutton& placement = place_->layer_placement.shown_text;
  const float h = placement.screen_rect.y2 - placement.screen_rect.y1;
  const double room = placement.screen_rect.x2 - placement.screen_rect.x1 - 7.0;
  if (g_glfont->drawn_width(h > 14.0f ? placement.font_size : 14, "First Free") <= room) {
    EXPECT_EQ(placement.shown_label(), "First Free") << "room enough for the whole";
  }
}

}  // namespace
