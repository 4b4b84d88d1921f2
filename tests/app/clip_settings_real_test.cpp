// A clip's settings panel in the running program under the real pointer
// (xdotool), where an operator meets it: beside a Live Editor card and in a
// preload place's settings. An effect chosen in the first slot shows on the
// output window, read back.
//
// Each move is followed by a frame before the button goes down: the canvas
// reads the pointer once a frame.
#include <gtest/gtest.h>

#include <wx/image.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "app/gl_canvas.h"
#include "app/main_frame.h"
#include "app/menu_ids.h"
#include "app/zvr_app.h"
#include "clips/clip.h"
#include "controls/extended_slider.h"
#include "core/modal_answers.h"
#include "drawn_texts.h"
#include "effects/effect_manager.h"
#include "effects_folder.h"
#include "media/cached_pic.h"
#include "media/globalmediacache.h"
#include "output_pictures.h"
#include "preload/preload_bank.h"
#include "real_output_window.h"
#include "show/track_manager.h"
#include "ui/editor.h"
#include "widgets/text_renderer.h"
#include "widgets/widget_registry.h"
#include "test_environment.h"

namespace {

using zvr_test::t_rgb;

constexpr t_rgb k_known{200, 60, 20};
constexpr t_rgb k_inverted{55, 195, 235};

class RealClipSettings : public zvr_test::real_output_window_test {
 protected:
  void SetUp() override {
    open_main_and_output_windows();
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_NE(editor_instance, nullptr);
    ASSERT_NE(zvr_trackmanager::instance, nullptr);
  }

  // The still of the output's size, loaded.
  zvr_cached_media* known_still() {
    canvas_->SetCurrent(*session_->app().get_glcontext());
    const wxString file = zvr_test::write_still("known", k_known, 640, 360);
    EXPECT_FALSE(file.empty());
    zvr_cached_media* medium = g_globalmediacache->get_media(file);
    if (auto* pic = dynamic_cast<zvr_cached_pic*>(medium)) pic->wait_for_loader();
    return medium;
  }
  // The preload page with `medium` in its first place, whose settings a
  // real click on its tile opened: that place, or none.
  zvr_preloadclip* first_place_opened(zvr_cached_media* medium) {
    editor_instance->switch_tab(zvr_editor::preload_page);
    zvr_preloadbank* bank = zvr_preloadbank::instance;
    EXPECT_NE(bank, nullptr);
    if (!bank || !medium) return nullptr;
    bank->import_multiple_clips({medium->filename.GetFullPath()}, 0);
    if (!frame() || !frame()) return nullptr;
    zvr_preloadclip* place = bank->get_clip(0).get();
    EXPECT_TRUE(place && place->media) << "the place holds the still";
    if (!place || !place->media || !click(*place)) return nullptr;
    EXPECT_TRUE(place->settings_open) << "a click on the tile opens its settings";
    return place->settings_open && frame() ? place : nullptr;
  }
  // A point of the widget where it is the first hit, on the screen.
  bool point_of(const zvr_widget& w, wxPoint& at) const {
    return bare_point_of(w, {0.5f, 0.3f, 0.7f, 0.15f, 0.85f, 0.97f}, {0.5f, 0.3f, 0.7f}, at);
  }
  bool release() {
    return real({"mouseup", "1"}, [] { return g_widgetregistry->active_widget.get() == nullptr; }) && frame();
  }
  // Moved to the point and pressed at once, as a fast operator does: no
  // frame between the move and the press.
  bool move_and_press(const wxPoint& at) {
    return at_once({"mousemove", "--sync", std::to_string(at.x), std::to_string(at.y), "mousedown", "1"},
                   [] { return g_widgetregistry->active_widget.get() != nullptr; });
  }
  // A click on the widget: moved there and pressed at once, released.
  bool click(const zvr_widget& w) {
    wxPoint at;
    if (!point_of(w, at)) {
      ADD_FAILURE() << "no free point of the widget on the screen";
      return false;
    }
    return move_and_press(at) && release() && frame();
  }
  // The effects page, slot 1's list opened and the effect's row clicked.
  void choose_invert_in_first_slot(zvr_clip& clip, const wxString& effect = "Invert") {
    ASSERT_TRUE(clip.effects_tab_button);
    ASSERT_TRUE(click(*clip.effects_tab_button));
    ASSERT_EQ(clip.active_tab, 22) << "the Effects tab";
    ASSERT_EQ(clip.effect_choices.size(), 4u);
    zvr_choice2& slot = *clip.effect_choices[0];
    ASSERT_TRUE(click(slot));  // its arrow: the text beside it keeps the choice
    ASSERT_TRUE(slot.open) << "slot 1's list";
    ASSERT_TRUE(frame());
    zvr_textbutton* invert = nullptr;
    for (const zvr_wptr<zvr_textbutton>& row : slot.rows)
      if (row && row->text == effect) invert = row.get();
    ASSERT_NE(invert, nullptr) << effect << " among the rows shown";
    ASSERT_TRUE(click(*invert));
    EXPECT_FALSE(slot.open);
    ASSERT_FALSE(clip.effect_names.empty());
    EXPECT_EQ(clip.effect_names[0], effect);
  }
};

TEST_F(RealClipSettings, AnEffectChosenInTheFirstSlotOfACardsPanelChangesTheOutput) {
  editor_instance->switch_tab(zvr_editor::live_editor_page);
  zvr_cached_media* medium = known_still();
  ASSERT_NE(medium, nullptr);
  const zvr_wptr<zvr_clip> card = editor_instance->new_clip(medium);
  ASSERT_TRUE(card);
  ASSERT_TRUE(zvr_trackmanager::instance->place_clip(card, 0, 0));
  wxImage picture;
  ASSERT_TRUE(frames_until_pixel(320, 180, k_known, picture)) << "the still on the output";
  zvr_clip& clip = *card;
  EXPECT_FALSE(clip.settings_panel_built);

  // The narrow panel beside the card: a move over it builds its controls,
  // its grip drags it open.
  wxPoint at;
  ASSERT_TRUE(point_of(clip.settings_panel, at));
  ASSERT_TRUE(move_to(at));
  ASSERT_TRUE(frame());
  ASSERT_TRUE(frame());
  EXPECT_TRUE(clip.settings_panel_built) << "a move over the panel builds it";
  const wxPoint grip = screen_point_of(clip.settings_panel.resize_pivot, 0.5f, 0.5f);
  ASSERT_TRUE(move_and_press(grip));
  for (int step = 1; step <= 4; ++step) {
    ASSERT_TRUE(move_to(grip + wxPoint(50 * step, 0)));
    ASSERT_TRUE(frame());
  }
  ASSERT_TRUE(release());
  EXPECT_GT(clip.settings_panel.box.x2, 8.0f) << "dragged open";
  ASSERT_TRUE(frame());

  choose_invert_in_first_slot(clip);
  if (HasFatalFailure()) return;
  EXPECT_TRUE(frames_until_pixel(320, 180, k_inverted, picture)) << "the output shows the effect";
}

TEST_F(RealClipSettings, APreloadPlacesSettingsShowTheClipPanelAndItsEffectReachesTheOutput) {
  zvr_preloadclip* const opened = first_place_opened(known_still());
  ASSERT_NE(opened, nullptr);
  zvr_preloadclip& place = *opened;
  ASSERT_TRUE(place.settings_panel_built);
  // The tabs lie inside the settings view, wide enough to read.
  const t_rect4f& tab = place.media_tab_button->screen_rect;
  EXPECT_GE(tab.x1, place.screen_rect.x1);
  EXPECT_LE(tab.y2, place.screen_rect.y2);
  EXPECT_GT(tab.x2 - tab.x1, 40.0f);
  EXPECT_EQ(place.media_tab_button->shown_label(), "Media");

  // Saved as it stands: the effect chosen in the slot is what leaves the
  // show unsaved, and the title says so.
  const std::string show = zvr_test::scratch_directory() + "/place_effect.zvr";
  zvr_modal_answers::queue_file(wxString::FromUTF8(show.c_str()));
  wxCommandEvent save(wxEVT_MENU, zvr_menu_id::save_show_as);
  session_->app().main_frame()->ProcessWindowEvent(save);
  ASSERT_FALSE(editor_instance->unsaved_changes());
  choose_invert_in_first_slot(place);
  if (HasFatalFailure()) return;
  EXPECT_TRUE(editor_instance->unsaved_changes()) << "the place's effect is stored with the show";
  ASSERT_TRUE(frame());
  EXPECT_TRUE(session_->app().main_frame()->GetTitle().EndsWith("*")) << session_->app().main_frame()->GetTitle();
  zvr_widget* close = place.bank_close_button.get();
  ASSERT_NE(close, nullptr);
  ASSERT_TRUE(click(*close));
  ASSERT_FALSE(place.settings_open);
  ASSERT_TRUE(frame());
  ASSERT_TRUE(click(place.flipflop_button));
  ASSERT_TRUE(place.launched_layer) << "launched";
  wxImage picture;
  EXPECT_TRUE(frames_until_pixel(320, 180, k_inverted, picture)) << "the launched copy shows the effect";
}

// With an effect of its own beside none of the shipped ones, whose slider
// is named "Six".
class RealClipEffectSliders : public RealClipSettings {
 protected:
  void SetUp() override {
    effects_ = std::make_unique<zvr_test::own_effects_folder>(false);
    ASSERT_TRUE(zvr_test::make_shader_pack(effects_->path() / "Counting.fxpack",
                                           "uniform float zvr_vertslider_Six_0_1_0x5_zvr;\n"
                                           "void main() { gl_FragColor = vec4(zvr_vertslider_Six_0_1_0x5_zvr); }\n"));
    RealClipSettings::SetUp();
  }
  std::unique_ptr<zvr_test::own_effects_folder> effects_;
};

// The slider of the effect chosen in a preload place's panel shows its
// name whole on the screen: an "x" in a slider's name is a letter.
TEST_F(RealClipEffectSliders, AnEffectSlidersNameShowsWhole) {
  zvr_preloadclip* const opened = first_place_opened(known_still());
  ASSERT_NE(opened, nullptr);
  zvr_preloadclip& place = *opened;
  choose_invert_in_first_slot(place, "Counting");
  if (HasFatalFailure()) return;
  ASSERT_TRUE(frame());
  ASSERT_TRUE(frame());

  auto* slider = dynamic_cast<zvr_slider_ext*>(
      g_effectmanager->get_parameter_widget("Counting", zvr_wptr<zvr_widget>(&place), 0).get());
  ASSERT_NE(slider, nullptr);
  EXPECT_EQ(slider->label_text.utf8_string(), "Six");
  // The label lies left of the bar, as wide as the bar (the bar is drawn
  // last, so its place is the slider's on the screen).
  ASSERT_FLOAT_EQ(slider->label_box.x2 - slider->label_box.x1, slider->box.x2 - slider->box.x1);
  const t_rect4f& bar = slider->screen_rect;
  ASSERT_GT(bar.x2 - bar.x1, 2.0f) << "drawn";
  const t_rect4f label{bar.x1 - (bar.x2 - bar.x1), bar.y1, bar.x1, bar.y2};
  const int size = bar.y2 - bar.y1 >= 17.0f ? 18 : 14;
  ASSERT_NE(g_glfont, nullptr);
  EXPECT_LE(g_glfont->drawn_width(size, slider->label_text) + 2.0, label.x2 - label.x1) << "room for the name";
  wxImage canvas;
  ASSERT_TRUE(capture_canvas(canvas));
  const double last_pen = label.x1 + 2.0 + g_glfont->drawn_width(size, slider->label_text.Left(2));
  EXPECT_GE(zvr_test::rightmost_letter_column(canvas, label), last_pen) << "its last letter is on the screen";
}

}  // namespace

namespace {

// Whether a spin field's figures show whole on the captured canvas. The
// baseline is read from the point's foot (a flat edge on the baseline, in
// its columns by the font's advances from the text's first ink); from it the
// font's own metrics put the figures' top at or below the field's top row,
// where its clip ends.
::testing::AssertionResult figures_whole(const zvr_spinctrl& spin, const wxImage& canvas) {
  const t_rect4f& r = spin.screen_rect;
  if (r.x2 - r.x1 < 8.0f || r.y2 - r.y1 < 6.0f) return ::testing::AssertionFailure() << "the field is not drawn";
  const wxString& text = spin.text;
  if (text.length() < 3 || text[1] != '.') return ::testing::AssertionFailure() << "not a figure and a point: " << text;
  const int size = r.y2 - r.y1 >= 17.0f ? 18 : 14;
  const t_baked_glyph* first = g_glfont->glyph(size, static_cast<int>(text[0].GetValue()));
  const t_baked_glyph* point = g_glfont->glyph(size, '.');
  if (!first || !point) return ::testing::AssertionFailure() << "no glyphs at " << size << " pixels";
  const auto rise = [](const t_baked_glyph& g) { return -static_cast<int>(std::floor(g.y_offset + 0.5f)); };
  // Window rows from the bottom, as glScissor keeps the field's box.
  const int bottom_row = static_cast<int>(r.y1);
  const int top_row = bottom_row + static_cast<int>(r.y2 - r.y1) - 1;
  const int h = canvas.GetHeight();
  const auto light = [&](int x, int row) {
    const zvr_test::t_rgb p = zvr_test::pixel(canvas, x, h - 1 - row);
    return std::min({p[0], p[1], p[2]});
  };
  // The field's grey, right of its text; the white figures clearly lighter.
  const int grey = light(static_cast<int>(r.x2) - 2, (bottom_row + top_row) / 2);
  const auto ink = [&](int x, int row) { return light(x, row) > grey + (255 - grey) / 3; };
  int left = static_cast<int>(r.x2);
  for (int row = bottom_row; row <= top_row; ++row)
    for (int x = static_cast<int>(r.x1); x < left; ++x)
      if (ink(x, row)) left = x;
  if (left >= static_cast<int>(r.x2)) return ::testing::AssertionFailure() << "no figures in the field";
  const double pen = left - std::floor(first->x_offset + 0.5f) + first->advance;
  const int x0 = static_cast<int>(pen + std::floor(point->x_offset + 0.5f));
  int foot = -1;
  for (int row = top_row; row >= bottom_row; --row)
    for (int x = x0; x < x0 + (point->x1 - point->x0); ++x)
      if (ink(x, row)) foot = row;
  if (foot < 0) return ::testing::AssertionFailure() << text << ": no point at column " << x0;
  // The point's lowest row lies on the baseline's row.
  const int baseline = foot - rise(*point) + (point->y1 - point->y0);
  int figures_top = baseline;
  for (const char c : std::string("0123456789")) {
    const t_baked_glyph* g = g_glfont->glyph(size, c);
    if (g && text.Contains(wxString(c))) figures_top = std::max(figures_top, baseline + rise(*g) - 1);
  }
  if (figures_top > top_row)
    return ::testing::AssertionFailure() << text << ": the figures reach row " << figures_top
                                         << ", above the field's top row " << top_row << " (baseline " << baseline
                                         << ")";
  return ::testing::AssertionSuccess() << text << ": up to row " << figures_top << " of " << top_row;
}

// The small spin fields of a Live Editor card and of an effect slider in a
// preload place's panel show their figures whole whatever the font: a font
// with taller figures than the field leaves room for is placed lower.
TEST_F(RealClipEffectSliders, SmallSpinFieldsShowTheirFiguresWhole) {
  zvr_cached_media* medium = known_still();
  ASSERT_NE(medium, nullptr);
  // The card's speed field, beside the Live Editor's card.
  editor_instance->switch_tab(zvr_editor::live_editor_page);
  const zvr_wptr<zvr_clip> card = editor_instance->new_clip(medium);
  ASSERT_TRUE(card);
  ASSERT_TRUE(zvr_trackmanager::instance->place_clip(card, 0, 0));
  ASSERT_TRUE(frame() && frame());
  wxImage card_canvas;
  ASSERT_TRUE(capture_canvas(card_canvas));

  // The slider of an effect chosen in a preload place's panel.
  zvr_preloadclip* const opened = first_place_opened(medium);
  ASSERT_NE(opened, nullptr);
  zvr_preloadclip& place = *opened;
  choose_invert_in_first_slot(place, "Counting");
  if (HasFatalFailure()) return;
  ASSERT_TRUE(frame() && frame());
  auto* slider = dynamic_cast<zvr_slider_ext*>(
      g_effectmanager->get_parameter_widget("Counting", zvr_wptr<zvr_widget>(&place), 0).get());
  ASSERT_NE(slider, nullptr);
  wxImage place_canvas;
  ASSERT_TRUE(capture_canvas(place_canvas));

  ASSERT_NE(g_glfont, nullptr);
  const struct {
    const char* site;
    const zvr_spinctrl& spin;
    const wxImage& canvas;
  } sites[] = {
      {"the card's speed", card->speed_spin, card_canvas},
      {"the effect slider's value", slider->spin, place_canvas},
  };
  for (const auto& s : sites) EXPECT_TRUE(figures_whole(s.spin, s.canvas)) << s.site;
}

}  // namespace
