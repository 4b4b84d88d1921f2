// The layer panel's whole picture, read back and held against pictures kept
// in golden/: occupied, empty, chained and active slots, the active layer's
// view and control panel, a scrolled column and a panel without an active
// layer's clip. The drawing may change how it reaches GL, never what it draws.
// ZVR_WRITE_GOLDENS=1 writes the pictures anew instead of comparing.
#include <GL/glew.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "layer_fixture.h"
#include "core/freeimage_bitmap.h"
#include "platform/resources_dir.h"
#include "show/layer_manager.h"
#include "show/track.h"
#include "show/track_manager.h"
#include "program_font.h"
#include "test_environment.h"
#include "widget_frame.h"
#include "widgets/pick_list.h"
#include "widgets/widget_registry.h"
#include "widgets/text_renderer.h"

#include <wx/frame.h>

#include <FreeImage.h>

namespace zvr_stest {
namespace {

namespace fs = std::filesystem;

// __FILE__ is relative to the build folder, the parent of the binaries' folder.
fs::path golden_path(const std::string& name) {
  const fs::path here(__FILE__);
  const fs::path dir = here.is_absolute()
                           ? here.parent_path()
                           : fs::path(zvr_platform::executable_directory()) / ".." / here.parent_path();
  return dir / "golden" / name;
}

// RGBA rows bottom-up, as GL reads them; FreeImage keeps its rows bottom-up too.
bool save_png(const fs::path& path, const std::vector<uint8_t>& rgba, int w, int h) {
  const t_freeimage_bitmap bitmap(FreeImage_Allocate(w, h, 32));
  if (!bitmap) return false;
  for (int y = 0; y < h; ++y) {
    BYTE* line = FreeImage_GetScanLine(bitmap.get(), y);
    for (int x = 0; x < w; ++x) {
      const uint8_t* p = &rgba[(static_cast<std::size_t>(y) * w + x) * 4];
      line[x * 4 + FI_RGBA_RED] = p[0];
      line[x * 4 + FI_RGBA_GREEN] = p[1];
      line[x * 4 + FI_RGBA_BLUE] = p[2];
      line[x * 4 + FI_RGBA_ALPHA] = p[3];
    }
  }
  return FreeImage_Save(FIF_PNG, bitmap.get(), path.string().c_str(), PNG_DEFAULT) != 0;
}

bool load_png(const fs::path& path, std::vector<uint8_t>& rgba, int w, int h) {
  const t_freeimage_bitmap bitmap(FreeImage_Load(FIF_PNG, path.string().c_str(), 0));
  if (!bitmap || FreeImage_GetBPP(bitmap.get()) != 32 || static_cast<int>(FreeImage_GetWidth(bitmap.get())) != w ||
      static_cast<int>(FreeImage_GetHeight(bitmap.get())) != h)
    return false;
  rgba.assign(static_cast<std::size_t>(w) * h * 4, 0);
  for (int y = 0; y < h; ++y) {
    const BYTE* line = FreeImage_GetScanLine(bitmap.get(), y);
    for (int x = 0; x < w; ++x) {
      uint8_t* p = &rgba[(static_cast<std::size_t>(y) * w + x) * 4];
      p[0] = line[x * 4 + FI_RGBA_RED];
      p[1] = line[x * 4 + FI_RGBA_GREEN];
      p[2] = line[x * 4 + FI_RGBA_BLUE];
      p[3] = line[x * 4 + FI_RGBA_ALPHA];
    }
  }
  return true;
}

// Colour and depth, bound while it lives.
class panel_target {
 public:
  panel_target(int w, int h) : w_(w), h_(h) {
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
    complete_ = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  }
  ~panel_target() {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &fbo_);
    glDeleteRenderbuffers(1, &depth_);
    glDeleteTextures(1, &colour_);
  }
  panel_target(const panel_target&) = delete;
  panel_target& operator=(const panel_target&) = delete;
  bool complete() const { return complete_; }
  std::vector<uint8_t> read() const {
    std::vector<uint8_t> rgba(static_cast<std::size_t>(w_) * h_ * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w_, h_, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    return rgba;
  }

 private:
  int w_, h_;
  GLuint fbo_ = 0, colour_ = 0, depth_ = 0;
  bool complete_ = false;
};

class layer_manager_draw_test : public layer_fixture {
 protected:
  static constexpr int width = 640, height = 400;

  void SetUp() override {
    layer_fixture::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    cfg().set_int("/windows/out/", "rendersizeX", 64);
    cfg().set_int("/windows/out/", "rendersizeY", 48);
    layermanager_links() = t_layermanager_links();
    // The labels and values are part of the picture.
    font_ = std::make_unique<zvr_glfont>(zvr_test::resources_directory() + "skin/font/monda/Monda-Bold.ttf");
    font_->set_measure_window(win_->frame());
    g_glfont = font_.get();
  }
  void TearDown() override {
    if (win_) win_->make_current();
    layermanager_links() = t_layermanager_links();
    target_.reset();
    panel_.reset();
    manager_.reset();
    g_glfont = nullptr;
    font_.reset();
    // Nothing of these frames may be picked in the next test.
    pick_list_begin_frame(0);
    // The settings outlive the test; the next one expects the default.
    cfg().set_int("/windows/misc/", "layer_visible_count", 8);
    layer_fixture::TearDown();
  }

  void make_panel(int tracks, int slots, int visible) {
    cfg().set_int("/windows/misc/", "layer_count", slots);
    cfg().set_int("/windows/misc/", "layer_visible_count", visible);
    reset_layer_count_cache_for_tests();
    cfg().set_int("/windows/misc/", "track_count", tracks);
    manager_ = std::make_unique<zvr_trackmanager>();
    panel_ = std::make_unique<zvr_layermanager>();
    g_layermanager = panel_.get();
    panel_->set_box(0.0f, 0.0f, 17.0f, 17.0f * height / width);
  }
  // A clip showing a 2 x 2 picture of four colours, magnified without filtering.
  zvr_layer* place(int t, int slot, uint8_t tint) {
    zvr_clip& c = make_clip(true, true);
    const uint8_t texels[16] = {tint, 0, 0, 255, 0, tint, 0, 255, 0, 0, tint, 255, tint, tint, 0, 255};
    glBindTexture(GL_TEXTURE_2D, c.output_texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glBindTexture(GL_TEXTURE_2D, 0);
    return manager_->tracks.at(static_cast<std::size_t>(t))->load_clip_into_layer(slot, zvr_wptr<zvr_clip>(&c)).get();
  }
  std::vector<uint8_t> draw_frame() {
    if (!target_) target_ = std::make_unique<panel_target>(width, height);
    EXPECT_TRUE(target_->complete());
    zvr_test::begin_widget_frame(width, height);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    panel_->draw();
    return target_->read();
  }
  // The frame held against its golden picture. The first frame lays the
  // widgets out from the last one's screen boxes, so the second is compared,
  // and a third must match it (nothing kept from one frame may change the next).
  void expect_golden(const std::string& name) {
    draw_frame();
    const std::vector<uint8_t> first = draw_frame();
    const std::vector<uint8_t> second = draw_frame();
    EXPECT_TRUE(first == second) << name << ": the next frame differs";
    expect_picture("layer_manager_" + name, first);
  }
  // What the mouse would reach first at the centre of a box in window pixels.
  static const zvr_widget* top_widget_at(const t_rect4f& r) {
    const auto hits = zvr_widget::pick_at(static_cast<int>((r.x1 + r.x2) / 2), static_cast<int>((r.y1 + r.y2) / 2));
    return hits.empty() ? nullptr : g_widgetregistry->get_widget(hits.front()).get();
  }
  static const zvr_widget* top_widget_at(const zvr_widget& w) { return top_widget_at(w.screen_rect); }
  // A read-back held against golden/<name>.png (or written as it), its
  // text in the program font; with another font in its place, against that
  // font's own (golden/<name>.<font>.png).
  static void expect_picture(const std::string& name, const std::vector<uint8_t>& first) {
    const fs::path path = golden_path(name + zvr_test::golden_font_suffix() + ".png");
    const char* write = std::getenv("ZVR_WRITE_GOLDENS");
    if (write && std::string(write) == "1") {
      ASSERT_TRUE(save_png(path, first, width, height)) << path;
      return;
    }
    std::vector<uint8_t> golden;
    ASSERT_TRUE(load_png(path, golden, width, height)) << "golden picture " << path;
    std::size_t differing = 0;
    int first_x = -1, first_y = -1;
    for (std::size_t i = 0; i < golden.size(); i += 4) {
      bool same = true;
      for (int k = 0; k < 4; ++k) same = same && first[i + k] == golden[i + k];
      if (same) continue;
      if (differing++ == 0) {
        first_x = static_cast<int>((i / 4) % width);
        first_y = static_cast<int>((i / 4) / width);
      }
    }
    EXPECT_EQ(differing, 0u) << name << ": first at (" << first_x << ", " << first_y << ")";
  }

  std::unique_ptr<zvr_trackmanager> manager_;
  std::unique_ptr<zvr_layermanager> panel_;
  std::unique_ptr<panel_target> target_;
  std::unique_ptr<zvr_glfont> font_;
};

TEST_F(layer_manager_draw_test, eight_slots_with_occupied_empty_chained_and_active_previews) {
  make_panel(2, 8, 8);
  place(0, 0, 255);
  zvr_layer* active = place(0, 2, 200);
  zvr_layer* chained = place(0, 5, 150);
  place(1, 1, 100);
  ASSERT_TRUE(active && chained);
  chained->chain_button.setValue(1.0f);
  manager_->set_active_layer_index(2);
  expect_golden("eight_slots");
  // The Chain button over its picture, the preview under the rest of it.
  EXPECT_EQ(top_widget_at(chained->chain_button), &chained->chain_button);
  const t_rect4f& p = panel_->preview_buttons.at(5)->screen_rect;
  EXPECT_EQ(top_widget_at({p.x1, p.y1, p.x1 + 4.0f, p.y1 + 4.0f}),
            static_cast<const zvr_widget*>(panel_->preview_buttons.at(5).get()));

  // An empty active slot: the outline in place of the view and panel.
  manager_->set_active_layer_index(3);
  expect_golden("empty_active_slot");
}

TEST_F(layer_manager_draw_test, a_scrolled_column_of_sixteen_slots_with_the_position_controls) {
  make_panel(1, 16, 6);
  if (get_layer_count() != 16) GTEST_SKIP() << "this GL has fewer varyings";
  for (int s : {0, 3, 7, 12}) ASSERT_TRUE(place(0, s, static_cast<uint8_t>(90 + 10 * s)));
  zvr_layer* active = manager_->tracks.at(0)->layers.at(7).get();
  ASSERT_TRUE(active);
  active->aspect_mode.selected = 3;  // the four position controls shown
  panel_->scrollbar.setValue(0.5f);
  manager_->set_active_layer_index(7);
  expect_golden("sixteen_scrolled");
}

// More pictures than a batch has units: the column binds them in two goes.
TEST_F(layer_manager_draw_test, ten_occupied_slots_of_sixteen_all_shown) {
  make_panel(1, 16, 16);
  if (get_layer_count() != 16) GTEST_SKIP() << "this GL has fewer varyings";
  for (int s : {0, 1, 2, 4, 5, 7, 9, 10, 13, 15}) ASSERT_TRUE(place(0, s, static_cast<uint8_t>(60 + 12 * s)));
  manager_->set_active_layer_index(13);
  expect_golden("ten_pictures");
}

// The track row beside the panel: frames, the active track's colour, the
// composites fitted to the render size's aspect and the controls over them.
class track_manager_draw_test : public layer_manager_draw_test {
 protected:
  // A 2 x 2 picture of four colours as a track's composite.
  uint32_t composite(uint8_t tint) {
    uint32_t t = 0;
    glGenTextures(1, &t);
    textures_.push_back(t);
    const uint8_t texels[16] = {0, tint, tint, 255, tint, 0, tint, 255, tint, tint, 0, 255, 40, 40, tint, 255};
    glBindTexture(GL_TEXTURE_2D, t);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glBindTexture(GL_TEXTURE_2D, 0);
    return t;
  }
  std::vector<uint8_t> draw_tracks() {
    if (!target_) target_ = std::make_unique<panel_target>(width, height);
    EXPECT_TRUE(target_->complete());
    zvr_test::begin_widget_frame(width, height);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    manager_->draw();
    return target_->read();
  }
};

TEST_F(track_manager_draw_test, three_tracks_with_their_composites_and_controls) {
  cfg().set_int("/windows/misc/", "track_count", 3);
  manager_ = std::make_unique<zvr_trackmanager>();
  ASSERT_EQ(manager_->tracks.size(), 3u);
  manager_->set_box(0.0f, 0.0f, 17.0f, 17.0f * height / width);
  for (int t = 0; t < 3; ++t) manager_->tracks[static_cast<std::size_t>(t)]->composite_texture = composite(static_cast<uint8_t>(120 + 60 * t));
  manager_->set_active_track(1);
  draw_tracks();
  const std::vector<uint8_t> first = draw_tracks();
  EXPECT_TRUE(first == draw_tracks()) << "the next frame differs";
  expect_picture("track_manager_three_tracks", first);

  // The controls lie nearer than their track's frame: the mouse reaches them
  // (or a part of theirs), not the track.
  for (std::size_t t = 0; t < 3; ++t) {
    const zvr_track& track = *manager_->tracks[t];
    for (const zvr_widget* control : {static_cast<const zvr_widget*>(&track.fader),
                                      static_cast<const zvr_widget*>(&track.crossfade_button),
                                      static_cast<const zvr_widget*>(&track.wipe_chooser)}) {
      const zvr_widget* top = top_widget_at(*control);
      EXPECT_TRUE(top && top != static_cast<const zvr_widget*>(&track) && top != manager_.get()) << "track " << t;
    }
  }
}

}  // namespace
}  // namespace zvr_stest
