// A preload place's settings view, opened with the real pointer, shows its
// clip's name strip and slider strip over the live picture, and they work
// there: each is the first thing the pointer finds at its middle, a click on
// the play button switches the clip and the speed slider opens and sets it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "../media/flash_swf_writer.h"
#include "app/gl_canvas.h"
#include "app/zvr_app.h"
#include "media/cached_pic.h"
#include "media/globalmediacache.h"
#include "output_pictures.h"
#include "preload/preload_bank.h"
#include "real_main_window.h"
#include "widgets/text_renderer.h"
#include "test_environment.h"

namespace {

class RealPreloadClipStrips : public zvr_test::real_main_window_test {
 protected:
  // The preload page open, a blue still imported into its first place and
  // drawn twice; the place's clip, null (with the failure reported) when any
  // step fails.
  zvr_preloadclip* first_place_with_still() {
    zvr_preloadbank* bank = open_on_preload_page();
    if (IsSkipped() || HasFatalFailure() || !bank) return nullptr;
    canvas_->SetCurrent(*session_->app().get_glcontext());
    const wxString file = zvr_test::write_still("still", {30, 30, 200}, 64, 36);
    EXPECT_FALSE(file.empty());
    if (auto* pic = dynamic_cast<zvr_cached_pic*>(g_globalmediacache->get_media(file))) pic->wait_for_loader();
    bank->import_multiple_clips({file}, 0);
    if (!frame() || !frame()) return nullptr;
    zvr_preloadclip* clip = bank->get_clip(0).get();
    EXPECT_NE(clip, nullptr);
    return clip;
  }
};

TEST_F(RealPreloadClipStrips, TheSettingsViewShowsTheClipsStripsAndTheyAct) {
  zvr_preloadclip* clip = first_place_with_still();
  if (IsSkipped() || HasFailure()) return;
  ASSERT_NE(clip, nullptr);

  ASSERT_TRUE(move_to(screen_point_of(*clip, 0.5f, 0.5f)) && frame());
  ASSERT_TRUE(real({"click", "1"}, [&] { return clip->settings_open; }));
  ASSERT_TRUE(frame());
  ASSERT_TRUE(frame());

  const std::vector<std::pair<const char*, const zvr_widget*>> strips = {
      {"name", &clip->title_button},       {"key in", &clip->keyin_slider}, {"key out", &clip->keyout_slider},
      {"position", &clip->position_slider}, {"speed", &clip->speed_slider},  {"mode", &clip->mode_slider},
      {"play", &clip->play_button}};
  for (const auto& [name, w] : strips) {
    const t_rect4f& r = w->screen_rect;
    ASSERT_GT(r.x2 - r.x1, 2.0f) << name << " is drawn";
    EXPECT_TRUE(r.x1 >= clip->screen_rect.x1 && r.x2 <= clip->screen_rect.x2 && r.y1 >= clip->screen_rect.y1 &&
                r.y2 <= clip->screen_rect.y2)
        << name << " lies in the settings view";
    const auto hits = zvr_widget::pick_at(static_cast<int>((r.x1 + r.x2) / 2), static_cast<int>((r.y1 + r.y2) / 2));
    ASSERT_FALSE(hits.empty()) << name;
    EXPECT_EQ(hits.front(), w->id) << name << " is the pointer's first hit";
  }

  const bool running = clip->play_button.toggle_state;
  ASSERT_TRUE(move_to(screen_point_of(clip->play_button, 0.5f, 0.5f)) && frame());
  ASSERT_TRUE(real({"click", "1"}, [&] { return clip->play_button.toggle_state != running; }))
      << "the play button switches the clip";
  ASSERT_TRUE(frame());

  // A click opens the card's slider; a click on the open slider sets it.
  const float speed = clip->speed_slider.getValue();
  ASSERT_TRUE(move_to(screen_point_of(clip->speed_slider, 0.5f, 0.5f)) && frame());
  ASSERT_TRUE(real({"click", "1"}, [&] { return clip->speed_slider.is_expanded(); }));
  ASSERT_TRUE(frame());
  ASSERT_TRUE(frame());
  ASSERT_TRUE(move_to(screen_point_of(clip->speed_slider, 0.9f, 0.9f)) && frame());
  ASSERT_TRUE(real({"click", "1"}, [&] { return clip->speed_slider.getValue() != speed; }))
      << "a click on the open speed slider sets the speed";
}

// A closed tile's comment shows its tall letters whole, whatever the font:
// the accents of capitals add lit rows above the capitals' own, and no text
// pixel lies on the comment strip's top row, where its clip would cut them.
TEST_F(RealPreloadClipStrips, TheCommentStripShowsTallLettersWhole) {
  zvr_preloadclip* clip = first_place_with_still();
  if (IsSkipped() || HasFailure()) return;
  ASSERT_NE(clip, nullptr);
  // Light text pixels per window row of the strip, its top row first.
  const auto lit_rows = [&](const wxString& comment, std::vector<int>& lit) {
    clip->comment_button.text = comment;
    ASSERT_TRUE(frame() && frame());
    wxImage picture;
    ASSERT_TRUE(capture_canvas(picture));
    const t_rect4f& r = clip->comment_button.screen_rect;
    ASSERT_GT(r.y2 - r.y1, 8.0f) << "the comment strip is drawn";
    lit.clear();
    for (int y = picture.GetHeight() - static_cast<int>(r.y2); y < picture.GetHeight() - static_cast<int>(r.y1); ++y) {
      int n = 0;
      for (int x = static_cast<int>(r.x1); x < static_cast<int>(r.x2); ++x)
        if (std::min({zvr_test::pixel(picture, x, y)[0], zvr_test::pixel(picture, x, y)[1],
                      zvr_test::pixel(picture, x, y)[2]}) > 190)
          ++n;
      lit.push_back(n);
    }
  };
  const auto top_lit = [](const std::vector<int>& lit) {
    for (std::size_t y = 0; y < lit.size(); ++y)
      if (lit[y] > 0) return static_cast<int>(y);
    return static_cast<int>(lit.size());
  };
  std::vector<int> plain, accented;
  lit_rows("lbH", plain);
  if (HasFatalFailure()) return;
  lit_rows(wxString::FromUTF8("\xc3\x85lbH\xc3\x89"), accented);
  if (HasFatalFailure()) return;
  ASSERT_GE(accented.size(), 3u);
  int text = 0;
  for (int n : accented) text += n;
  EXPECT_GT(text, 10) << "the comment shows";
  EXPECT_EQ(accented[0], 0) << "the letters reach the strip's top row, where they are cut";
  EXPECT_LT(top_lit(accented), top_lit(plain)) << "the accents above the capitals are cut away";
}

// Capital umlauts keep their dots in a closed tile's comment, whatever the
// font: in each letter's columns (from the font's own advances) ink lies
// above the capital's top, as much of it as in the clip's name in the
// settings view, where nothing clips the text, and none on the strip's edge.
TEST_F(RealPreloadClipStrips, TheCommentStripShowsTheDotsOfCapitalUmlauts) {
  zvr_preloadbank* bank = open_on_preload_page();
  if (IsSkipped() || HasFatalFailure()) return;
  ASSERT_NE(bank, nullptr);
  ASSERT_NE(g_glfont, nullptr);
  canvas_->SetCurrent(*session_->app().get_glcontext());
  // The capitals without and with their dots: two places, named for them.
  const std::string names[] = {"AOU", "\xc3\x84\xc3\x96\xc3\x9c"};
  zvr_preloadclip* places[2] = {};
  for (int i = 0; i < 2; ++i) {
    const wxString file = zvr_test::write_still(names[i], {30, 30, 200}, 64, 36);
    ASSERT_FALSE(file.empty());
    if (auto* pic = dynamic_cast<zvr_cached_pic*>(g_globalmediacache->get_media(file))) pic->wait_for_loader();
    bank->import_multiple_clips({file}, i);
    places[i] = bank->get_clip(i).get();
    ASSERT_NE(places[i], nullptr);
  }
  for (int n = 0; n < 50 && !(places[0]->media && places[1]->media); ++n) ASSERT_TRUE(frame());
  ASSERT_TRUE(places[0]->media && places[1]->media) << "both places take their stills";
  // An operator's comment of the letters alone.
  for (int i = 0; i < 2; ++i) places[i]->comment_button.text = wxString::FromUTF8(names[i].c_str());
  ASSERT_TRUE(frame() && frame());

  struct t_letters {
    std::vector<std::vector<int>> ink;  // per letter, ink pixels per row of the button, its top row first
    std::vector<int> lowest;            // per letter, the row of its lowest ink
  };
  // The first three letters of the button's text as drawn (left aligned, the
  // pen placed by the first glyph's leftmost ink): ink is clearly lighter
  // than the button's grey.
  const auto letters_of = [&](const zvr_textbutton& button, const wxImage& picture, t_letters& out) {
    out = t_letters();
    const wxString& text = button.shown_label();
    ASSERT_TRUE(text.StartsWith(button.text.Left(3))) << "the letters of " << button.text << " show: " << text;
    const int size = button.screen_rect.y2 - button.screen_rect.y1 > 14.0f ? button.font_size : 14;
    const t_rect4f& r = button.screen_rect;
    ASSERT_GT(r.y2 - r.y1, 8.0f) << "the button is drawn";
    const int top = picture.GetHeight() - static_cast<int>(r.y2), bottom = picture.GetHeight() - static_cast<int>(r.y1);
    const auto light = [&](int x, int y) {
      const zvr_test::t_rgb p = zvr_test::pixel(picture, x, y);
      return std::min({p[0], p[1], p[2]});
    };
    const int grey = light(static_cast<int>(r.x2) - 2, (top + bottom) / 2);
    const auto ink = [&](int x, int y) { return light(x, y) > grey + (255 - grey) / 3; };
    int left = static_cast<int>(r.x2);
    for (int y = top; y < bottom; ++y)
      for (int x = static_cast<int>(r.x1); x < left; ++x)
        if (ink(x, y)) left = x;
    const t_baked_glyph* first = g_glfont->glyph(size, static_cast<int>(text[0].GetValue()));
    ASSERT_NE(first, nullptr);
    double pen = left - std::floor(first->x_offset + 0.5f);
    for (size_t i = 0; i < 3; ++i) {
      const t_baked_glyph* g = g_glfont->glyph(size, static_cast<int>(text[i].GetValue()));
      ASSERT_NE(g, nullptr);
      // A pixel in from each side: a neighbour's overhang is not counted.
      const int x0 = static_cast<int>(pen) + 1, x1 = static_cast<int>(pen + g->advance) - 1;
      pen += g->advance;
      std::vector<int> rows;
      int lowest = -1;
      for (int y = top; y < bottom; ++y) {
        int n = 0;
        for (int x = x0; x < x1; ++x)
          if (ink(x, y)) ++n;
        rows.push_back(n);
        if (n > 0) lowest = static_cast<int>(rows.size()) - 1;
      }
      ASSERT_GE(lowest, 0) << "letter " << i << " of " << text << " shows";
      out.ink.push_back(rows);
      out.lowest.push_back(lowest);
    }
  };
  // Ink pixels of each umlaut above its capital's top. The capitals drawn
  // alone in a like button give the top; the lowest row of ink, shared by a
  // capital and its umlaut, lines them up wherever each is drawn.
  const auto dots = [](const t_letters& capitals, const t_letters& umlauts) {
    std::vector<int> counts;
    for (std::size_t i = 0; i < umlauts.ink.size(); ++i) {
      const std::vector<int>& rows = capitals.ink[i];
      const int capital_top =
          static_cast<int>(std::find_if(rows.begin(), rows.end(), [](int n) { return n > 0; }) - rows.begin()) +
          umlauts.lowest[i] - capitals.lowest[i];
      int n = 0;
      for (int y = 0; y < capital_top && y < static_cast<int>(umlauts.ink[i].size()); ++y) n += umlauts.ink[i][y];
      counts.push_back(n);
    }
    return counts;
  };
  wxImage picture;
  ASSERT_TRUE(capture_canvas(picture));
  t_letters strip[2];
  for (int i = 0; i < 2; ++i) {
    letters_of(places[i]->comment_button, picture, strip[i]);
    if (HasFatalFailure()) return;
  }
  for (const std::vector<int>& rows : strip[1].ink) EXPECT_EQ(rows[0], 0) << "ink on the strip's edge, where it is cut";
  const std::vector<int> in_strip = dots(strip[0], strip[1]);

  // The clip's name in the settings view, in its tall strip, shows what is whole.
  t_letters name[2];
  for (int i = 0; i < 2; ++i) {
    bank->places[static_cast<size_t>(i)]->set_settings_open(true);
    ASSERT_TRUE(places[i]->settings_open);
    ASSERT_TRUE(frame() && frame());
    ASSERT_TRUE(capture_canvas(picture));
    ASSERT_EQ(places[i]->title_button.font_size, places[i]->comment_button.font_size) << "one size for both";
    letters_of(places[i]->title_button, picture, name[i]);
    if (HasFatalFailure()) return;
    bank->places[static_cast<size_t>(i)]->set_settings_open(false);
  }
  const std::vector<int> whole = dots(name[0], name[1]);
  for (std::size_t i = 0; i < whole.size(); ++i) {
    EXPECT_GE(whole[i], 2) << "letter " << i << " of the name shows its dots";
    EXPECT_EQ(in_strip[i], whole[i]) << "letter " << i << " of the comment shows " << in_strip[i] << " of "
                                     << whole[i] << " ink pixels of its dots";
  }
}

// A Flash movie's closed tile shows the movie's picture, as a still's does:
// left of the place number the tile is the movie's red (under the tile's veil), not black.
TEST_F(RealPreloadClipStrips, AFlashMoviesTileShowsItsPicture) {
  zvr_preloadbank* bank = open_on_preload_page();
  if (IsSkipped() || HasFatalFailure()) return;
  ASSERT_NE(bank, nullptr);
  canvas_->SetCurrent(*session_->app().get_glcontext());
  const std::string swf = zvr_test::scratch_directory() + "/red-tile.swf";
  {
    zvr_mtest::swf_movie m(64 * 20, 36 * 20, 25 << 8, 2);
    m.background(230, 20, 20).show_frame().show_frame();
    const std::vector<uint8_t> bytes = m.bytes();
    std::ofstream(swf, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                               static_cast<std::streamsize>(bytes.size()));
  }
  ASSERT_NE(g_globalmediacache->get_media(wxString::FromUTF8(swf.c_str())), nullptr) << "the movie opens";
  bank->import_multiple_clips({wxString::FromUTF8(swf.c_str())}, 0);
  zvr_preloadclip* clip = bank->get_clip(0).get();
  ASSERT_NE(clip, nullptr);
  for (int i = 0; i < 20 && !clip->media; ++i) ASSERT_TRUE(frame());
  ASSERT_NE(clip->media, nullptr) << "the place takes the movie";
  zvr_test::t_rgb middle{0, 0, 0};
  for (int i = 0; i < 30; ++i) {
    ASSERT_TRUE(frame());
    wxImage picture;
    ASSERT_TRUE(capture_canvas(picture));
    const t_rect4f& r = clip->screen_rect;
    middle = zvr_test::pixel(picture, static_cast<int>(r.x1 + 0.15f * (r.x2 - r.x1)),
                             picture.GetHeight() - 1 - static_cast<int>(0.5f * (r.y1 + r.y2)));
    if (middle[0] > 40 && middle[0] > 2 * middle[1]) break;
  }
  EXPECT_TRUE(middle[0] > 40 && middle[0] > 2 * middle[1] && middle[0] > 2 * middle[2])
      << "the tile shows " << middle[0] << "," << middle[1] << "," << middle[2];
}

}  // namespace
