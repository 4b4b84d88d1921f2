// A clip card in the running program under the real pointer (xdotool): it
// shows its picture, header and strip; dragged onto the layer panel it is
// placed in the active track's first free layer and jumps back; an unplaced
// clip dragged over the lower-left panel is deleted.
#include <gtest/gtest.h>

#include <wx/filename.h>
#include <wx/image.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "app/editor_clips.h"
#include "app/gl_canvas.h"
#include "app/zvr_app.h"
#include "clips/clip.h"
#include "clips/clip_links.h"
#include "controls/control_drawing.h"
#include "controls/lower_left_panel.h"
#include "core/matrix_stack.h"
#include "core/process_state.h"
#include "media/globalmediacache.h"
#include "output_pictures.h"
#include "real_main_window.h"
#include "show/layer.h"
#include "show/layer_manager.h"
#include "show/track.h"
#include "show/track_manager.h"
#include "test_environment.h"
#include "widgets/widget_registry.h"

namespace {

// Stands in for the show editor, which is not built yet: draws its clip as
// a card in the left half of the canvas, above the lower-left panel, nearer
// than the widgets below so that a carried card is the first hit.
class card_stand : public zvr_widget {
 public:
  explicit card_stand(const zvr_wptr<zvr_clip>& clip) : clip_(clip) {}
  int32_t get_type_id() const override { return 905; }
  void draw() override {
    zvr_clip* clip = clip_.get();
    if (!clip) return;
    modelview_scope keep;
    matrix_translate(4.0f, 7.0f, 0.5f);
    matrix_scale(0.35f, 0.35f, 0.35f);
    if (clip->layers.empty()) clip->render_frame();
    clip->draw();
    clip->draw_preview();
    clip->draw_header();
    {
      // The caption, in the header's frame.
      modelview_scope caption;
      matrix_translate(clip->transX, clip->transY, 0.0f);
      matrix_scale(clip->scale, clip->scale, 1.0f);
      matrix_translate(clip->box.x1, clip->box.y2 - 0.625f, 0.02f);
      matrix_scale(0.625f, 0.625f, 1.0f);
      gl_set_color(0.45f, 0.45f, 0.45f, 1.0f);
      clip->title_button.draw();
    }
    clip->draw_controls();
    clip->draw_outline();
  }
  void show(const zvr_wptr<zvr_clip>& clip) { clip_ = clip; }

 private:
  zvr_wptr<zvr_clip> clip_;
};

class RealClipCard : public zvr_test::real_main_window_test {
 protected:
  void SetUp() override {
    open_main_window({1000, 400, 900, 600}, {});
    if (IsSkipped() || HasFatalFailure()) return;
    zvr_test::hide_editor_places();  // the card lies where the set and the bank were
    manager_ = zvr_trackmanager::instance;
    ASSERT_NE(manager_, nullptr);
    ASSERT_NE(g_layermanager, nullptr);
    saved_links_ = clip_links();
    // The editor's area: the left half of the canvas above the panel.
    clip_links().editor_screen_rect = [](t_rect4f& r) {
      const zvr_linksunten* panel = zvr_get_linksunten();
      const float bottom = panel ? std::max(panel->screen_rect.y1, panel->screen_rect.y2) : 0.0f;
      r = t_rect4f{0.0f, bottom, 0.5f * static_cast<float>(canvas_width), static_cast<float>(canvas_height)};
      return true;
    };
    stand_ = new card_stand(zvr_wptr<zvr_clip>());  // the registry deletes it
    stand_->register_root();
  }
  void TearDown() override {
    if (session_) clip_links() = saved_links_;
    real_main_window_test::TearDown();
  }

  // An editor clip of a small red picture.
  zvr_wptr<zvr_clip> new_card() {
    const wxString file = zvr_test::write_still("card", {220, 30, 30}, 16, 12);
    EXPECT_FALSE(file.empty());
    canvas_->SetCurrent(*session_->app().get_glcontext());
    zvr_cached_media* medium = g_globalmediacache->get_media(file);
    EXPECT_NE(medium, nullptr);
    const zvr_wptr<zvr_clip> clip = zvr_new_editor_clip(medium);
    // The stand places the card itself, not where the Live Editor page would.
    clip->transX = clip->transY = 0.0f;
    stand_->show(clip);
    return clip;
  }
  // A point of the widget where none of its children lies (the widget itself is hit).
  bool bare_point_of(const zvr_widget& w, wxPoint& at) const {
    static const std::vector<float> across{0.5f, 0.25f, 0.75f, 0.1f, 0.9f, 0.4f, 0.6f};
    static const std::vector<float> up{0.5f, 0.3f, 0.7f, 0.1f, 0.9f, 0.2f, 0.8f};
    return real_main_window_test::bare_point_of(w, across, up, at);
  }
  // Pressed at the card's centre, carried to `to` through a point on the way, let go.
  bool carry(zvr_clip& clip, const wxPoint& to, bool release) {
    const wxPoint from = screen_point_of(clip, 0.5f, 0.5f);
    if (!move_to(from)) return false;
    if (!real({"mousedown", "1"}, [] { return g_widgetregistry->active_widget.get() != nullptr; })) return false;
    if (!frame()) return false;
    if (!move_to(wxPoint((from.x + to.x) / 2, (from.y + to.y) / 2)) || !frame()) return false;
    if (!move_to(to) || !frame() || !frame()) return false;
    if (!release) return true;
    return real({"mouseup", "1"}, [] { return g_widgetregistry->active_widget.get() == nullptr; });
  }

  zvr_trackmanager* manager_ = nullptr;
  card_stand* stand_ = nullptr;
  t_clip_links saved_links_;
};

TEST_F(RealClipCard, TheCardShowsItsPictureHeaderAndStripAndADragOntoTheLayersPlacesIt) {
  const zvr_wptr<zvr_clip> card = new_card();
  ASSERT_TRUE(card);
  zvr_clip& clip = *card;
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(frame());

  wxImage picture;
  std::string why;
  ASSERT_TRUE(zvr_test::capture_window(canvas_->GetXWindow(), picture, why)) << why;
  const auto at = [&](const zvr_widget& w, float fx, float fy) {
    const int x = static_cast<int>(w.screen_rect.x1 + fx * (w.screen_rect.x2 - w.screen_rect.x1));
    const int y = static_cast<int>(w.screen_rect.y1 + fy * (w.screen_rect.y2 - w.screen_rect.y1));
    return zvr_test::pixel(picture, x, picture.GetHeight() - 1 - y);
  };
  ASSERT_GT(clip.screen_rect.x2 - clip.screen_rect.x1, 100.0f);
  const zvr_test::t_rgb centre = at(clip, 0.5f, 0.55f);
  EXPECT_TRUE(zvr_test::near(centre, {220, 30, 30}, 12)) << "the picture in the preview area";
  EXPECT_FALSE(zvr_test::near(at(clip, 0.5f, 0.97f), {220, 30, 30}, 40)) << "the header above it";
  EXPECT_FALSE(zvr_test::near(at(clip.keyin_slider, 0.5f, 0.5f), at(clip, 0.5f, 0.3f), 4)) << "the strip's sliders";
  EXPECT_FALSE(zvr_test::near(at(clip.add_button, 0.5f, 0.5f), {0, 0, 0}, 4)) << "the header's add button";
  EXPECT_EQ(clip.title_button.text, "card.png") << "the caption names the medium";

  // Onto the layer panel: the active track's first free layer takes it.
  wxPoint target;
  ASSERT_TRUE(bare_point_of(*g_layermanager, target));
  const float start_x = clip.transX, start_y = clip.transY;
  ASSERT_FALSE(manager_->tracks.at(0)->layers[0]);
  ASSERT_TRUE(carry(clip, target, false));
  EXPECT_FLOAT_EQ(clip.scale, 0.3f) << "outside the editor's centre the card shrinks";
  ASSERT_TRUE(real({"mouseup", "1"}, [&] { return !clip.layers.empty(); }));
  const zvr_wptr<zvr_layer> first = manager_->tracks.at(0)->layers[0];
  ASSERT_TRUE(first);
  EXPECT_EQ(first->clip.get(), &clip);
  EXPECT_FLOAT_EQ(clip.transX, start_x) << "the card jumps back";
  EXPECT_FLOAT_EQ(clip.transY, start_y);
  EXPECT_FLOAT_EQ(clip.scale, clip.base_scale);
}

TEST_F(RealClipCard, AnUnplacedCardCarriedOverTheLowerLeftPanelIsDeleted) {
  const zvr_wptr<zvr_clip> card = new_card();
  ASSERT_TRUE(card);
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(frame());
  const std::size_t clips = zvr_editor_clip_count();
  zvr_linksunten* panel = zvr_get_linksunten();
  ASSERT_NE(panel, nullptr);
  wxPoint over;
  ASSERT_TRUE(bare_point_of(*panel, over));

  // Pressed first and let go over the editor: the press keeps it deletable.
  ASSERT_TRUE(move_to(screen_point_of(*card, 0.5f, 0.5f)));
  ASSERT_TRUE(real({"click", "1"}, [] { return g_widgetregistry->active_widget.get() == nullptr; }));
  ASSERT_TRUE(frame());
  ASSERT_TRUE(card);
  // The next press must not make a double click with that one.
  std::this_thread::sleep_for(std::chrono::milliseconds(700));

  ASSERT_TRUE(carry(*card, over, false));
  // A move once the card is drawn under the pointer, over the panel.
  ASSERT_TRUE(move_to(wxPoint(over.x + 2, over.y + 1)));
  ASSERT_TRUE(frame());
  EXPECT_FALSE(card) << "deleted while carried";
  EXPECT_EQ(zvr_editor_clip_count(), clips - 1);
  ASSERT_TRUE(real({"mouseup", "1"}, [] { return true; }));
  ASSERT_TRUE(frame());
}

}  // namespace
