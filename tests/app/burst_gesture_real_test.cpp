// Gestures whose way or drop place matters, under the real pointer: each
// ends the same at human speed (a frame between the steps) and in one
// xdotool burst (press, moves and release with no pause, no frame between).
// A route's box flung onto the lower-left panel deletes its route; a clip
// card flung onto the layers is placed there, flung within the page it stays
// where it was let go, and either way a later slow drag still works.
#include <gtest/gtest.h>

#include <GL/glew.h>
#include <wx/image.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "app/gl_canvas.h"
#include "app/keystone_editor_setup.h"
#include "app/zvr_app.h"
#include "clips/clip.h"
#include "controls/lower_left_panel.h"
#include "controls/text_buttons.h"
#include "core/process_state.h"
#include "keystone/keystone_editor.h"
#include "media/globalmediacache.h"
#include "output_pictures.h"
#include "burst_gestures.h"
#include "real_keystone_editor.h"
#include "real_main_window.h"
#include "show/layer_manager.h"
#include "show/track.h"
#include "show/track_manager.h"
#include "test_environment.h"
#include "ui/editor.h"
#include "ui/editor_clips.h"
#include "widgets/route.h"
#include "widgets/widget_registry.h"

namespace {

using zvr_test::pace;

class RealBurstGesture : public zvr_test::with_gestures<zvr_test::real_main_window_test> {
 protected:
  void SetUp() override {
    open_main_window({1000, 400, 900, 600}, {{"/windows/misc/editor", "last_active_tab", "2"},
                                             {"/windows/misc/", "layer_default_fadein", "0"}});
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_NE(editor_instance, nullptr);
    ASSERT_EQ(editor_instance->current_page(), zvr_editor::live_editor_page);
    ASSERT_NE(zvr_trackmanager::instance, nullptr);
    ASSERT_EQ(zvr_trackmanager::instance->tracks.size(), 2u);
    for (int i = 0; i < 2; ++i) ASSERT_TRUE(frame());
  }
  zvr_track& track(int i) { return *zvr_trackmanager::instance->tracks.at(static_cast<std::size_t>(i)); }

  // A point of the widget where it is the first hit.
  bool bare_point_of(const zvr_widget& w, wxPoint& at) const {
    return real_main_window_test::bare_point_of(w, {0.5f, 0.25f, 0.75f, 0.1f, 0.9f, 0.4f, 0.6f},
                                                {0.5f, 0.3f, 0.7f, 0.1f, 0.9f, 0.2f, 0.8f}, at);
  }
  zvr_wptr<zvr_clip> new_card(const char* name) {
    canvas_->SetCurrent(*session_->app().get_glcontext());
    zvr_cached_media* medium = g_globalmediacache->get_media(zvr_test::write_still(name, {200, 20, 40}, 16, 12));
    EXPECT_NE(medium, nullptr);
    if (!medium) return {};
    const zvr_wptr<zvr_clip> clip = editor_instance->new_clip(medium);
    zvr_bring_editor_clip_to_front(clip);  // over the cards of the cases before, at the same place
    return clip;
  }
  static bool listed(const zvr_clip& clip) {
    for (const zvr_clip* c : zvr_editor_clips_in_order())
      if (c == &clip) return true;
    return false;
  }
};

struct gesture_case {
  const char* what;
  std::function<void(pace)> run;
};

TEST_F(RealBurstGesture, EachGestureEndsAtHumanSpeedAsInABurst) {
  const std::vector<gesture_case> cases = {
      {"a route's box onto the lower-left panel deletes the route",
       [this](pace p) {
         zvr_widget& source = track(0).fader;
         zvr_widget& target = track(1).fader;
         ASSERT_TRUE(gesture(pace::human, screen_point_of(source, 0.5f, 0.5f), screen_point_of(target, 0.5f, 0.5f), 3,
                             {"shift"}));
         ASSERT_TRUE(source.outgoing_routes && source.outgoing_routes->size() == 1u) << "the Shift drag made a route";
         const zvr_wptr<zvr_route> route = source.outgoing_routes->back();
         zvr_test::pump_events(600);  // no double click with the press before
         ASSERT_TRUE(move_to(screen_point_of(target, 0.5f, 0.5f)) && frame());
         ASSERT_TRUE(real({"click", "--repeat", "2", "--delay", "40", "1"}, [&] { return target.toggled; }));
         ASSERT_TRUE(frame() && frame());
         ASSERT_GT(route->screen_rect.x2 - route->screen_rect.x1, 10.0f) << "the box is shown";
         wxPoint panel;
         ASSERT_TRUE(bare_point_of(*zvr_get_linksunten(), panel));
         zvr_test::pump_events(600);
         ASSERT_TRUE(gesture(p, screen_point_of(*route, 0.3f, 0.5f), panel, 3));
         EXPECT_FALSE(route) << "the route is deleted";
         EXPECT_TRUE(!source.outgoing_routes || source.outgoing_routes->empty());
         target.toggled = false;
       }},
      {"a clip card onto the layer panel is placed on a layer and jumps back",
       [this](pace p) {
         const zvr_wptr<zvr_clip> card = new_card(p == pace::human ? "slow-layer" : "burst-layer");
         ASSERT_TRUE(card);
         ASSERT_TRUE(frame() && frame());
         zvr_clip& clip = *card;
         const float x = clip.transX, y = clip.transY;
         wxPoint layers;
         ASSERT_TRUE(bare_point_of(*g_layermanager, layers));
         ASSERT_TRUE(gesture(p, screen_point_of(clip, 0.5f, 0.5f), layers, 3));
         ASSERT_TRUE(card);
         EXPECT_FALSE(clip.layers.empty()) << "placed on a layer";
         EXPECT_TRUE(listed(clip));
         EXPECT_FLOAT_EQ(clip.transX, x) << "the card jumps back";
         EXPECT_FLOAT_EQ(clip.transY, y);
         EXPECT_FLOAT_EQ(clip.scale, clip.base_scale);
         // A slow drag of another card afterwards still ends on a layer.
         const zvr_wptr<zvr_clip> next = new_card(p == pace::human ? "slow-next" : "burst-next");
         ASSERT_TRUE(next);
         ASSERT_TRUE(frame() && frame());
         ASSERT_TRUE(bare_point_of(*g_layermanager, layers));
         ASSERT_TRUE(gesture(pace::human, screen_point_of(*next, 0.5f, 0.5f), layers, 3));
         EXPECT_FALSE(next->layers.empty()) << "a later slow drop is taken";
         EXPECT_FLOAT_EQ(next->scale, next->base_scale);
       }},
      {"a clip card within the page stays where it was let go",
       [this](pace p) {
         const zvr_wptr<zvr_clip> card = new_card(p == pace::human ? "slow-page" : "burst-page");
         ASSERT_TRUE(card);
         ASSERT_TRUE(frame() && frame());
         zvr_clip& clip = *card;
         const t_rect4f start = clip.screen_rect;
         ASSERT_GT(start.x2, start.x1);
         const wxPoint from = screen_point_of(clip, 0.5f, 0.5f);
         ASSERT_TRUE(gesture(p, from, from + wxPoint(150, -30), 3));
         ASSERT_TRUE(card);
         EXPECT_TRUE(listed(clip)) << "still in the editor's list";
         EXPECT_TRUE(clip.layers.empty());
         EXPECT_FLOAT_EQ(clip.scale, clip.base_scale) << "let go within the editor's centre";
         EXPECT_NEAR(clip.screen_rect.x1 - start.x1, 150.0f, 3.0f) << "the card stays where it was let go";
         EXPECT_NEAR(clip.screen_rect.y1 - start.y1, 30.0f, 3.0f);
         zvr_retire_editor_clip(card);  // not under the next case's card
         ASSERT_TRUE(frame());
       }},
      {"a clip card on a layer onto the deletion strip is kept and returns to where it was picked up",
       [this](pace p) {
         const zvr_wptr<zvr_clip> card = new_card(p == pace::human ? "slow-strip" : "burst-strip");
         ASSERT_TRUE(card);
         ASSERT_TRUE(frame() && frame());
         zvr_clip& clip = *card;
         wxPoint at;
         ASSERT_TRUE(bare_point_of(*g_layermanager, at));
         ASSERT_TRUE(gesture(pace::human, screen_point_of(clip, 0.5f, 0.5f), at, 3));
         ASSERT_FALSE(clip.layers.empty()) << "placed on a layer";
         const float x = clip.transX, y = clip.transY;
         const t_rect4f start = clip.screen_rect;
         ASSERT_TRUE(bare_point_of(*zvr_get_linksunten(), at));
         zvr_test::pump_events(600);
         ASSERT_TRUE(gesture(p, screen_point_of(clip, 0.5f, 0.5f), at, 4));
         ASSERT_TRUE(card) << "a card that plays is not deleted";
         EXPECT_TRUE(listed(clip));
         EXPECT_FALSE(clip.layers.empty());
         EXPECT_FLOAT_EQ(clip.transX, x) << "back where it was picked up";
         EXPECT_FLOAT_EQ(clip.transY, y);
         EXPECT_FLOAT_EQ(clip.scale, clip.base_scale);
         EXPECT_NEAR(clip.screen_rect.x1, start.x1, 1.0f) << "drawn there";
         EXPECT_NEAR(clip.screen_rect.y2, start.y2, 1.0f);
         ASSERT_TRUE(move_to(screen_point_of(clip, 0.5f, 0.5f)) && frame() && frame());
         const std::deque<zvr_widget_id> hits = zvr_widget::pick_at(
             static_cast<int32_t>(0.5f * (clip.screen_rect.x1 + clip.screen_rect.x2)),
             static_cast<int32_t>(0.5f * (clip.screen_rect.y1 + clip.screen_rect.y2)));
         EXPECT_TRUE(std::find(hits.begin(), hits.end(), clip.id) != hits.end()) << "the pointer finds it again";
       }},
      {"a clip card flung to the page's edge shrinks on the way and ends under the pointer",
       [this](pace p) {
         const zvr_wptr<zvr_clip> card = new_card(p == pace::human ? "slow-edge" : "burst-edge");
         ASSERT_TRUE(card);
         ASSERT_TRUE(frame() && frame());
         zvr_clip& clip = *card;
         t_rect4f page{};
         ASSERT_TRUE(editor_instance->screen_area(page));
         // Taken off its centre: once small, the card's centre follows the pointer.
         const wxPoint from = screen_point_of(clip, 0.3f, 0.7f);
         // Within the page, outside its centre: the card is carried small there.
         // It leaves the centre two moves before the end, and goes on small.
         const wxPoint to = screen_point_of(*editor_instance, 0.96f, 0.45f);
         ASSERT_TRUE(gesture(p, from, to, 6));
         ASSERT_TRUE(card);
         ASSERT_TRUE(clip.layers.empty());
         EXPECT_LT(clip.scale, clip.base_scale) << "small outside the centre";
         ASSERT_TRUE(frame());
         const t_rect4f& r = clip.screen_rect;
         const wxPoint centre = screen_point_of(clip, 0.5f, 0.5f);
         EXPECT_NEAR(centre.x, to.x, 4) << "the card's centre is under the pointer (" << r.x1 << ".." << r.x2 << ")";
         EXPECT_NEAR(centre.y, to.y, 4);
         zvr_retire_editor_clip(card);
         ASSERT_TRUE(frame());
       }},
  };
  for (const gesture_case& c : cases)
    for (pace p : {pace::human, pace::burst}) {
      SCOPED_TRACE(std::string(c.what) + ", " + zvr_test::name_of(p));
      c.run(p);
      if (HasFatalFailure()) return;
      zvr_test::pump_events(600);  // no double click with the gesture before
    }
}

// The keystone editor's "Bitmap" page with the black brush of 20 pixels.
class RealBurstGestureKeystone : public zvr_test::with_gestures<zvr_test::real_keystone_editor_test> {
 protected:
  void SetUp() override {
    open_shown_keystone_editor();
    if (IsSkipped() || HasFatalFailure()) return;
    // The settings pulled open, the "Bitmap" tab clicked.
    const wxPoint grip = screen_point_of(editor_->settings_panel.resize_pivot, 0.5f, 0.5f);
    ASSERT_TRUE(gesture(pace::human, grip, grip + wxPoint(0, 400), 4));
    ASSERT_FALSE(editor_->settings_collapsed());
    ASSERT_TRUE(move_to(screen_point_of(*editor_->notebook.pages[1].tab, 0.5f)) && frame());
    ASSERT_TRUE(real({"click", "1"}, [this] { return editor_->bitmask_mode; }));
    ASSERT_TRUE(frame() && frame());
    editor_->pen_size.value = 20;
    editor_->pen_size.update_text(19);
    ASSERT_EQ(editor_->bitmask.pen_size, 20);
    ASSERT_EQ(editor_->bitmask.paint_value, 0);
    zvr_test::pump_events(600);  // no double click with the tab's click
  }
};

TEST_F(RealBurstGestureKeystone, ABrushStrokePaintsALineAtHumanSpeedAsInABurst) {
  zvr_bitmask& mask = editor_->bitmask;
  ASSERT_EQ(mask.width, render_width);
  ASSERT_GT(mask.screen_rect.x2 - mask.screen_rect.x1, 200.0f) << "the mask is drawn";
  // Each pace its own row of the mask, from 10 % to 90 % of its width.
  for (const auto& [p, row] : {std::pair{pace::human, 0.2f}, std::pair{pace::burst, 0.35f}}) {
    SCOPED_TRACE(zvr_test::name_of(p));
    ASSERT_TRUE(gesture(p, screen_point_of(mask, 0.1f, row), screen_point_of(mask, 0.9f, row), 3));
    const int y = static_cast<int>(row * static_cast<float>(mask.height));
    int gaps = 0;
    for (int x = static_cast<int>(0.12 * mask.width); x <= static_cast<int>(0.88 * mask.width); x += 2)
      gaps += mask.pixels[(static_cast<std::size_t>(y) * static_cast<std::size_t>(mask.width) + x) * 4u] > 60;
    EXPECT_EQ(gaps, 0) << "pixels of the line the brush left unpainted";
    const int above = static_cast<int>((row + 0.1f) * static_cast<float>(mask.height));
    EXPECT_EQ(mask.pixels[(static_cast<std::size_t>(above) * static_cast<std::size_t>(mask.width) + mask.width / 2) * 4u], 255)
        << "the line is as wide as the pen";
    zvr_test::pump_events(600);
  }
}

// A card carried slowly onto the "Playlist" tab and held there, the pointer
// resting (no motion comes), opens that page after two seconds; the card is
// still carried there and a drop onto the layers places it.
TEST_F(RealBurstGesture, ACardHeldOnThePlaylistTabOpensThePageAndStaysCarried) {
  const zvr_wptr<zvr_clip> card = new_card("held");
  ASSERT_TRUE(card);
  ASSERT_TRUE(frame() && frame());
  zvr_clip& clip = *card;
  const zvr_widget& tab = *editor_instance->tab_buttons.at(zvr_editor::playlist_page);
  ASSERT_GT(tab.screen_rect.x2, tab.screen_rect.x1);
  const wxPoint from = screen_point_of(clip, 0.5f, 0.5f), to = screen_point_of(tab, 0.5f, 0.5f);
  ASSERT_TRUE(move_to(from) && frame());
  ASSERT_TRUE(real({"mousedown", "1"}, [] { return g_widgetregistry->active_widget.get() != nullptr; }));
  for (int i = 1; i <= 4; ++i) {
    ASSERT_TRUE(move_to(wxPoint(from.x + (to.x - from.x) * i / 4, from.y + (to.y - from.y) * i / 4)));
    ASSERT_TRUE(frame() && frame() && frame());
  }
  // Resting: 1.8 s keeps the page, 2.6 s opens the Playlist.
  for (int i = 0; i < 45; ++i) ASSERT_TRUE(frame());
  EXPECT_EQ(editor_instance->current_page(), zvr_editor::live_editor_page) << "too early";
  for (int i = 0; i < 20; ++i) ASSERT_TRUE(frame());
  EXPECT_EQ(editor_instance->current_page(), zvr_editor::playlist_page) << "the held card opens the page";
  EXPECT_EQ(g_widgetregistry->active_widget.get(), &clip) << "still carried";

  // Carried on to the layers and let go there: placed on a layer.
  wxPoint layers;
  ASSERT_TRUE(bare_point_of(*g_layermanager, layers));
  for (int i = 1; i <= 4; ++i) {
    const wxPoint at(to.x + (layers.x - to.x) * i / 4, to.y + (layers.y - to.y) * i / 4);
    ASSERT_TRUE(move_to(at));
    ASSERT_TRUE(frame() && frame() && frame());
    if (i != 2) continue;
    // Over the Playlist page the carried card is drawn, under the pointer.
    const wxPoint centre = screen_point_of(clip, 0.5f, 0.5f);
    EXPECT_NEAR(centre.x, at.x, 4) << "the card is drawn under the pointer";
    EXPECT_NEAR(centre.y, at.y, 4);
    wxImage picture;
    std::string why;
    ASSERT_TRUE(zvr_test::capture_window(canvas_->GetXWindow(), picture, why)) << why;
    const int px = static_cast<int>(0.5f * (clip.screen_rect.x1 + clip.screen_rect.x2));
    const int py = picture.GetHeight() - 1 - static_cast<int>(0.5f * (clip.screen_rect.y1 + clip.screen_rect.y2));
    int card_pixels = 0;
    for (int dy = -6; dy <= 6; dy += 2)
      for (int dx = -6; dx <= 6; dx += 2) card_pixels += zvr_test::near(zvr_test::pixel(picture, px + dx, py + dy), {200, 20, 40}, 40);
    EXPECT_GT(card_pixels, 10) << "the card's picture is on the screen";
  }
  ASSERT_TRUE(real({"mouseup", "1"}, [] { return g_widgetregistry->active_widget.get() == nullptr; }));
  ASSERT_TRUE(frame());
  ASSERT_TRUE(card);
  EXPECT_FALSE(clip.layers.empty()) << "placed on a layer";
  EXPECT_FLOAT_EQ(clip.scale, clip.base_scale) << "the card jumps back";
  EXPECT_EQ(editor_instance->current_page(), zvr_editor::playlist_page);
}

}  // namespace
