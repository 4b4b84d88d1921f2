// The clip card: what it draws (body, checker, picture, strip, header),
// the caption of the hovered control, and carrying it with the mouse.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <memory>
#include <set>
#include <vector>

#include <wx/log.h>

#include "clip_test_support.h"
#include "clips/clip_links.h"
#include "controls/pivot.h"
#include "core/matrix_stack.h"
#include "core/process_state.h"
#include "media/media_kinds.h"
#include "test_environment.h"
#include "widget_frame.h"

namespace zvr_ctest {
namespace {

constexpr int k_size = 340;  // 20 pixels a unit of the 17-unit canvas

// A widget of a given type id standing for a layer, the lower-left panel,
// the show editor or anything else under the pointer.
class stand_in : public zvr_widget {
 public:
  explicit stand_in(int32_t type) : type_(type) {}
  int32_t get_type_id() const override { return type_; }

 private:
  int32_t type_;
};

// Remembers the files it was asked to open instead of opening them.
class recording_clip : public zvr_clip {
 public:
  void open_file(const wxString& path) override { opened.push_back(path); }
  std::vector<wxString> opened;
};

class ClipCardTest : public clip_test {
 protected:
  void SetUp() override {
    ZVR_REQUIRE_DISPLAY();
    win_ = std::make_unique<zvr_test::gl_test_window>(k_size, k_size);
    ASSERT_TRUE(win_->ok());
    cfg_ = std::make_unique<SingletonAccessor<zvr_config>>();
    cfg().set_bool("/media/live/", "open", false);
    registry_ = std::make_unique<zvr_widgetregistry>();
    g_widgetregistry = registry_.get();
    cache_ = std::make_unique<zvr_globalmediacache>();
    saved_links_ = clip_links();
    zvr_test::begin_widget_frame(k_size, k_size);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }
  void TearDown() override {
    clip_links() = saved_links_;
    if (g_widgetregistry) g_widgetregistry->drop_target.release();
    zvr_pivot::selected_pivots.clear();
    clip_test::TearDown();
  }

  // The card centred in the window.
  static void place(zvr_clip& clip) {
    clip.transX = 8.5f;
    clip.transY = 8.5f;
  }
  static void draw_card(zvr_clip& clip) {
    clip.draw();
    clip.draw_preview();
    clip.draw_header();
    clip.draw_controls();
  }
  std::array<int, 3> pixel(int x, int y) const {
    const std::array<uint8_t, 4> p = win_->read_pixel(x, y);
    return {p[0], p[1], p[2]};
  }
  static GLuint solid_texture(uint8_t r, uint8_t g, uint8_t b) {
    GLuint t = 0;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    const std::array<uint8_t, 16> texels{r, g, b, 255, r, g, b, 255, r, g, b, 255, r, g, b, 255};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    return t;
  }
  static t_widget_mouse_event event(int kind, int x, int y) {
    return t_widget_mouse_event{k_size, k_size, x, y, 0.0f, 0.0f, 0.0f, 0.0f, kind, 0};
  }

  t_clip_links saved_links_;
};

TEST_F(ClipCardTest, WithoutAMediumTheCardShowsBodyCheckerAndStripAndKeepsItsCaption) {
  zvr_clip clip;
  place(clip);
  clip.set_title("kept");
  draw_card(clip);
  EXPECT_EQ(clip.title_button.text, "kept");
  // The card spans 10 of the 17 units: 200 pixels from x 70 to 270.
  EXPECT_NEAR(clip.screen_rect.x1, 70.0f, 0.5f);
  EXPECT_NEAR(clip.screen_rect.x2, 270.0f, 0.5f);

  // The checker's translucent squares over the body, 8 pixels each.
  const std::array<int, 3> a = pixel(164, 180), b = pixel(172, 180);
  EXPECT_NE(a, b) << "neighbouring checker squares differ";
  for (const auto& p : {a, b}) {
    EXPECT_GT(p[0], 40);
    EXPECT_EQ(p[0], p[1]);
    EXPECT_EQ(p[1], p[2]);
  }
  // Nothing but the checker squares in the picture area: no image without a medium.
  std::set<int> greys;
  for (int y = 120; y < 220; y += 3)
    for (int x = 100; x < 240; x += 3) greys.insert(pixel(x, y)[0]);
  EXPECT_EQ(greys.size(), 2u);
  // The slider row along the bottom edge is drawn over the checker.
  const std::array<int, 3> strip = pixel(77, 80);
  EXPECT_NE(strip, a);
  EXPECT_NE(strip, b);
  // Outside the card: the cleared black.
  EXPECT_EQ(pixel(40, 170), (std::array<int, 3>{0, 0, 0}));
}

TEST_F(ClipCardTest, AMediumsPictureFillsThePreviewAreaWithItsAspectKept) {
  fake_medium medium(100, 40.0f);
  medium.width = 200;
  medium.height = 100;
  zvr_clip clip;
  place(clip);
  clip.set_media(&medium, true);
  const GLuint red = solid_texture(230, 20, 20);  // stands for the rendered frame
  clip.output_texture = red;
  clip.draw();
  clip.draw_preview();

  // Image box: x 74..266 (192 wide); y from 114 up to 256.6 (142.6 tall): a 2:1 picture is 96 tall, centred.
  EXPECT_GT(pixel(170, 185)[0], 200);
  EXPECT_LT(pixel(170, 185)[1], 40);
  EXPECT_GT(pixel(80, 185)[0], 200) << "the full inset width";
  EXPECT_LT(pixel(170, 125)[0], 200) << "above and below the picture the checker shows";
  EXPECT_LT(pixel(170, 245)[0], 200);
  EXPECT_LT(pixel(170, 90)[0], 200) << "the strip's fifth stays free";
  clip.output_texture = 0;
  glDeleteTextures(1, &red);
  clip.set_media(nullptr, true);
}

TEST_F(ClipCardTest, APreloadPlaceDrawsTheRenderedPreviewOrTheLiveOutput) {
  fake_medium medium(100, 40.0f);
  medium.width = 200;
  medium.height = 100;
  zvr_clip clip;
  place(clip);
  clip.draw();  // the screen rectangle the image is fitted into
  clip.draw_image(true);  // no medium: nothing, and no preview is rendered
  EXPECT_EQ(clip.preview_width(), 0);

  clip.set_media(&medium, true);
  const GLuint red = solid_texture(230, 20, 20), green = solid_texture(20, 200, 20);
  clip.output_texture = red;
  clip.last_render_frame = frame_counter.load();  // this frame's picture is the red one
  clip.draw_image(true);
  EXPECT_EQ(clip.preview_width(), 128) << "rendered once at 128 x 128";
  EXPECT_GT(pixel(170, 174)[0], 200);

  clip.output_texture = green;  // the live output moved on; the preview keeps its red
  clip.draw_image(true);
  EXPECT_GT(pixel(170, 174)[0], 200);
  EXPECT_LT(pixel(170, 174)[1], 60);
  clip.draw_image(false);
  EXPECT_GT(pixel(170, 174)[1], 180);
  clip.output_texture = 0;
  glDeleteTextures(1, &red);
  glDeleteTextures(1, &green);
  clip.set_media(nullptr, true);
}

TEST_F(ClipCardTest, TheCaptionNamesTheFirstHoveredControl) {
  fake_medium medium(100, 40.0f);
  medium.filename = wxFileName("/shows/intro.mov");
  zvr_clip clip;
  clip.set_media(&medium, true);
  clip.currentFrame = 42.7f;
  clip.keyin_slider.value = 1.0;
  clip.keyout_slider.value = 1.0;
  clip.show_mode_label();

  const t_rect4f everywhere{-1e9f, -1e9f, 1e9f, 1e9f};
  const t_rect4f nowhere{-3e9f, -3e9f, -3e9f, -3e9f};
  zvr_slider* const position = &clip.position_slider;
  zvr_slider* const indicator = &clip.position_indicator;
  const struct {
    std::vector<zvr_slider*> hovered;
    const char* caption;
  } cases[] = {
      {{position}, "00:00:01:17 - 42 | POS"},
      {{indicator}, "00:00:01:17 - 42 | POS"},
      {{position, indicator, &clip.keyout_slider}, "00:00:01:17 - 42 | POS"},  // position first
      {{&clip.keyout_slider}, "00:00:03:24 - 99 | OUT"},                       // (100 - 1) x 1
      {{&clip.keyin_slider, &clip.speed_slider}, "00:00:04:00 - 100 | IN"},    // 100 x 1
      {{&clip.mode_slider}, "MODE - Mode:loop"},
      {{&clip.speed_slider}, "SPEED - 1.00"},
      {{}, "intro.mov"},
  };
  for (const auto& c : cases) {
    for (zvr_slider* s : {position, indicator, &clip.keyin_slider, &clip.keyout_slider, &clip.speed_slider,
                          &clip.mode_slider})
      s->screen_rect = nowhere;
    for (zvr_slider* s : c.hovered) s->screen_rect = everywhere;
    EXPECT_EQ(clip.hover_caption(), c.caption);
  }
  clip.set_media(nullptr, true);
}

TEST_F(ClipCardTest, TheDeleteButtonIsEnabledOnlyWhileNoLayerShowsTheClip) {
  zvr_clip clip;
  clip.draw_header();
  EXPECT_TRUE(clip.delete_button.enabled);
  clip.layers.insert(zvr_wptr<zvr_layer>());
  clip.draw_header();
  EXPECT_FALSE(clip.delete_button.enabled);
  clip.layers.clear();
  clip.draw_header();
  EXPECT_TRUE(clip.delete_button.enabled);
}

TEST_F(ClipCardTest, DroppedFilesOpenTheFirstInSetOrder) {
  recording_clip clip;
  EXPECT_TRUE(clip.drop_files({}));
  EXPECT_TRUE(clip.opened.empty());
  EXPECT_TRUE(clip.drop_files({"/m/c.mov", "/m/a.mov", "/m/b.mov"}));
  EXPECT_EQ(clip.opened, std::vector<wxString>{"/m/a.mov"});
}

// Carrying the card: where it goes on release, its size while carried,
// and the editor's list, which keeps a pressed clip.
class ClipCardMouseTest : public ClipCardTest {
 protected:
  void SetUp() override {
    ClipCardTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    clip_ = std::make_unique<zvr_clip>();
    other_ = std::make_unique<zvr_clip>();
    list_.push_back(zvr_wptr<zvr_clip>(clip_.get()));
    list_.push_back(zvr_wptr<zvr_clip>(other_.get()));
    t_clip_links& links = clip_links();
    links.bring_clip_to_front = [this](const zvr_wptr<zvr_clip>& c) {
      for (auto it = list_.begin(); it != list_.end(); ++it)
        if (it->get() == c.get()) {
          list_.erase(it);
          list_.push_back(c);
          return;
        }
    };
    links.remove_clip = [this](const zvr_wptr<zvr_clip>& c) {
      for (auto it = list_.begin(); it != list_.end(); ++it)
        if (it->get() == c.get()) {
          list_.erase(it);
          clip_.reset();  // deleted at once, as the editor may
          return;
        }
    };
    links.place_clip = [this](zvr_clip& c, int32_t track, int32_t layer) {
      placed_.push_back({&c, track, layer});
      return zvr_wptr<zvr_layer>();
    };
    links.editor_screen_rect = [](t_rect4f& r) {
      r = t_rect4f{0.0f, 0.0f, 200.0f, 300.0f};  // centre: 40 .. 160 by 40 .. 260
      return true;
    };
    clip_->transX = 8.5f;
    clip_->transY = 8.5f;
    clip_->base_scale = 0.8f;
    clip_->draw();  // a screen rectangle for the press
  }
  void TearDown() override {
    clip_.reset();
    other_.reset();
    ClipCardTest::TearDown();
  }
  void under(zvr_widget* w) {
    g_widgetregistry->drop_target = w ? zvr_wptr<zvr_widget>(w) : zvr_wptr<zvr_widget>();
  }
  // Pressed at the card's centre plus (dx, dy) pixels.
  void press(int dx, int dy) {
    under(nullptr);
    clip_->on_mouse(event(0, 170 + dx, 170 + dy));
  }

  struct t_placed {
    zvr_clip* clip;
    int32_t track, layer;
  };
  std::unique_ptr<zvr_clip> clip_;
  std::unique_ptr<zvr_clip> other_;
  std::vector<zvr_wptr<zvr_clip>> list_;
  std::vector<t_placed> placed_;
};

TEST_F(ClipCardMouseTest, APressedClipStaysInTheEditorsListAndCanStillBeDeleted) {
  press(0, 0);
  ASSERT_EQ(list_.size(), 2u);
  EXPECT_EQ(list_.back().get(), clip_.get()) << "drawn last while carried";
  clip_->on_mouse(event(1, 170, 170));
  ASSERT_EQ(list_.size(), 2u);

  // Later carried over the deletion area: the editor still finds it.
  stand_in panel(3);
  press(0, 0);
  under(&panel);
  clip_->on_mouse(event(-1, 20, 20));
  EXPECT_EQ(clip_, nullptr);
  ASSERT_EQ(list_.size(), 1u);
  EXPECT_EQ(list_.front().get(), other_.get());
}

TEST_F(ClipCardMouseTest, AClipThatALayerShowsIsNotDeletedOverThePanel) {
  stand_in panel(3);
  clip_->layers.insert(zvr_wptr<zvr_layer>());
  press(0, 0);
  under(&panel);
  clip_->on_mouse(event(-1, 20, 20));
  ASSERT_NE(clip_, nullptr);
  EXPECT_EQ(list_.size(), 2u);
  clip_->layers.clear();
}

TEST_F(ClipCardMouseTest, ReleasedOverALayerTheClipIsPlacedAndTheCardJumpsBack) {
  stand_in layer(5), layer_panel(4), other(1);
  const struct {
    zvr_widget* target;
    std::size_t placements;
  } cases[] = {{&layer, 1}, {&layer_panel, 1}, {&other, 0}};
  for (const auto& c : cases) {
    placed_.clear();
    clip_->transX = clip_->transY = 8.5f;
    clip_->scale = 1.0f;
    press(10, 5);
    clip_->transX = 3.0f;  // where the drag took it
    clip_->transY = 2.0f;
    clip_->scale = 0.3f;
    under(c.target);
    clip_->on_mouse(event(1, 30, 30));
    ASSERT_EQ(placed_.size(), c.placements);
    if (c.placements) {
      EXPECT_EQ(placed_[0].clip, clip_.get());
      EXPECT_EQ(placed_[0].track, -33) << "the active track";
      EXPECT_EQ(placed_[0].layer, -33) << "its first free layer";
    }
    EXPECT_FLOAT_EQ(clip_->transX, 8.5f);
    EXPECT_FLOAT_EQ(clip_->transY, 8.5f);
    EXPECT_FLOAT_EQ(clip_->scale, 0.8f) << "the base scale";
  }
}

TEST_F(ClipCardMouseTest, ReleasedOverTheEditorOrNothingTheCardStaysWhereDropped) {
  stand_in editor(9);
  for (zvr_widget* target : {static_cast<zvr_widget*>(&editor), static_cast<zvr_widget*>(nullptr),
                             static_cast<zvr_widget*>(clip_.get())}) {
    press(0, 0);
    clip_->transX = 3.0f;
    clip_->transY = 2.0f;
    clip_->scale = 0.3f;
    under(target);
    clip_->on_mouse(event(1, 30, 30));
    EXPECT_FLOAT_EQ(clip_->transX, 3.0f);
    EXPECT_FLOAT_EQ(clip_->transY, 2.0f);
    EXPECT_FLOAT_EQ(clip_->scale, 0.3f);
  }
  EXPECT_TRUE(placed_.empty());
}

// The deletion area takes no card that a layer shows: it is let go there
// and goes back to where it was picked up, at its own size.
TEST_F(ClipCardMouseTest, ACardOnALayerReleasedOverThePanelReturnsToWhereItWasPickedUp) {
  stand_in panel(3);
  clip_->transX = 1.0f;
  clip_->transY = 4.0f;
  press(0, 0);
  clip_->transX = 3.0f;
  clip_->transY = 2.0f;
  clip_->scale = 0.3f;
  clip_->layers.insert(zvr_wptr<zvr_layer>());  // not deleted on release either
  under(&panel);
  clip_->on_mouse(event(1, 30, 30));
  EXPECT_FLOAT_EQ(clip_->transX, 1.0f);
  EXPECT_FLOAT_EQ(clip_->transY, 4.0f);
  EXPECT_FLOAT_EQ(clip_->scale, clip_->base_scale);
  clip_->layers.clear();
  EXPECT_TRUE(placed_.empty());
}

TEST_F(ClipCardMouseTest, OutsideTheEditorsCentreTheCardShrinksAndItsCentreFollowsThePointer) {
  press(12, -6);
  const double press_x = clip_->press_x, press_y = clip_->press_y;
  ASSERT_DOUBLE_EQ(clip_->grab_dx, 12.0);
  ASSERT_DOUBLE_EQ(clip_->grab_dy, -6.0);

  under(nullptr);
  clip_->on_mouse(event(-1, 100, 150));  // inside the centre
  EXPECT_FLOAT_EQ(clip_->scale, 1.0f);
  EXPECT_DOUBLE_EQ(clip_->grab_dx, 12.0);

  clip_->on_mouse(event(-1, 170, 150));  // right of the centre, inside the editor
  EXPECT_FLOAT_EQ(clip_->scale, 0.3f);
  EXPECT_DOUBLE_EQ(clip_->press_x, press_x - 12.0);
  EXPECT_DOUBLE_EQ(clip_->press_y, press_y + 6.0);
  EXPECT_DOUBLE_EQ(clip_->grab_dx, 0.0);
  EXPECT_DOUBLE_EQ(clip_->grab_dy, 0.0);

  // Still small: the press point is moved only once.
  clip_->on_mouse(event(-1, 250, 20));
  EXPECT_FLOAT_EQ(clip_->scale, 0.3f);
  EXPECT_DOUBLE_EQ(clip_->press_x, press_x - 12.0);

  // Back in the centre it grows again.
  clip_->on_mouse(event(-1, 60, 240));
  EXPECT_FLOAT_EQ(clip_->scale, 1.0f);
}

}  // namespace
}  // namespace zvr_ctest
