// The bridge plug-in and the running program end to end: a stand-in host
// loads jit.zorvander, an object "@index 2" takes padded 640 x 480 char/4
// matrices, and the program's bridge medium "Jitter 3" shows each frame on
// the output in turn, upright as a ".zvrbridge" segment's frame shows.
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
constexpr long k_w = 640, k_h = 480, k_stride = k_w * 4 + 32;

// The matrix as the host's A, R, G, B planes: its first half of the rows
// in one colour, the rest in another; rows padded, the padding a colour of
// its own that must never show.
std::vector<uint8_t> halves(const t_rgb& first, const t_rgb& rest) {
  std::vector<uint8_t> bytes(static_cast<std::size_t>(k_stride * k_h), 0);
  for (long y = 0; y < k_h; ++y) {
    const t_rgb& rgb = y < k_h / 2 ? first : rest;
    for (long x = 0; x < k_w; ++x) {
      uint8_t* cell = bytes.data() + y * k_stride + x * 4;
      cell[0] = 255;
      cell[1] = static_cast<uint8_t>(rgb[0]);
      cell[2] = static_cast<uint8_t>(rgb[1]);
      cell[3] = static_cast<uint8_t>(rgb[2]);
    }
    for (long x = k_w * 4; x < k_stride; ++x) bytes[static_cast<std::size_t>(y * k_stride + x)] = 0x7f;
  }
  return bytes;
}
std::vector<uint8_t> solid(const t_rgb& rgb) { return halves(rgb, rgb); }

class JitterBridgeProgram : public zvr_test::program_test {
 protected:
  void SetUp() override {
    program_test::SetUp();
    if (!zvr_test::have_display()) GTEST_SKIP() << "no X display";
    folder_ = std::make_unique<zvr_bptest::t_bridge_folder_scope>();
    std::string why;
    ASSERT_TRUE(fake_jit::load_plugin(ZVR_JIT_PLUGIN, why)) << why;
    box_ = fake_jit::new_max_object({fake_jit::symbol_atom("@index"), fake_jit::long_atom(2)});
    ASSERT_NE(box_, nullptr);
  }
  void TearDown() override {
    program_test::TearDown();
    fake_jit::free_max_object(box_);
    folder_.reset();
  }
  void drop_test_objects() override { clip_.reset(); }
  long send(std::vector<uint8_t>& bytes) {
    fake_jit::t_matrix m = fake_jit::make_matrix("char", 4, {k_w, k_h}, {4, k_stride}, bytes.data());
    fake_jit::t_input_list inputs = fake_jit::make_inputs(&m);
    return fake_jit::matrix_calc(fake_jit::jitter_object(box_), &inputs);
  }

  std::unique_ptr<zvr_bptest::t_bridge_folder_scope> folder_;
  void* box_ = nullptr;
  std::unique_ptr<zvr_clip> clip_;
};

}  // namespace

TEST_F(JitterBridgeProgram, FramesSentThroughThePlugInShowOnTheOutput) {
  const t_rgb orange = {230, 120, 20};
  const t_rgb teal = {20, 160, 150};
  std::vector<uint8_t> first = solid(orange);
  ASSERT_EQ(send(first), 0);
  // The program opens bridges at start, three of them here.
  start_program(320, 180, {{"/media/jitter_bridges/", "open", "3"}});

  make_current();
  const auto& map = zvr_globalmediacache::media_map();
  const auto found = map.find("Jitter 3");
  ASSERT_TRUE(found != map.end() && found->second != nullptr) << "the program opened the plug-in's slot 2";
  EXPECT_TRUE(map.find("Jitter 1") == map.end() || map.find("Jitter 1")->second == nullptr) << "slot 0 carries no frame";
  zvr_cached_media* medium = found->second;
  EXPECT_EQ(medium->width, 640u);
  EXPECT_EQ(medium->height, 480u);
  clip_ = std::make_unique<zvr_clip>();
  clip_->set_media(medium, true);
  ASSERT_TRUE(zvr_trackmanager::instance->place_clip(zvr_wptr<zvr_clip>(clip_.get()), 0, 0));

  ASSERT_TRUE(frames_until([&] { return near_rgb(output_centre(), orange); }))
      << output_centre()[0] << " " << output_centre()[1] << " " << output_centre()[2];
  std::vector<uint8_t> second = solid(teal);
  ASSERT_EQ(send(second), 0);
  ASSERT_TRUE(frames_until([&] { return near_rgb(output_centre(), teal); }))
      << output_centre()[0] << " " << output_centre()[1] << " " << output_centre()[2];
}

// Both bridges take a writer's rows top first: its first row shows at the
// top of the output through the plug-in's slot as through a ".zvrbridge"
// segment. The two writers' colours differ, so that a picture left from the
// one never passes for the other's.
TEST_F(JitterBridgeProgram, BothBridgesShowTheWritersFirstRowAtTheTop) {
  const t_rgb matrix_first = {230, 120, 20}, matrix_rest = {20, 160, 150};
  std::vector<uint8_t> matrix = halves(matrix_first, matrix_rest);
  ASSERT_EQ(send(matrix), 0);
  constexpr int k_out_w = 320, k_out_h = 180;
  start_program(k_out_w, k_out_h, {{"/media/jitter_bridges/", "open", "3"}});

  // The segment: B, G, R, A pixels, rows tightly packed, its first row first.
  const t_rgb video_first = {200, 40, 160}, video_rest = {60, 200, 40};
  const std::string type = zvr_btest::unique_name("zvr");
  const std::string name = type + "0";
  constexpr std::size_t k_header = 120, k_frame = k_w * k_h * 4;
  zvr_btest::t_segment_writer writer(name, k_header + k_frame);
  ASSERT_TRUE(writer.ok());
  std::memcpy(writer.bytes() + 32, name.c_str(), name.size() + 1);
  std::memcpy(writer.bytes() + 64, "ThisIsAZVRVideoIPC", 19);
  const int32_t fields[] = {4, k_w, k_h, static_cast<int32_t>(k_header + k_frame), 120};
  for (int i = 0; i < 5; ++i) writer.put_int32(100 + 4 * static_cast<std::size_t>(i), fields[i]);
  std::vector<uint8_t> pixels(k_frame);
  for (std::size_t p = 0; p < k_frame / 4; ++p) {
    const t_rgb& c = static_cast<long>(p) / k_w < k_h / 2 ? video_first : video_rest;
    pixels[p * 4] = static_cast<uint8_t>(c[2]);
    pixels[p * 4 + 1] = static_cast<uint8_t>(c[1]);
    pixels[p * 4 + 2] = static_cast<uint8_t>(c[0]);
    pixels[p * 4 + 3] = 255;
  }
  ASSERT_TRUE(writer.write(k_header, pixels.data(), pixels.size()));
  const std::string description = zvr_test::scratch_directory() + "/" + type + ".zvrbridge";
  std::ofstream(description) << "<ZorvanderBridge><Bridge type=\"" << type
                             << "\" name=\"rows\" channels=\"4\" index=\"0\" sizeX=\"" << k_w << "\" sizeY=\"" << k_h
                             << "\"/></ZorvanderBridge>";

  make_current();
  const auto& map = zvr_globalmediacache::media_map();
  const auto slot = map.find("Jitter 3");
  ASSERT_TRUE(slot != map.end() && slot->second != nullptr);
  zvr_cached_media* video = g_globalmediacache->get_media(wxString::FromUTF8(description));
  ASSERT_NE(video, nullptr);
  clip_ = std::make_unique<zvr_clip>();
  ASSERT_TRUE(zvr_trackmanager::instance->place_clip(zvr_wptr<zvr_clip>(clip_.get()), 0, 0));

  // The picture stands pixel for pixel in the middle of the output: its
  // middle row there, its first rows above it.
  const auto output_at = [&](int y_from_top) {
    make_current();
    const std::vector<uint8_t> rgba = zvr_test::read_texture_rgba(g_render->output_texture, k_out_w, k_out_h);
    const std::size_t at = (static_cast<std::size_t>(k_out_h - 1 - y_from_top) * k_out_w + k_out_w / 2) * 4;
    return t_rgb{rgba[at], rgba[at + 1], rgba[at + 2]};
  };
  constexpr int k_above = k_out_h / 2 - 20, k_below = k_out_h / 2 + 20;
  struct {
    const char* bridge;
    zvr_cached_media* medium;
    t_rgb first, rest;
  } bridges[] = {{"video-matrix bridge", slot->second, matrix_first, matrix_rest},
                 {".zvrbridge", video, video_first, video_rest}};
  for (const auto& b : bridges) {
    clip_->set_media(b.medium, true);
    EXPECT_TRUE(frames_until(
        [&] { return near_rgb(output_at(k_above), b.first) && near_rgb(output_at(k_below), b.rest); }))
        << b.bridge << ": red above the middle " << output_at(k_above)[0] << ", below " << output_at(k_below)[0];
  }
}
