// The show editor's Live Editor page under the real pointer (xdotool), as a
// new operator uses it: a picture's card carried onto the layers is placed
// on a layer, jumps back, and the output shows the picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>

#include "app/gl_canvas.h"
#include "app/zvr_app.h"
#include "clips/clip.h"
#include "core/modal_answers.h"
#include "core/process_state.h"
#include "media/globalmediacache.h"
#include "output_pictures.h"
#include "real_main_window.h"
#include "show/layer_links.h"
#include "show/layer_manager.h"
#include "show/patch.h"
#include "show/snapshot_name_prompt.h"
#include "show/set.h"
#include "preload/timeline_sequence.h"
#include "preload/timeline_sequence_timeline.h"
#include "test_environment.h"
#include "ui/editor.h"
#include "ui/editor_clips.h"
#include "widgets/widget_registry.h"

namespace {

class RealShowEditor : public zvr_test::real_main_window_test {
 protected:
  void SetUp() override {
    open_main_window({1000, 400, 900, 600}, {{"/windows/misc/editor", "last_active_tab", "2"},
                                             {"/windows/misc/", "layer_default_fadein", "0"}});
  }
};

TEST_F(RealShowEditor, APictureCardCarriedOntoTheLayersIsPlacedThere) {
  ASSERT_NE(editor_instance, nullptr);
  ASSERT_EQ(editor_instance->current_page(), zvr_editor::live_editor_page);
  const wxString file = zvr_test::write_still("card", {20, 200, 40}, 16, 12);
  ASSERT_FALSE(file.empty());
  canvas_->SetCurrent(*session_->app().get_glcontext());
  zvr_cached_media* medium = g_globalmediacache->get_media(file);
  ASSERT_NE(medium, nullptr);
  const zvr_wptr<zvr_clip> card = editor_instance->new_clip(medium);
  ASSERT_TRUE(card);
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(frame());
  zvr_clip& clip = *card;
  ASSERT_GT(clip.screen_rect.x2, clip.screen_rect.x1) << "the card is on the page";

  wxPoint target;
  ASSERT_TRUE(bare_point_of(*g_layermanager, {0.5f, 0.25f, 0.75f, 0.1f, 0.9f}, {0.5f, 0.3f, 0.7f, 0.1f, 0.9f}, target));
  const wxPoint from = screen_point_of(clip, 0.5f, 0.5f);
  ASSERT_TRUE(move_to(from));
  ASSERT_TRUE(real({"mousedown", "1"}, [] { return g_widgetregistry->active_widget.get() != nullptr; }));
  ASSERT_TRUE(frame());
  for (int step = 1; step <= 4; ++step) {
    ASSERT_TRUE(move_to(wxPoint(from.x + (target.x - from.x) * step / 4, from.y + (target.y - from.y) * step / 4)));
    ASSERT_TRUE(frame());
  }
  ASSERT_TRUE(frame());
  EXPECT_FLOAT_EQ(clip.scale, 0.3f) << "carried out of the editor's centre";
  EXPECT_GT(clip.screen_rect.x2, clip.screen_rect.x1);
  ASSERT_TRUE(real({"mouseup", "1"}, [&] { return g_widgetregistry->active_widget.get() == nullptr; }));
  ASSERT_TRUE(frame());
  EXPECT_FALSE(clip.layers.empty()) << "not placed on a layer";
  EXPECT_FLOAT_EQ(clip.scale, clip.base_scale) << "the card jumps back";
}

// Two files opened together (File > Open Movie) become two cards on the one
// place a new card gets; the top one, dragged aside within the page from
// wherever on it the pointer takes it (the middle of its picture, its
// caption, the head of its control strip), stays where it was let go, and
// the other shows beside it.
TEST_F(RealShowEditor, ACardDraggedAsideWithinThePageStaysWhereItWasDropped) {
  ASSERT_EQ(editor_instance->current_page(), zvr_editor::live_editor_page);
  const wxString first = zvr_test::write_still("first", {200, 20, 40}, 16, 12);
  const wxString second = zvr_test::write_still("second", {20, 20, 200}, 16, 12);
  zvr_modal_answers::queue_file(first + "\n" + second);  // both chosen in the file dialog
  canvas_->SetFocus();
  ASSERT_TRUE(chord({"Control_L", "o"}, [] { return zvr_editor_clip_count() == 2; }));
  const std::vector<zvr_clip*> cards = zvr_editor_clips_in_order();
  ASSERT_EQ(cards.size(), 2u);
  const zvr_wptr<zvr_clip> under(cards[0]);
  const zvr_wptr<zvr_clip> top(cards[1]);
  ASSERT_TRUE(under && top);
  const float place_x = top->transX, place_y = top->transY;
  struct grab {
    const char* where;
    float fx, fy;
  };
  for (const grab& g : {grab{"the middle of its picture", 0.5f, 0.5f}, grab{"its caption", 0.5f, 0.97f},
                        grab{"the head of its control strip", 0.6f, 0.16f}}) {
    SCOPED_TRACE(g.where);
    top->transX = place_x;
    top->transY = place_y;
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(frame());
    const t_rect4f start = top->screen_rect;
    ASSERT_GT(start.x2, start.x1);
    ASSERT_NEAR(under->screen_rect.x1, start.x1, 1.0f) << "both cards at the new card's place";

    const wxPoint from = screen_point_of(*top, g.fx, g.fy);
    const int dx = static_cast<int>(start.x2 - start.x1) + 20;
    zvr_test::pump_events(600);  // no double click with the drag before
    ASSERT_TRUE(move_to(from) && frame());
    ASSERT_TRUE(real({"mousedown", "1"}, [] { return g_widgetregistry->active_widget.get() != nullptr; }));
    ASSERT_TRUE(frame());
    for (int step = 1; step <= 4; ++step) {
      ASSERT_TRUE(move_to(wxPoint(from.x + dx * step / 4, from.y)) && frame());
    }
    ASSERT_TRUE(real({"mouseup", "1"}, [] { return g_widgetregistry->active_widget.get() == nullptr; }));
    ASSERT_TRUE(frame());
    ASSERT_TRUE(frame());
    EXPECT_NEAR(top->screen_rect.x1 - start.x1, dx, 3.0f) << "the card followed the pointer and stayed";
    EXPECT_NEAR(top->screen_rect.y1, start.y1, 3.0f);
    EXPECT_FLOAT_EQ(top->scale, top->base_scale);
    EXPECT_TRUE(top->layers.empty()) << "dropped on the page, not on a layer";
    EXPECT_NEAR(under->screen_rect.x1, start.x1, 1.0f) << "the other card stays";
  }
}

// Cards made away from the editor (a preload launch, a layer loaded) start
// inside the page, and no card, even one carried down onto the tab bar,
// covers a tab: a click on "Preload" opens that page. The pointer rests a
// frame after each move, as the canvas reads it once a frame.
TEST_F(RealShowEditor, ACardOnTheLiveEditorPageNeverCoversATab) {
  ASSERT_EQ(editor_instance->current_page(), zvr_editor::live_editor_page);
  const wxString file = zvr_test::write_still("launched", {20, 200, 40}, 16, 12);
  canvas_->SetCurrent(*session_->app().get_glcontext());
  zvr_cached_media* medium = g_globalmediacache->get_media(file);
  ASSERT_NE(medium, nullptr);
  ASSERT_TRUE(layer_links().new_clip);
  const zvr_wptr<zvr_clip> card = layer_links().new_clip(medium);
  ASSERT_TRUE(card);
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(frame());
  zvr_clip& clip = *card;
  const zvr_textbutton& preload_tab = *editor_instance->tab_buttons[zvr_editor::preload_page];
  const t_rect4f& editor = editor_instance->screen_rect;
  EXPECT_GE(clip.screen_rect.x1, editor.x1) << "inside the page";
  EXPECT_GE(clip.screen_rect.y1, preload_tab.screen_rect.y2) << "above the tab bar";

  // Carried down over the first tabs.
  clip.transX = 2.0f;
  clip.transY = 2.0f;
  ASSERT_TRUE(frame());
  ASSERT_TRUE(frame());
  const wxPoint tab = screen_point_of(preload_tab, 0.5f, 0.5f);
  ASSERT_LT(clip.screen_rect.x1, tab.x - canvas_->GetScreenPosition().x) << "the card lies over the tab";
  ASSERT_LT(clip.screen_rect.y1, preload_tab.screen_rect.y2);
  ASSERT_TRUE(move_to(tab));
  ASSERT_TRUE(frame());
  ASSERT_TRUE(real({"mousedown", "1"}, [] { return g_widgetregistry->active_widget.get() != nullptr; }));
  ASSERT_TRUE(frame());
  ASSERT_TRUE(real({"mouseup", "1"}, [] { return g_widgetregistry->active_widget.get() == nullptr; }));
  ASSERT_TRUE(frame());
  EXPECT_EQ(editor_instance->current_page(), zvr_editor::preload_page) << "the tab took the click";
}

// The keystone editor takes the show editor's place on the Keystone page;
// the tab bar stays below it, and a click on "Preload" leaves the page.
TEST_F(RealShowEditor, TheTabBarLeadsOffTheKeystonePage) {
  const auto click_tab = [this](int32_t page) {
    const wxPoint tab = screen_point_of(*editor_instance->tab_buttons[static_cast<std::size_t>(page)], 0.5f, 0.5f);
    return move_to(tab) && frame() &&
           real({"mousedown", "1"}, [] { return g_widgetregistry->active_widget.get() != nullptr; }) && frame() &&
           real({"mouseup", "1"}, [] { return g_widgetregistry->active_widget.get() == nullptr; }) && frame() &&
           frame();
  };
  ASSERT_TRUE(frame());
  ASSERT_TRUE(click_tab(zvr_editor::keystone_page));
  ASSERT_EQ(editor_instance->current_page(), zvr_editor::keystone_page);
  ASSERT_TRUE(click_tab(zvr_editor::preload_page));
  EXPECT_EQ(editor_instance->current_page(), zvr_editor::preload_page) << "the tab took the click";
}

// A patch carried with the real pointer across the Set page onto its
// "Patch to Timeline" button gets a sequence container in the timeline.
TEST_F(RealShowEditor, APatchDroppedOnThePatchToTimelineButtonGetsASequenceContainer) {
  ASSERT_NE(editor_instance, nullptr);
  ASSERT_NE(g_set, nullptr);
  zvr_timeline& timeline = zvr_timeline::program_timeline();
  const std::size_t before = timeline.containers.size();
  editor_instance->switch_tab(zvr_editor::set_page);
  zvr_patch_name_answers::queue("Timeline look");
  g_set->create_patch_snapshot(0);
  ASSERT_FALSE(g_set->patches.empty());
  zvr_patch& patch = *g_set->patches.back();
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(frame());
  ASSERT_GT(patch.screen_rect.x2, patch.screen_rect.x1) << "the patch is on the screen";
  const zvr_patchreceiving_textbutton& button = editor_instance->timeline_button;
  ASSERT_GT(button.screen_rect.x2, button.screen_rect.x1) << "the button is on the screen";

  const wxPoint from = screen_point_of(patch, 0.5f, 0.5f);
  const wxPoint to = screen_point_of(button, 0.5f, 0.5f);
  ASSERT_TRUE(move_to(from));
  ASSERT_TRUE(frame());
  ASSERT_TRUE(real({"mousedown", "1"}, [] { return g_widgetregistry->active_widget.get() != nullptr; }));
  ASSERT_TRUE(frame());
  for (int step = 1; step <= 6; ++step) {
    ASSERT_TRUE(move_to(wxPoint(from.x + (to.x - from.x) * step / 6, from.y + (to.y - from.y) * step / 6)));
    ASSERT_TRUE(frame());
  }
  ASSERT_TRUE(frame());
  ASSERT_TRUE(real({"mouseup", "1"}, [] { return g_widgetregistry->active_widget.get() == nullptr; }));
  ASSERT_TRUE(frame());
  ASSERT_EQ(timeline.containers.size(), before + 1) << "the drop made no sequence container";
  EXPECT_EQ(zvr_sequence_container::active, timeline.containers.back());
}

// The tabs' names are centred by the toolkit's measure of them; whatever
// font draws them, a name shown whole or cut with ".." to its width keeps
// inside its tab: no ink on the columns at the tab's edges, where the clip
// would cut its letters.
TEST_F(RealShowEditor, TheTabsKeepTheirCentredNamesInside) {
  ASSERT_NE(editor_instance, nullptr);
  ASSERT_TRUE(frame() && frame());
  wxImage picture;
  ASSERT_TRUE(capture_canvas(picture));
  int tabs = 0;
  for (const std::unique_ptr<zvr_textbutton>& tab : editor_instance->tab_buttons) {
    const t_rect4f& r = tab->screen_rect;
    if (r.x2 - r.x1 < 8.0f) continue;  // not shown
    ++tabs;
    const wxString& name = tab->shown_label();
    const int x1 = static_cast<int>(r.x1), x2 = x1 + static_cast<int>(r.x2 - r.x1);  // the clip's columns
    const int top = picture.GetHeight() - static_cast<int>(r.y2), bottom = picture.GetHeight() - static_cast<int>(r.y1);
    const auto light = [&](int x, int y) {
      const zvr_test::t_rgb p = zvr_test::pixel(picture, x, y);
      return std::min({p[0], p[1], p[2]});
    };
    const int ground = light(x1, (top + bottom) / 2);
    int left = x2, right = -1;
    for (int y = top; y < bottom; ++y)
      for (int x = x1; x < x2; ++x)
        if (light(x, y) > ground + (255 - ground) / 3) {
          left = std::min(left, x);
          right = std::max(right, x);
        }
    ASSERT_GE(right, 0) << name << " shows";
    EXPECT_GT(left, x1) << name << " reaches its tab's left edge";
    EXPECT_LT(right, x2 - 1) << name << " reaches its tab's right edge, where it is cut";
  }
  EXPECT_GE(tabs, 4);
}

// An expanded patch on the Set page draws its fade-in time and load index
// controls in the controls' grey, whichever way its keep-running toggle
// stands (the toggle's own drawing leaves another colour behind).
TEST_F(RealShowEditor, AnExpandedPatchDrawsItsFadeInAndLoadIndexControls) {
  ASSERT_NE(editor_instance, nullptr);
  ASSERT_NE(g_set, nullptr);
  editor_instance->switch_tab(zvr_editor::set_page);
  zvr_patch_name_answers::queue("Look");
  g_set->create_patch_snapshot(0);
  ASSERT_FALSE(g_set->patches.empty());
  zvr_patch& patch = *g_set->patches.back();
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(frame());
  ASSERT_GT(patch.screen_rect.x2, patch.screen_rect.x1) << "the patch is on the screen";
  ASSERT_TRUE(move_to(screen_point_of(patch, 0.5f, 0.6f)) && frame());
  ASSERT_TRUE(real({"click", "1"}, [&] { return patch.expansion_direction > 0.0f || patch.expansion > 0.0f; }));
  for (int i = 0; i < 100 && patch.expansion < 1.0f; ++i) ASSERT_TRUE(frame());
  ASSERT_FLOAT_EQ(patch.expansion, 1.0f);
  ASSERT_TRUE(frame());

  const auto controls_grey = [&](const char* state) {
    // The pointer off the patch: a hovered control is lighter.
    ASSERT_TRUE(move_to(screen_point_of(patch, 1.6f, 0.5f)) && frame() && frame());
    wxImage picture;
    ASSERT_TRUE(capture_canvas(picture));
    // The label beside the toggle, past its text, shows the controls' grey.
    const t_rect4f& label = patch.keep_running_label.screen_rect;
    const zvr_test::t_rgb grey = zvr_test::pixel(picture, static_cast<int>(label.x1 + 0.97f * (label.x2 - label.x1)),
                                                 picture.GetHeight() - 1 - static_cast<int>(0.5f * (label.y1 + label.y2)));
    for (const auto& [name, control] : {std::pair<const char*, const zvr_widget*>{"fade in", &patch.fade_in_control},
                                        {"load index", &patch.load_index_control}}) {
      const t_rect4f& r = control->screen_rect;
      ASSERT_GT(r.x2 - r.x1, 4.0f) << name << " is drawn";
      // Along the middle row: the margin left of the text in the grey, and
      // every other pixel the grey, white text or a blend of the two, however
      // much of the row the font's letters take.
      const int y = picture.GetHeight() - 1 - static_cast<int>(0.5f * (r.y1 + r.y2));
      int margin_grey = 0, off_colour = 0;
      for (int x = static_cast<int>(r.x1) + 1; x < static_cast<int>(r.x2) - 1; ++x) {
        const zvr_test::t_rgb seen = zvr_test::pixel(picture, x, y);
        const bool in_grey = zvr_test::near(seen, grey, 6);
        if (x < static_cast<int>(r.x1) + 4 && in_grey) ++margin_grey;
        const int lo = std::min({seen[0], seen[1], seen[2]}), hi = std::max({seen[0], seen[1], seen[2]});
        if (!in_grey && !(hi - lo <= 8 && lo >= std::min({grey[0], grey[1], grey[2]}) - 6)) ++off_colour;
      }
      EXPECT_EQ(margin_grey, 3) << name << " with keep running " << state << ": the margin is not the controls' grey";
      EXPECT_EQ(off_colour, 0) << name << " with keep running " << state << ": pixels neither grey nor text";
    }
  };
  controls_grey("off");
  ASSERT_TRUE(move_to(screen_point_of(patch.keep_running_toggle, 0.5f)) && frame());
  ASSERT_TRUE(real({"click", "1"}, [&] { return patch.keep_running(); }));
  ASSERT_TRUE(frame() && frame());
  controls_grey("on");
}

// Three patches opened with the real pointer fill a row of the Set page:
// each one's fade-mode choice, its arrow and the corner buttons lie inside
// its own cell, and the third cell is drawn whole (the grid clips nothing).
TEST_F(RealShowEditor, ThreeExpandedPatchesKeepTheirControlsInsideTheirCells) {
  ASSERT_NE(g_set, nullptr);
  editor_instance->switch_tab(zvr_editor::set_page);
  for (const char* name : {"One", "Two", "Three"}) {
    zvr_patch_name_answers::queue(name);
    g_set->create_patch_snapshot(0);
  }
  ASSERT_EQ(g_set->patches.size(), 3u);
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(frame());
  for (std::size_t n = 0; n < 3; ++n) {
    zvr_patch& patch = *g_set->patches[n];
    ASSERT_TRUE(move_to(screen_point_of(patch, 0.5f, 0.6f)) && frame());
    ASSERT_TRUE(real({"click", "1"}, [&] { return patch.expansion_direction > 0.0f || patch.expansion > 0.0f; }));
    for (int i = 0; i < 100 && patch.expansion < 1.0f; ++i) ASSERT_TRUE(frame());
    ASSERT_FLOAT_EQ(patch.expansion, 1.0f);
    zvr_test::pump_events(600);  // no double click with the next
  }
  ASSERT_TRUE(move_to(wxPoint(5, 5)) && frame() && frame());
  const zvr_patch& last = *g_set->patches[2];
  ASSERT_NEAR(last.screen_rect.y1, g_set->patches[0]->screen_rect.y1, 1.0f) << "the three share a row";
  wxImage picture;
  ASSERT_TRUE(capture_canvas(picture));
  const auto dark_pixels = [&](const t_rect4f& r) {
    int dark = 0;
    for (int y = static_cast<int>(r.y1) + 1; y < static_cast<int>(r.y2) - 1; ++y)
      for (int x = static_cast<int>(r.x1) + 1; x < static_cast<int>(r.x2) - 1; ++x)
        if (x >= 0 && x < picture.GetWidth() && y >= 0 && y < picture.GetHeight() &&
            zvr_test::near(zvr_test::pixel(picture, x, picture.GetHeight() - 1 - y), {13, 13, 13}, 12))
          ++dark;
    return dark;
  };
  for (std::size_t n = 0; n < 3; ++n) {
    SCOPED_TRACE("patch " + std::to_string(n));
    const zvr_patch& patch = *g_set->patches[n];
    const t_rect4f& cell = patch.screen_rect;
    const t_rect4f& choice = patch.fade_mode_choice.screen_rect;
    EXPECT_GE(choice.x1, cell.x1 - 1.0f);
    EXPECT_LE(choice.x2, cell.x2 + 1.0f) << "the fade-mode choice reaches " << choice.x2 - cell.x2
                                         << " px past its cell";
    for (const zvr_widget* corner : {static_cast<const zvr_widget*>(&patch.delete_button), static_cast<const zvr_widget*>(&patch.minimize_button)})
      EXPECT_LE(corner->screen_rect.x2, cell.x2 + 1.0f);
    // The choice's arrow, near black, shows at its right end.
    const float s = choice.y2 - choice.y1;
    EXPECT_GT(dark_pixels({choice.x2 - s, choice.y1, choice.x2, choice.y2}), 3) << "no arrow on the screen";
  }
  // The third cell's right edge is on the screen in the cell's grey, not the page's.
  const int y = picture.GetHeight() - 1 - static_cast<int>(0.5f * (last.screen_rect.y1 + last.screen_rect.y2));
  const zvr_test::t_rgb edge = zvr_test::pixel(picture, static_cast<int>(last.screen_rect.x2) - 2, y);
  const zvr_test::t_rgb beyond = zvr_test::pixel(picture, static_cast<int>(last.screen_rect.x2) + 3, y);
  EXPECT_FALSE(zvr_test::near(edge, beyond, 3)) << "the third cell is cut before its right edge";

  // The first cell's list, opened at its arrow, lies inside the cell's width.
  zvr_patch& first = *g_set->patches[0];
  ASSERT_TRUE(move_to(screen_point_of(first.fade_mode_choice, 0.9f)) && frame());
  ASSERT_TRUE(real({"click", "1"}, [&] { return first.fade_mode_choice.open; }));
  ASSERT_TRUE(frame() && frame());
  EXPECT_GE(first.fade_mode_choice.list_rect[0], first.screen_rect.x1 - 1.0f);
  EXPECT_LE(first.fade_mode_choice.list_rect[2], first.screen_rect.x2 + 1.0f);
}

}  // namespace
