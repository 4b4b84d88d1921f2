// The keystone editor in the running program: it starts with one beamer
// through which the output equals the composed picture; "Build" with two
// beamers and softedges gives the builder's element order and a blended
// seam; a black brush dab shows as a black disc on the output; a mask goes
// to a PNG and comes back the same; undo after Build brings the elements
// back; OSC reaches the editor's receivers and the elements' pivots.
#include <GL/glew.h>

#include <gtest/gtest.h>
#include <unistd.h>

#include <wx/image.h>
#include <wx/window.h>

#include <array>
#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "gl/render_output.h"
#include "app/keystone_editor_setup.h"
#include "app/menu_ids.h"
#include "app/render.h"
#include "clips/clip.h"
#include "core/config.h"
#include "core/process_state.h"
#include "core/singleton.h"
#include "core/undoable.h"
#include "keystone/keystone_editor.h"
#include "keystone/keystone_element.h"
#include "keystone/keystone_element_list.h"
#include "output_pictures.h"
#include "program_test.h"
#include "show/track_manager.h"
#include "test_environment.h"
#include "widgets/undo_group.h"

namespace {

constexpr int k_w = 160;
constexpr int k_h = 90;

// RGBA rows of a 2D texture of the render size, bottom row first.
std::vector<uint8_t> read_texture(uint32_t texture) { return zvr_test::read_texture_rgba(texture, k_w, k_h); }

int channel(const std::vector<uint8_t>& rgba, int x, int y, int c) {
  return rgba[(static_cast<std::size_t>(y) * k_w + x) * 4 + c];
}

class KeystoneEditorProgram : public zvr_test::program_test {
 protected:
  void SetUp() override {
    program_test::SetUp();
    if (!zvr_test::have_display()) GTEST_SKIP() << "no X display";
    start_program_with_osc(k_w, k_h, extra_settings());
    if (HasFatalFailure()) return;
    editor = zvr_keystone_editor();
    ASSERT_NE(editor, nullptr);
  }
  void drop_test_objects() override { clips_.clear(); }
  virtual std::vector<zvr_test::setting> extra_settings() const { return {}; }

  // A picture with a different colour at every pixel column and row, on track 1.
  void show_gradient() {
    wxImage picture(k_w, k_h);
    for (int y = 0; y < k_h; ++y)
      for (int x = 0; x < k_w; ++x)
        picture.SetRGB(x, y, static_cast<unsigned char>(x * 255 / (k_w - 1)), static_cast<unsigned char>(y * 255 / (k_h - 1)), 128);
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
    const std::string file = zvr_test::scratch_directory() + "/keystone-gradient.png";
    ASSERT_TRUE(picture.SaveFile(file, wxBITMAP_TYPE_PNG));
    show_file(file);
  }
  void show_white() { show_file(std::string(zvr_test::write_still("keystone-white", {255, 255, 255}, k_w, k_h).utf8_str())); }
  void show_file(const std::string& file) {
    make_current();
    clips_.push_back(zvr_test::still_clip(wxString::FromUTF8(file.c_str())));
    ASSERT_NE(clips_.back(), nullptr);
    ASSERT_TRUE(zvr_trackmanager::instance->place_clip(zvr_wptr<zvr_clip>(clips_.back().get()), 0, 0));
  }
  // Frames until the mapped output is not black a quarter in from the left.
  bool frames_until_lit() {
    return frames_until([] {
      // The composed picture itself while the pass changes nothing (skipped).
      if (!g_render || !g_render->keystone_texture) return false;
      const std::vector<uint8_t> out = read_texture(g_render->keystone_texture);
      return channel(out, k_w / 4, k_h / 2, 0) + channel(out, k_w / 4, k_h / 2, 1) > 60;
    });
  }
  void press_build(int beamers, bool softedges) {
    editor->beamer_count.value = beamers;
    editor->softedge_toggle.setValue(softedges ? 1.0f : 0.0f);
    make_current();
    editor->child_changed(1.0f, 0.0f, 0.0f, 1.0f);  // the "Build" button's release
  }

  zvr_keystone2* editor = nullptr;
  std::vector<std::unique_ptr<zvr_clip>> clips_;
};

TEST_F(KeystoneEditorProgram, StartsWithOneBeamerAndTheOutputEqualsTheComposedPicture) {
  {
    // A fresh configuration: no multisampling, and the file says so.
    SingletonAccessor<zvr_config> cfg;
    EXPECT_EQ(cfg->get_int("/performance/", "keystone_multisampling_size", -1), 0);
  }
  ASSERT_EQ(editor->elements().size(), 1u);
  const zvr_keystone2element& e = *editor->elements().front();
  EXPECT_EQ(e.type, keystone_warp);
  EXPECT_FLOAT_EQ(e.transX, 0.5f);
  EXPECT_FLOAT_EQ(e.transY, 0.5f);
  EXPECT_EQ(editor->bitmask.width, k_w);
  EXPECT_EQ(editor->bitmask.height, k_h);

  show_gradient();
  ASSERT_TRUE(frames_until_lit());
  const std::vector<uint8_t> composed = read_texture(g_render->output_texture);
  const std::vector<uint8_t> mapped = read_texture(g_render->keystone_texture);
  int worst = 0;
  for (std::size_t i = 0; i < composed.size(); ++i)
    if (i % 4 != 3) worst = std::max(worst, std::abs(int(composed[i]) - int(mapped[i])));
  EXPECT_LE(worst, 3) << "the identity warp and the white mask change the picture";
}

TEST_F(KeystoneEditorProgram, BuildWithTwoBeamersGivesTheLayoutAndABlendedSeam) {
  show_white();
  press_build(2, true);
  const auto& list = editor->elements();
  ASSERT_EQ(list.size(), 4u);
  struct expected {
    int32_t type;
    float x, y;
  };
  const expected order[4] = {{1, 0.25f, 0.5f}, {2, 0.75f, 0.5f}, {5, 0.45f, 0.6f}, {6, 0.55f, 0.6f}};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(list[i]->type, order[i].type) << i;
    EXPECT_NEAR(list[i]->transX, order[i].x, 1e-6) << i;
    EXPECT_NEAR(list[i]->transY, order[i].y, 1e-6) << i;
  }
  EXPECT_FLOAT_EQ(list[0]->base.texture_rect[2], 0.5f);
  EXPECT_FLOAT_EQ(list[1]->base.texture_rect[0], 0.5f);
  for (std::size_t i = 2; i < 4; ++i) {
    EXPECT_NEAR(list[i]->base.position_rect[0], -0.05f, 1e-6);
    EXPECT_NEAR(list[i]->base.position_rect[3], 0.4f, 1e-6);
  }
  EXPECT_TRUE(list[0]->base.bshowconstruction);
  EXPECT_FALSE(list[1]->base.bshowconstruction);

  ASSERT_TRUE(frames_until_lit());
  ASSERT_TRUE(frame());
  const std::vector<uint8_t> out = read_texture(g_render->keystone_texture);
  const int row = k_h / 2;
  std::vector<int> luma;
  for (int x = 0; x < k_w; ++x) luma.push_back(channel(out, x, row, 0) + channel(out, x, row, 1) + channel(out, x, row, 2));
  // Full far from the seam, dimmed at it, and monotonic on each side.
  EXPECT_GT(luma[10], 700);
  EXPECT_GT(luma[k_w - 10], 700);
  const int seam = k_w / 2;
  EXPECT_LT(luma[seam], luma[10] - 100) << "the seam is not blended";
  for (int x = seam - 12; x < seam; ++x) EXPECT_LE(luma[x + 1], luma[x] + 6) << x;
  for (int x = seam; x < seam + 12; ++x) EXPECT_GE(luma[x + 1] + 6, luma[x]) << x;
}

TEST_F(KeystoneEditorProgram, UndoAfterBuildRestoresThePreviousElementsExactly) {
  const std::vector<std::shared_ptr<zvr_keystone2element>> before = editor->elements();
  clear_undo_groups();
  press_build(3, false);
  ASSERT_EQ(editor->elements().size(), 3u);
  undo_last_group();
  EXPECT_EQ(editor->elements(), before);
  redo_last_group();
  EXPECT_EQ(editor->elements().size(), 3u);

  // "Reset Keystone" in the Keystone menu: one beamer again, also undoable.
  wxWindow* frame = zvr_main_window();
  ASSERT_NE(frame, nullptr);
  wxCommandEvent reset(wxEVT_MENU, zvr_menu_id::reset_keystone);
  make_current();
  frame->ProcessWindowEvent(reset);
  EXPECT_EQ(editor->beamer_count.value, 1);
  ASSERT_EQ(editor->elements().size(), 1u);
  EXPECT_FLOAT_EQ(editor->elements().front()->transX, 0.5f);
  undo_last_group();
  EXPECT_EQ(editor->elements().size(), 3u);
}

// Resident pages of this process, in kilobytes.
long resident_kb() {
  std::ifstream statm("/proc/self/statm");
  long size = 0, resident = 0;
  statm >> size >> resident;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

TEST_F(KeystoneEditorProgram, TwentyBuildsInARowLeaveResidentMemoryFlat) {
  show_white();
  // The undo history fills first: 25 steps, each naming the elements of its build.
  for (int i = 0; i < 30; ++i) {
    press_build(2 + i % 3, true);
    ASSERT_TRUE(frame());
  }
  const long before = resident_kb();
  for (int i = 0; i < 20; ++i) {
    press_build(2 + i % 3, true);
    ASSERT_TRUE(frame());
  }
  const long after = resident_kb();
  EXPECT_LT(after, before + before / 20) << before << " kB before, " << after << " kB after";
}

TEST_F(KeystoneEditorProgram, ABlackBrushDabShowsAsABlackDiscOnTheOutput) {
  show_white();
  ASSERT_TRUE(frames_until_lit());
  zvr_bitmask& mask = editor->bitmask;
  mask.tool = 0;
  mask.paint_value = 0;
  mask.pen_weight = 100;
  mask.pen_size = 41;
  mask.mask_x = 0.5;
  mask.mask_y = 0.5;
  make_current();
  mask.paint_dab();
  // From the integer part of 160 x 0.5 - 41 x 0.5: the centre pixel is (79, 44).
  EXPECT_EQ(mask.last_upload, (std::array<int32_t, 4>{{59, 24, 41, 41}}));
  ASSERT_TRUE(frame());
  ASSERT_TRUE(frame());
  const std::vector<uint8_t> out = read_texture(g_render->keystone_texture);
  // Black at the centre, white outside the pen's radius, dimmer towards the centre.
  EXPECT_LE(channel(out, 79, 44, 0), 8);
  EXPECT_GE(channel(out, 79 + 25, 44, 0), 245);
  EXPECT_GE(channel(out, 79, 44 + 25, 1), 245);
  EXPECT_LT(channel(out, 79 + 10, 44, 0), channel(out, 79 + 18, 44, 0));
  EXPECT_NEAR(channel(out, 79 + 8, 44, 0), channel(out, 79, 44 + 8, 0), 12) << "not round";
}

TEST_F(KeystoneEditorProgram, AMaskExportedToPngAndImportedBackIsTheSame) {
  zvr_bitmask& mask = editor->bitmask;
  // Noise, which packs badly.
  uint32_t seed = 12345;
  for (std::size_t i = 0; i < mask.pixels.size(); i += 4) {
    seed = seed * 1103515245u + 12345u;
    const auto v = static_cast<unsigned char>(seed >> 24);
    mask.pixels[i] = mask.pixels[i + 1] = mask.pixels[i + 2] = v;
  }
  const std::vector<unsigned char> painted = mask.pixels;
  const std::string file = zvr_test::scratch_directory() + "/keystone-mask.png";
  make_current();
  ASSERT_TRUE(mask.save_file(wxString::FromUTF8(file.c_str())));
  mask.reset();
  ASSERT_NE(mask.pixels, painted);
  ASSERT_TRUE(mask.load_file(wxString::FromUTF8(file.c_str())));
  EXPECT_EQ(mask.pixels, painted);
  // The noisy mask is kept by its undo step too.
  mask.reset();
  mask.undo();
  EXPECT_EQ(mask.pixels, painted);
  // A name the picture library does not know, and a file that is no picture.
  EXPECT_FALSE(mask.save_file(wxString::FromUTF8((zvr_test::scratch_directory() + "/mask.nothing").c_str())));
  { std::ofstream(zvr_test::scratch_directory() + "/broken.png") << "not a picture"; }
  EXPECT_FALSE(mask.load_file(wxString::FromUTF8((zvr_test::scratch_directory() + "/broken.png").c_str())));
}

TEST_F(KeystoneEditorProgram, OscReachesTheEditorsReceiversAndTheElementsPivots) {
  press_build(2, true);
  ASSERT_TRUE(frame());
  // The second softedge: "softedge" number 2, counted from 1.
  ASSERT_TRUE(send_osc("/zvr/keystone/select_softedges_indexed f 2"));
  ASSERT_TRUE(frames_until([this] { return !editor->selected_elements.empty(); }));
  EXPECT_EQ(editor->selected_elements.front().get(), editor->elements()[3].get());

  // The first element's top right corner, through its IO child.
  zvr_keystone2pivot& corner = *editor->elements()[0]->base.pivots[3];
  const double x_before = corner.get_absolute_x();
  ASSERT_TRUE(send_osc("/zvr/keystone/element/1/pivot/col/2/row/2/xposition f 0.9"));
  ASSERT_TRUE(frames_until([&] { return std::abs(corner.get_absolute_x() - x_before) > 0.05; }));
}

TEST_F(KeystoneEditorProgram, AnOscCornerMoveShowsOnTheOutputInTheNextFrame) {
  show_white();
  ASSERT_TRUE(frames_until_lit());
  const auto corner_dark = [] {
    const std::vector<uint8_t> out = read_texture(g_render->keystone_texture);
    return channel(out, k_w / 10, 2, 0) < 40;
  };
  ASSERT_FALSE(corner_dark());
  // The bottom left corner of the one element, from (0, 0) to (0.25, 0):
  // the output's bottom left goes black beside the moved edge.
  zvr_keystone2pivot& corner = *editor->elements()[0]->base.pivots[0];
  ASSERT_TRUE(send_osc("/zvr/keystone/element/1/pivot/col/1/row/1/xposition f 0.25"));
  ASSERT_TRUE(frames_until([&] { return std::abs(corner.get_absolute_x() - 0.25) < 1e-6; }));
  ASSERT_TRUE(frame());
  make_current();
  EXPECT_TRUE(corner_dark()) << "the output did not follow the moved corner";
}

class KeystoneEditorMultisampled : public KeystoneEditorProgram {
 protected:
  std::vector<zvr_test::setting> extra_settings() const override {
    return {{"/performance/", "keystone_multisampling_size", "64"}};
  }
};

TEST_F(KeystoneEditorMultisampled, MoreSamplesThanTheMachineGivesAreStoredBackAsItsMost) {
  make_current();
  GLint most = 0;
  glGetIntegerv(GL_MAX_SAMPLES, &most);
  ASSERT_LT(most, 64);
  SingletonAccessor<zvr_config> cfg;
  EXPECT_EQ(cfg->get_int("/performance/", "keystone_multisampling_size", -1), most);
  EXPECT_EQ(g_render->keystone.multisample_count, most);
}

class KeystoneEditorFourSamples : public KeystoneEditorProgram {
 protected:
  std::vector<zvr_test::setting> extra_settings() const override {
    return {{"/performance/", "keystone_multisampling_size", "4"}};
  }
};

// The beamer's corner moved inwards gives the white output a slanted edge:
// with multisampling on, pixels along it show coverage between black and white.
TEST_F(KeystoneEditorFourSamples, AWarpedElementsSlantedEdgeShowsCoverageLevels) {
  ASSERT_EQ(g_render->keystone.multisample_count, 4);
  show_white();
  ASSERT_TRUE(frames_until_lit());
  // The corner's picture coordinate moves with it: the edge cuts through the
  // picture's white, not along the picture's own filtered border.
  zvr_keystone2pivot& corner = *editor->elements()[0]->base.pivots[0];
  corner.u_coord = 0.3;
  ASSERT_TRUE(send_osc("/zvr/keystone/element/1/pivot/col/1/row/1/xposition f 0.3"));
  ASSERT_TRUE(frames_until([&] { return std::abs(corner.get_absolute_x() - 0.3) < 1e-6; }));
  ASSERT_TRUE(frame());
  ASSERT_TRUE(frame());
  make_current();
  const std::vector<uint8_t> out = read_texture(g_render->keystone_texture);
  // Four samples: an edge pixel is white by a quarter, a half or three quarters.
  int partial = 0, dark = 0, off_level = 0;
  for (int y = 0; y < k_h; ++y)
    for (int x = 0; x < k_w / 3; ++x) {
      const int v = channel(out, x, y, 0);
      if (v < 20) ++dark;
      if (v <= 20 || v >= 235) continue;
      ++partial;
      const int level = (v * 4 + 127) / 255;
      if (std::abs(v - level * 255 / 4) > 12) ++off_level;
    }
  ASSERT_GT(dark, 50) << "the moved corner left no black beside the edge";
  EXPECT_GT(partial, k_h / 3) << "the slanted edge is a staircase of whole pixels";
  EXPECT_EQ(off_level, 0) << "edge pixels at no coverage level";
  // Row by row the white adds up to the length the edge leaves covered: an
  // edge pixel as bright as its coverage, not dimmed by it a second time.
  double offset = 0.0;
  for (int y = 0; y < k_h; ++y) {
    double white = 0.0;
    for (int x = 0; x < k_w / 3; ++x) white += channel(out, x, y, 0) / 255.0;
    const double edge = 0.3 * k_w * (1.0 - (y + 0.5) / k_h);
    offset += white - (k_w / 3 - edge);
  }
  EXPECT_NEAR(offset / k_h, 0.0, 0.1) << "the edge is darker than the area it covers";
}

}  // namespace
