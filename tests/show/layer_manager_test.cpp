// The layer panel: its preview column over the active track's slots, the
// layout with and without scrolling, values selecting the active slot,
// rearranging and deleting layers by dragging previews, patch requests and
// what a frame without an active track leaves behind.
#include <GL/glew.h>

#include <cmath>
#include <memory>
#include <stdexcept>
#include <vector>

#include "layer_fixture.h"
#include "core/matrix_stack.h"
#include "core/scissor_state.h"
#include "show/layer_manager.h"
#include "show/track.h"
#include "show/track_manager.h"
#include "widget_frame.h"

namespace zvr_stest {
namespace {

// A widget of any type id, to lie under the mouse at a release.
class typed_widget : public zvr_widget {
 public:
  explicit typed_widget(int type) : type_(type) {}
  // A drop is judged by the type id of the widget under the mouse, so returning a chosen id lets
  // one class act as a deletion area, a patch, the set or an unrelated widget.
  int32_t get_type_id() const override { return type_; }

 private:
  int type_;
};

// A colour texture with depth, bound while it lives: the fixture's window
// is too small for the panel.
class offscreen_target {
 public:
  // Builds the texture and the depth buffer first, then attaches both to a framebuffer that is
  // still bound when the constructor returns. Drawing and pixel() rely on that binding, as neither
  // binds the framebuffer itself.
  offscreen_target(int w, int h) {
    glGenTextures(1, &colour_);
    glBindTexture(GL_TEXTURE_2D, colour_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glBindTexture(GL_TEXTURE_2D, 0);
    glGenRenderbuffers(1, &depth_);
    glBindRenderbuffer(GL_RENDERBUFFER, depth_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
    glGenFramebuffers(1, &fbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour_, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth_);
    // The result is only stored, because gtest's fatal assertions cannot be used in a constructor.
    // draw_frame() asserts it once the object exists.
    complete_ = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  }
  // Needs the GL context to be current. The default framebuffer is bound first so that later GL
  // calls do not depend on the one being deleted.
  ~offscreen_target() {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &fbo_);
    glDeleteRenderbuffers(1, &depth_);
    glDeleteTextures(1, &colour_);
  }
  offscreen_target(const offscreen_target&) = delete;
  offscreen_target& operator=(const offscreen_target&) = delete;
  bool complete() const { return complete_; }
  // Reads from whatever framebuffer is bound for reading, with y counted upwards from the bottom
  // row as GL does. The rectangles in screen_rect are compared in the same orientation.
  static std::array<uint8_t, 4> pixel(int x, int y) {
    std::array<uint8_t, 4> p{};
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p.data());
    return p;
  }

 private:
  GLuint fbo_ = 0, colour_ = 0, depth_ = 0;
  bool complete_ = false;
};

class layer_manager_test : public layer_fixture {
 protected:
  static constexpr int width = 400, height = 300;

  void SetUp() override {
    layer_fixture::SetUp();
    // A skip or fatal failure in the base SetUp() does not stop this function by itself. Without
    // this return it would go on to use settings and links the base may not have prepared.
    if (IsSkipped() || HasFatalFailure()) return;
    // The clips' 64 x 48 pictures then fill their previews.
    cfg().set_int("/windows/out/", "rendersizeX", 64);
    cfg().set_int("/windows/out/", "rendersizeY", 48);
    // Starts from default links so nothing from an earlier test remains, then records each
    // requested track number instead of creating a patch. The lambda holds this fixture's address,
    // which is why TearDown() puts the defaults back.
    layermanager_links() = t_layermanager_links();
    layermanager_links().create_patch_snapshot = [this](int32_t n) { snapshots_.push_back(n); };
  }
  void TearDown() override {
    // The target deletes GL objects in its destructor, so the window's context has to be current
    // before the resets below. The window may be missing when the base skipped the test.
    if (win_) win_->make_current();
    layermanager_links() = t_layermanager_links();
    target_.reset();
    panel_.reset();    // before the tracks it reads
    manager_.reset();  // before the clips its layers show
    layer_fixture::TearDown();
  }

  // The track manager first, as at start-up; the panel covers the target.
  zvr_layermanager& make_panel(int tracks = 2) {
    // The track count has to be in the settings before the track manager is constructed, since it
    // is passed on in no other way. The panel's list of track entries follows the same number.
    cfg().set_int("/windows/misc/", "track_count", tracks);
    manager_ = std::make_unique<zvr_trackmanager>();
    panel_ = std::make_unique<zvr_layermanager>();
    g_layermanager = panel_.get();
    // The box has the target's proportions: 17 wide and 17 * 300 / 400 = 12.75 high. Widget units
    // and pixels then scale alike in both directions, and the panel can be compared with a layout
    // for 400 x 300.
    panel_->set_box(0.0f, 0.0f, 17.0f, 17.0f * height / width);
    return *panel_;
  }
  zvr_track& track(int i) { return *manager_->tracks.at(static_cast<std::size_t>(i)); }
  // Fills a slot with a fresh clip that has both a medium and a texture, and returns the layer as
  // a plain pointer. The track keeps the layer, so the pointer serves for identity checks and must
  // not be deleted.
  zvr_layer* place(int t, int slot) {
    zvr_clip& c = make_clip(true, true);
    // Without mipmaps the texture is complete only with a plain filter.
    glBindTexture(GL_TEXTURE_2D, c.output_texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glBindTexture(GL_TEXTURE_2D, 0);
    return track(t).load_clip_into_layer(slot, zvr_wptr<zvr_clip>(&c)).get();
  }
  // One frame of the panel into the offscreen target.
  void draw_frame() {
    // The target is made at the first draw, so tests that only deliver events need no framebuffer.
    // A failed ASSERT leaves just this function, which is why callers wrap the call in
    // ASSERT_NO_FATAL_FAILURE.
    if (!target_) {
      target_ = std::make_unique<offscreen_target>(width, height);
      ASSERT_TRUE(target_->complete());
    }
    zvr_test::begin_widget_frame(width, height);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // Drawing also fills in each shown button's screen_rect and the pick list. Tests that read
    // either of them have to draw a frame first.
    panel_->draw();
  }
  zvr_layerpreviewbutton& preview(int slot) { return *panel_->preview_buttons.at(static_cast<std::size_t>(slot)); }
  // Takes the middle of the rectangle from the last drawn frame, in the target's pixels. Before a
  // first frame the rectangle says nothing about the picture.
  static std::array<uint8_t, 4> centre_pixel(const zvr_widget& w) {
    const t_rect4f& r = w.screen_rect;
    return offscreen_target::pixel(static_cast<int>((r.x1 + r.x2) / 2), static_cast<int>((r.y1 + r.y2) / 2));
  }
  // A release of slot `from`'s preview with `under` under the mouse, as the
  // mouse dispatch delivers it after a drag.
  void release_preview(int from, zvr_widget* under) {
    // The drop target has to be set before the event is delivered, because the panel looks it up
    // while handling the release. Passing null stands for a release over no widget.
    g_widgetregistry->drop_target = zvr_wptr<zvr_widget>(under);
    // The 1 in the last place but one marks a release. The patch test below sends the same event
    // with 0 there and expects no reaction.
    t_widget_mouse_event e{width, height, 0, 0, 0, 0, 0, 0, 1, 0};
    g_widgetregistry->deliver_mouse_event(zvr_wptr<zvr_widget>(&preview(from)), e);
    // Cleared again because the target is often a widget local to the test body, which is gone
    // before the registry is used next.
    g_widgetregistry->drop_target.release();
  }

  // The declaration order matches the dependencies: members are destroyed in reverse, so the
  // target and the panel would go before the track manager even without the resets in TearDown().
  std::unique_ptr<zvr_trackmanager> manager_;
  std::unique_ptr<zvr_layermanager> panel_;
  std::unique_ptr<offscreen_target> target_;
  std::vector<int32_t> snapshots_;
};

bool reddish(const std::array<uint8_t, 4>& p) { return p[0] > 150 && p[1] < 60 && p[2] < 60; }
// The grey is 0.45 of full brightness, 0.45 * 255 = 114.75, with 2 steps of room for rounding. The
// bytes are promoted to int before the subtraction, so a darker pixel gives a negative difference
// and not a wrapped one.
bool control_grey(const std::array<uint8_t, 4>& p) {
  return std::abs(p[0] - 115) <= 2 && std::abs(p[1] - 115) <= 2 && std::abs(p[2] - 115) <= 2;
}

TEST_F(layer_manager_test, construction_builds_one_preview_button_per_slot_and_the_track_entries) {
  zvr_layermanager& lm = make_panel(3);
  EXPECT_EQ(lm.get_type_id(), 4);
  ASSERT_EQ(lm.preview_buttons.size(), get_layer_count());
  for (std::size_t s = 0; s < lm.preview_buttons.size(); ++s) {
    zvr_layerpreviewbutton& b = *lm.preview_buttons[s];
    EXPECT_EQ(b.get_type_id(), 15);
    EXPECT_EQ(b.parent.get(), &lm);
    // Child index 0 belongs to the Create Patch button, so the preview of slot s answers to s + 1.
    // child_changed() receives this number, and slot 0's preview is therefore child 1.
    EXPECT_EQ(b.child_index, static_cast<int32_t>(s + 1));
    EXPECT_FALSE(b.highlight_enabled);
  }
  EXPECT_EQ(lm.create_patch_button.child_index, 0);
  EXPECT_EQ(lm.create_patch_button.text, "Create Patch");
  EXPECT_FALSE(lm.tracks_choice.parent);
  EXPECT_TRUE(lm.tracks_choice.open_upwards);
  ASSERT_EQ(lm.track_count_list.size(), 3u);
  EXPECT_EQ(lm.track_count_list[0], "1 Track");
  EXPECT_EQ(lm.track_count_list[2], "3 Tracks");
  EXPECT_EQ(g_widgetregistry->find_by_name("/zvr/layermanager").get(), &lm);

  // The buttons go with the panel.
  const std::size_t live = g_widgetregistry->live_widget_count();
  panel_.reset();
  EXPECT_EQ(g_layermanager, nullptr);
  EXPECT_LT(g_widgetregistry->live_widget_count(), live - get_layer_count());
}

TEST_F(layer_manager_test, the_column_shows_the_active_tracks_layers_where_the_layout_puts_them) {
  zvr_layermanager& lm = make_panel(2);
  place(0, 0);
  place(0, 2);
  place(1, 1);
  manager_->set_active_layer_index(2);
  ASSERT_NO_FATAL_FAILURE(draw_frame());

  // With eight slots the height decides the size here: 280 / 10 * 4 / 3 = 37.33 against (400 - 90)
  // / 8 = 38.75. A preview is then 37.33 x 28 pixels, and slot 2 starts at 10 + 2 * 29 = 68.
  const t_layermanager_layout l = zvr_layermanager::layout(0, 0, width, height);
  ASSERT_FALSE(l.scrolling);
  for (int s = 0; s < 8; ++s) {
    const t_rect4f& r = preview(s).screen_rect;
    EXPECT_NEAR(r.x2, l.content_w - 10.0f, 0.6f) << s;
    EXPECT_NEAR(r.x2 - r.x1, l.row_width, 0.6f) << s;
    EXPECT_NEAR(r.y2 - r.y1, 0.75f * l.row_width, 0.6f) << s;
    EXPECT_NEAR(r.y1, 10.0f + s * (0.75f * l.row_width + 1.0f), 0.6f) << "slot 0 at the bottom, 1 pixel apart";
  }
  // Empty slots show the control grey.
  EXPECT_TRUE(control_grey(centre_pixel(preview(1))));
  // Frames: dark red around the active slot, grey around another.
  const auto frame_of = [](const zvr_widget& w) {
    // One pixel inside the left edge at half height hits the frame and not the picture or the
    // placeholder within it.
    return offscreen_target::pixel(static_cast<int>(w.screen_rect.x1 + 1), static_cast<int>((w.screen_rect.y1 + w.screen_rect.y2) / 2));
  };
  const auto active_frame = frame_of(preview(2));
  EXPECT_NEAR(active_frame[0], 77, 2);
  EXPECT_LT(active_frame[1], 3);
  EXPECT_TRUE(control_grey(frame_of(preview(0))));
  // Nothing outside the content rectangle: the scissor clips the bottom 10 pixels.
  const auto below = offscreen_target::pixel(width - 30, 5);
  EXPECT_TRUE(std::abs(below[0] - 38) <= 2 && std::abs(below[2] - 38) <= 2) << "the panel background only";

  // The other track's slots on the next frame.
  manager_->set_active_track(1);
  ASSERT_NO_FATAL_FAILURE(draw_frame());
  EXPECT_TRUE(control_grey(centre_pixel(preview(0))));
  EXPECT_TRUE(control_grey(centre_pixel(preview(2))));
  // Only drawn buttons are in the pick list.
  const t_rect4f& r = preview(1).screen_rect;
  const auto hits = zvr_widget::pick_at(static_cast<int>((r.x1 + r.x2) / 2), static_cast<int>((r.y1 + r.y2) / 2));
  ASSERT_FALSE(hits.empty());
  // The pick list holds widget ids, topmost first, so the hit is turned back into a widget through
  // the registry before it is compared.
  EXPECT_EQ(g_widgetregistry->get_widget(hits.front()).get(), &preview(1));
  (void)lm;
}

// The Chain button covers the preview's upper-right quarter from its centre,
// so the clip is looked at in the lower-left quarter.
TEST_F(layer_manager_test, an_occupied_slot_shows_its_clip_through_the_texture_matrix) {
  make_panel(1);
  zvr_layer* layer = place(0, 0);
  ASSERT_TRUE(layer);
  // One texel magnified: without a plain filter the transparent border bleeds in.
  glBindTexture(GL_TEXTURE_2D, layer->clip->output_texture);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glBindTexture(GL_TEXTURE_2D, 0);
  ASSERT_NO_FATAL_FAILURE(draw_frame());
  const t_rect4f& r = preview(0).screen_rect;
  // Takes fractions of the preview's rectangle, measured from its lower left corner: (0.25, 0.25)
  // is the middle of the lower left quarter.
  const auto at = [&r](float fx, float fy) {
    return offscreen_target::pixel(static_cast<int>(r.x1 + fx * (r.x2 - r.x1)), static_cast<int>(r.y1 + fy * (r.y2 - r.y1)));
  };
  EXPECT_TRUE(reddish(at(0.25f, 0.25f))) << "the clip's texel";
  EXPECT_TRUE(control_grey(at(0.75f, 0.75f))) << "the Chain button";
}

TEST_F(layer_manager_test, layout_scrolls_only_with_more_than_eight_slots_of_which_some_are_hidden) {
  struct {
    int slots, visible;
    bool scrolling;
    float q;
  } const cases[] = {{8, 4, false, 10}, {16, 8, true, 10}, {16, 16, false, 18}, {16, 40, false, 18}};
  for (const auto& c : cases) {
    cfg().set_int("/windows/misc/", "layer_count", c.slots);
    cfg().set_int("/windows/misc/", "layer_visible_count", c.visible);
    // The layer count is cached, so a changed setting takes effect only after this reset. The
    // count can also come out lower than asked for when the GL offers too few varyings, and the
    // test is then skipped.
    reset_layer_count_cache_for_tests();
    if (static_cast<int>(get_layer_count()) != c.slots) GTEST_SKIP() << "this GL has fewer varyings";
    const t_layermanager_layout l = zvr_layermanager::layout(100, 50, 600, 1000);
    EXPECT_EQ(l.scrolling, c.scrolling) << c.slots << "/" << c.visible;
    // The scroll bar takes 17 pixels off the content width. The row is then (583 - 90) / 8 =
    // 61.625 wide, and 16 slots make a column of 16 * (1 + 46.21875) + 2 = 757.5 pixels.
    EXPECT_FLOAT_EQ(l.content_w, c.scrolling ? 583.0f : 600.0f);
    EXPECT_FLOAT_EQ(l.content_y, 60.0f);
    EXPECT_FLOAT_EQ(l.content_h, 980.0f);
    EXPECT_NEAR(l.row_width, std::min(980.0f / c.q * 4.0f / 3.0f, (l.content_w - 90.0f) / 8.0f), 1e-3);
    EXPECT_NEAR(l.column_height, c.slots * (1.0f + 0.75f * l.row_width) + 2.0f, 1e-3);
  }
  // A box too narrow for the tool row gives no negative lengths.
  const t_layermanager_layout narrow = zvr_layermanager::layout(0, 0, 50, 30);
  EXPECT_GE(narrow.tool_row_height, 0.0f);
  EXPECT_GE(narrow.row_width, 0.0f);
}

TEST_F(layer_manager_test, the_scroll_bar_moves_the_column_from_slot_zero_at_the_bottom_to_the_top_slot_at_the_top) {
  cfg().set_int("/windows/misc/", "layer_count", 16);
  cfg().set_int("/windows/misc/", "layer_visible_count", 8);
  reset_layer_count_cache_for_tests();
  if (get_layer_count() != 16) GTEST_SKIP() << "this GL has fewer varyings";
  zvr_layermanager& lm = make_panel(1);
  const t_layermanager_layout l = zvr_layermanager::layout(0, 0, width, height);
  ASSERT_TRUE(l.scrolling);

  lm.scrollbar.setValue(0.0f);
  ASSERT_NO_FATAL_FAILURE(draw_frame());
  EXPECT_NEAR(preview(0).screen_rect.y1, l.content_y, 0.6f);
  // The thumb shows the share of the column that fits the panel, but at least a tenth so it can
  // still be grabbed. Here the column is 457.5 pixels high and the thumb 300 / 457.5, about 0.66.
  EXPECT_FLOAT_EQ(lm.scrollbar.thumb_size, std::max(0.1f, static_cast<float>(height) / l.column_height));
  EXPECT_NEAR(preview(0).screen_rect.x1, 10.0f + 2.0f * l.square_side + 30.0f, 0.6f);

  // At 1 the column has moved down by its height less the content height, 457.5 - 280 = 177.5
  // pixels. Slot 15 then ends at 287, and the gap and the 2 pixels bring it to the content's top
  // at 290.
  lm.scrollbar.setValue(1.0f);
  ASSERT_NO_FATAL_FAILURE(draw_frame());
  // The column's top (its last slot plus the 1-pixel gap and 2 pixels) meets C's top.
  EXPECT_NEAR(preview(15).screen_rect.y2 + 1.0f + 2.0f, l.content_y + l.content_h, 1.0f);
}

TEST_F(layer_manager_test, a_value_selects_the_active_slot_by_the_media_divisor) {
  zvr_layermanager& lm = make_panel(2);
  // All slots of both tracks are filled, so no result below can come from a slot being empty.
  for (int s = 0; s < 8; ++s) {
    place(0, s);
    place(1, s);
  }
  struct {
    int divisor;
    float value;
    int slot;
  } const cases[] = {{0, 2.0f, 2}, {0, 2.0f / 256.0f, 2}, {0, 5.0f / 256.0f, 5}, {1, 3.0f / 128.0f, 3},
                     {2, 0.9f, 0},  {0, 7.0f, 7},           {0, 0.5f, -33}};
  const int32_t other = track(1).active_layer;
  for (const auto& c : cases) {
    cfg().set_int("/io", "io_media_divisor", c.divisor);
    lm.setValue(c.value);
    EXPECT_EQ(manager_->get_active_layer_index(), c.slot) << c.divisor << " " << c.value;
    EXPECT_EQ(track(1).active_layer, other) << "the other track keeps its slot";
  }
  cfg().set_int("/io", "io_media_divisor", 0);
  // In this mode one value selects the slot on both tracks. The slot comes from the raw 4, while
  // the value the widget stores is limited to 1.
  cfg().set_bool("/io/", "translate_active_to_fixture_mode", true);
  lm.setValue(4.0f);
  EXPECT_EQ(track(0).active_layer, 4);
  EXPECT_EQ(track(1).active_layer, 4);
  EXPECT_FLOAT_EQ(lm.getValue(), 1.0f) << "the widget value stays within 0 .. 1";
}

TEST_F(layer_manager_test, dragging_a_preview_onto_an_empty_slot_moves_the_layer_there) {
  make_panel(2);
  zvr_layer* moved = place(0, 2);
  ASSERT_TRUE(moved);
  ASSERT_NO_FATAL_FAILURE(draw_frame());
  // The drop target as the pick list of the drawn frame gives it.
  const t_rect4f& r = preview(5).screen_rect;
  const auto hits = zvr_widget::pick_at(static_cast<int>((r.x1 + r.x2) / 2), static_cast<int>((r.y1 + r.y2) / 2));
  ASSERT_FALSE(hits.empty());
  zvr_widget* under = g_widgetregistry->get_widget(hits.front()).get();
  ASSERT_EQ(under, &preview(5));

  // Cleared by hand so that the flag seen afterwards was set by the move and not left over from
  // placing the layer.
  track(0).program_stale = false;
  release_preview(2, under);
  EXPECT_FALSE(track(0).layers[2]);
  // The same layer object has to arrive, not a copy, since its controls and its clip belong to it.
  // The active slot follows the layer to its new place.
  EXPECT_EQ(track(0).layers[5].get(), moved);
  EXPECT_EQ(moved->position_in_stack, 5);
  EXPECT_EQ(manager_->get_active_layer_index(), 5);
  EXPECT_TRUE(track(0).program_stale);
  EXPECT_FALSE(track(1).layers[5]) << "only the active track";
}

TEST_F(layer_manager_test, a_swap_keeps_both_layers_and_renumbers_them) {
  make_panel(1);
  zvr_layer* a = place(0, 1);
  zvr_layer* b = place(0, 6);
  zvr_layer* c = place(0, 3);
  // No frame is drawn before this release: the event goes straight to the preview button, so
  // neither the pick list nor a screen rectangle is needed.
  release_preview(1, &preview(6));
  EXPECT_EQ(track(0).layers[1].get(), b);
  EXPECT_EQ(track(0).layers[6].get(), a);
  EXPECT_EQ(track(0).layers[3].get(), c);
  EXPECT_EQ(a->position_in_stack, 6);
  EXPECT_EQ(b->position_in_stack, 1);
  EXPECT_EQ(c->position_in_stack, 3);
  EXPECT_EQ(manager_->get_active_layer_index(), 6);
  // A swap must not go through the track's removal path, which would leave a layer fading out and
  // count it here.
  EXPECT_EQ(track(0).removal_count(), 0u);

  // Onto itself only re-selects.
  manager_->set_active_layer_index(3);
  release_preview(6, &preview(6));
  EXPECT_EQ(track(0).layers[6].get(), a);
  EXPECT_EQ(manager_->get_active_layer_index(), 6);
}

TEST_F(layer_manager_test, a_drop_onto_the_deletion_area_deletes_and_other_targets_only_select) {
  make_panel(1);
  zvr_layer* kept = place(0, 0);
  place(0, 4);
  // Type 3 is what makes a drop delete. Types 1 and 22 and no widget at all take the other path,
  // which selects the dragged slot and leaves its layer alone.
  typed_widget deletion_area(3), panel_button(1), nothing_under(22);

  release_preview(0, &panel_button);
  release_preview(0, &nothing_under);
  release_preview(0, nullptr);
  EXPECT_EQ(track(0).layers[0].get(), kept);
  EXPECT_EQ(manager_->get_active_layer_index(), 0);

  release_preview(4, &deletion_area);
  EXPECT_FALSE(track(0).layers[4]);
  EXPECT_EQ(track(0).removal_count(), 0u) << "deleted at once, no fade-out";
  EXPECT_TRUE(track(0).layers[0]);

  // An empty slot's preview is not even selected.
  manager_->set_active_layer_index(0);
  // The drop is ignored because slot 2 holds no layer. Index 0 set just before makes an unwanted
  // selection of slot 2 visible.
  release_preview(2, &deletion_area);
  EXPECT_EQ(manager_->get_active_layer_index(), 0);
  // Drawing after the deletion shows the placeholder squares.
  manager_->set_active_layer_index(4);
  EXPECT_NO_THROW(draw_frame());
}

TEST_F(layer_manager_test, patches_are_asked_for_by_the_button_and_by_a_drag_onto_a_patch_or_the_set) {
  zvr_layermanager& lm = make_panel(4);
  // Entry 2 is the third in the list, so the request carries 3. The first argument of
  // child_changed() is the child index, 0 for this button, and the last tells a release, 1, from a
  // press, 0.
  lm.tracks_choice.select_index(2);
  lm.child_changed(0.0f, 0.0f, 0.0f, 0.0f);  // a press: nothing
  lm.child_changed(0.0f, 0.0f, 0.0f, 1.0f);
  ASSERT_EQ(snapshots_, (std::vector<int32_t>{3})) << "the 3 Tracks entry";
  snapshots_.clear();

  bool shift = false, alt = false;
  // These lambdas refer to locals of the test body. TearDown() replaces the links before anything
  // else could call them.
  layermanager_links().shift_held = [&] { return shift; };
  layermanager_links().alt_held = [&] { return alt; };
  typed_widget patch(7), set(8), other(22);
  struct {
    zvr_widget* under;
    bool shift, alt;
    int kind;
  } const cases[] = {{&set, false, false, 1}, {&patch, true, false, 1}, {&set, true, true, 1},
                     {&set, false, true, 1},  {&other, false, false, 1}, {&lm, false, false, 1},
                     {&set, false, false, 0}, {nullptr, false, false, 1}};
  for (const auto& c : cases) {
    shift = c.shift;
    alt = c.alt;
    g_widgetregistry->drop_target = zvr_wptr<zvr_widget>(c.under);
    lm.on_mouse(t_widget_mouse_event{width, height, 5, 5, 0, 0, 400, 300, c.kind, 0});
  }
  g_widgetregistry->drop_target.release();
  EXPECT_EQ(snapshots_, (std::vector<int32_t>{1, 2, 3, 0}));
}

TEST_F(layer_manager_test, a_frame_without_an_active_track_throws_and_leaves_matrices_and_scissor_as_they_were) {
  make_panel(1);
  place(0, 0);
  ASSERT_NO_FATAL_FAILURE(draw_frame());
  // One track exists, so index 7 names none. The frame drawn before shows that the same panel
  // draws normally otherwise.
  manager_->active_track = 7;
  zvr_test::begin_widget_frame(width, height);
  // Taken after begin_widget_frame(), which prepares the matrices itself. The comparison then
  // covers just what draw() pushed before it threw.
  const int modelview = matrix_stack_depth(GL_MODELVIEW);
  const int texture = matrix_stack_depth(GL_TEXTURE);
  const zvr_scissorstate before = scissor_current();
  EXPECT_THROW(panel_->draw(), std::runtime_error);
  EXPECT_EQ(matrix_stack_depth(GL_MODELVIEW), modelview);
  EXPECT_EQ(matrix_stack_depth(GL_TEXTURE), texture);
  EXPECT_EQ(matrix_current_mode(), GL_MODELVIEW);
  EXPECT_EQ(scissor_current().enabled, before.enabled);
  EXPECT_FLOAT_EQ(scissor_current().width, before.width);
  EXPECT_THROW(panel_->drop_files({"a.png"}), std::runtime_error);
  // Child 1 is the preview of slot 0, and handling its release needs the active track. Create
  // Patch, child 0, is not the case tested here.
  EXPECT_THROW(panel_->child_changed(1.0f, 0.0f, 0.0f, 1.0f), std::runtime_error);
}

}  // namespace
}  // namespace zvr_stest
