// The bridge plug-in and the running program end to end: a stand-in host
// loads jit.zorvander, an object "@index 2" takes padded 640 x 480 char/4
// matrices, and the program's bridge medium "Jitter 3" shows each frame on
// the output in turn.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "../bridge_plugin/bridge_folder_scope.h"
#include "clips/clip.h"
#include "fake_jit_host.h"
#include "media/cached_media.h"
#include "media/globalmediacache.h"
#include "program_test.h"
#include "show/track_manager.h"
#include "test_environment.h"

namespace {

using t_rgb = std::array<int, 3>;
constexpr long k_w = 640, k_h = 480, k_stride = k_w * 4 + 32;

// One colour over the whole matrix as the host's A, R, G, B planes, rows
// padded, the padding a colour of its own that must never show.
std::vector<uint8_t> solid(const t_rgb& rgb) {
  std::vector<uint8_t> bytes(static_cast<std::size_t>(k_stride * k_h), 0);
  for (long y = 0; y < k_h; ++y) {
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
