// The two shared-memory bridges in the running program agree on the row
// order: a writer's first row shows at the top of the output, through the
// plug-in's video-matrix bridge as through a ".zvrbridge" segment.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "../bridge_plugin/bridge_folder_scope.h"
#include "../media/bridge_writer.h"
#include "app/render.h"
#include "clips/clip.h"
#include "fake_jit_host.h"
#include "media/cached_media.h"
#include "media/globalmediacache.h"
#include "output_pictures.h"
#include "program_test.h"
#include "show/track_manager.h"
#include "test_environment.h"

namespace {

using t_rgb = std::array<int, 3>;
constexpr int k_out_w = 320, k_out_h = 180;
constexpr long k_w = 64, k_h = 32;  // both writers' frames
// Each writer's first half of the rows in one colour, the rest in another;
// the two writers' colours differ, so that a picture left from the one
// never passes for the other's.
struct t_halves {
  t_rgb first, rest;
};
const t_halves k_matrix_colours = {{230, 120, 20}, {20, 160, 150}};
const t_halves k_video_colours = {{200, 40, 160}, {60, 200, 40}};

const t_rgb& colour_of_row(const t_halves& halves, long y) { return y < k_h / 2 ? halves.first : halves.rest; }

class BridgeRowsProgram : public zvr_test::program_test {
 protected:
  void SetUp() override {
    program_test::SetUp();
    if (!zvr_test::have_display()) GTEST_SKIP() << "no X display";
    folder_ = std::make_unique<zvr_bptest::t_bridge_folder_scope>();
    std::string why;
    ASSERT_TRUE(fake_jit::load_plugin(ZVR_JIT_PLUGIN, why)) << why;
    box_ = fake_jit::new_max_object({fake_jit::symbol_atom("@index"), fake_jit::long_atom(0)});
    ASSERT_NE(box_, nullptr);
  }
  void TearDown() override {
    program_test::TearDown();
    fake_jit::free_max_object(box_);
    folder_.reset();
  }
  void drop_test_objects() override { clip_.reset(); }

  // Output pixel, y counted from the top.
  t_rgb output_at(int x, int y_from_top) {
    make_current();
    const std::vector<uint8_t> rgba = zvr_test::read_texture_rgba(g_render->output_texture, k_out_w, k_out_h);
    const std::size_t at = (static_cast<std::size_t>(k_out_h - 1 - y_from_top) * k_out_w + x) * 4;
    return {rgba[at], rgba[at + 1], rgba[at + 2]};
  }
  // The picture stands pixel for pixel in the middle of the output: a
  // quarter of its height above and below the middle.
  static constexpr int k_upper = k_out_h / 2 - static_cast<int>(k_h) / 4;
  static constexpr int k_lower = k_out_h / 2 + static_cast<int>(k_h) / 4;
  // The clip shows the medium; true once the output shows the writer's
  // first rows above its last ones.
  bool shown_upright(zvr_cached_media* medium, const t_halves& halves) {
    clip_->set_media(medium, true);
    return frames_until([&] {
      return near_rgb(output_at(k_out_w / 2, k_upper), halves.first) &&
             near_rgb(output_at(k_out_w / 2, k_lower), halves.rest);
    });
  }

  std::unique_ptr<zvr_bptest::t_bridge_folder_scope> folder_;
  void* box_ = nullptr;
  std::unique_ptr<zvr_clip> clip_;
};

}  // namespace

TEST_F(BridgeRowsProgram, BothBridgesShowTheWritersFirstRowAtTheTop) {
  // The plug-in's matrix: A, R, G, B cells, its first row first.
  std::vector<uint8_t> cells(static_cast<std::size_t>(k_w * k_h * 4));
  for (long y = 0; y < k_h; ++y)
    for (long x = 0; x < k_w; ++x) {
      uint8_t* cell = cells.data() + (y * k_w + x) * 4;
      const t_rgb& c = colour_of_row(k_matrix_colours, y);
      cell[0] = 255;
      for (int k = 0; k < 3; ++k) cell[k + 1] = static_cast<uint8_t>(c[static_cast<std::size_t>(k)]);
    }
  fake_jit::t_matrix m = fake_jit::make_matrix("char", 4, {k_w, k_h}, {4, k_w * 4}, cells.data());
  fake_jit::t_input_list inputs = fake_jit::make_inputs(&m);
  ASSERT_EQ(fake_jit::matrix_calc(fake_jit::jitter_object(box_), &inputs), 0);
  start_program(k_out_w, k_out_h, {{"/media/jitter_bridges/", "open", "1"}});

  // The ".zvrbridge" segment: B, G, R, A pixels, its first row first.
  const std::string type = zvr_btest::unique_name("zvr");
  const std::string name = type + "0";
  constexpr std::size_t k_header = 120;
  zvr_btest::t_segment_writer writer(name, k_header + k_w * k_h * 4);
  ASSERT_TRUE(writer.ok());
  std::memcpy(writer.bytes() + 32, name.c_str(), name.size() + 1);
  std::memcpy(writer.bytes() + 64, "ThisIsAZVRVideoIPC", 19);
  const int32_t fields[] = {4, k_w, k_h, static_cast<int32_t>(k_header + k_w * k_h * 4), 120};
  for (int i = 0; i < 5; ++i) writer.put_int32(100 + 4 * static_cast<std::size_t>(i), fields[i]);
  std::vector<uint8_t> pixels(static_cast<std::size_t>(k_w * k_h * 4));
  for (long y = 0; y < k_h; ++y)
    for (long x = 0; x < k_w; ++x) {
      uint8_t* p = pixels.data() + (y * k_w + x) * 4;
      const t_rgb& c = colour_of_row(k_video_colours, y);
      p[0] = static_cast<uint8_t>(c[2]);
      p[1] = static_cast<uint8_t>(c[1]);
      p[2] = static_cast<uint8_t>(c[0]);
      p[3] = 255;
    }
  ASSERT_TRUE(writer.write(k_header, pixels.data(), pixels.size()));
  const std::string description = zvr_test::scratch_directory() + "/" + type + ".zvrbridge";
  std::ofstream(description) << "<ZorvanderBridge><Bridge type=\"" << type
                             << "\" name=\"rows\" channels=\"4\" index=\"0\" sizeX=\"" << k_w << "\" sizeY=\"" << k_h
                             << "\"/></ZorvanderBridge>";

  make_current();
  const auto& map = zvr_globalmediacache::media_map();
  const auto matrix = map.find("Jitter 1");
  ASSERT_TRUE(matrix != map.end() && matrix->second != nullptr) << "the program opened the plug-in's slot 0";
  zvr_cached_media* video = g_globalmediacache->get_media(wxString::FromUTF8(description));
  ASSERT_NE(video, nullptr);
  clip_ = std::make_unique<zvr_clip>();
  ASSERT_TRUE(zvr_trackmanager::instance->place_clip(zvr_wptr<zvr_clip>(clip_.get()), 0, 0));

  struct {
    const char* bridge;
    zvr_cached_media* medium;
    t_halves colours;
  } bridges[] = {{"video-matrix bridge", matrix->second, k_matrix_colours}, {".zvrbridge", video, k_video_colours}};
  for (const auto& b : bridges) {
    EXPECT_TRUE(shown_upright(b.medium, b.colours))
        << b.bridge << ": red above " << output_at(k_out_w / 2, k_upper)[0] << ", below "
        << output_at(k_out_w / 2, k_lower)[0];
  }
}
