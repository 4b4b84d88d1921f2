/*
 * Renders a real clip through a plug-in effect and compares the output with the inverted source
 * picture. The fixture lays out the shipped packs and the plug-in bundle, registers them and
 * publishes the manager through g_effectmanager; the test then loads a picture, gives it to a clip
 * and renders one frame. The order counts: effects must be registered before the clip renders, and
 * the clip must go before the manager does.
 */
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "clips/clip.h"
#include "core/process_state.h"
#include "core/text_codec.h"
#include "effect_fixtures.h"
#include "effects/effect_manager.h"
#include "effects/ffgl_bundle.h"
#include "media/cached_pic.h"
#include "test_environment.h"

using namespace zvr_fxtest;

namespace {

// A real clip whose effect chain holds the test plug-in, beside the shipped
// packs a clip's passes need.
class FfglClipTest : public effects_test {
 protected:
  void SetUp() override {
    effects_test::SetUp();
    // An assertion or skip in the base SetUp() returns only from that function, so its outcome has
    // to be asked for here.
    if (HasFatalFailure() || IsSkipped()) return;
    const fs::path shipped = fs::path(zvr_test::build_resources_directory()) / "effects";
    for (const char* pack : {"0-No-Effect.fxpack", "sys_visual_finalizer.fxpack"}) {
      if (!fs::exists(shipped / pack)) GTEST_SKIP() << "no shipped packs (scripts/make-resources.sh)";
      fs::create_symlink(shipped / pack, effects_dir() / pack);
    }
    const std::string binary =
        to_bytes(ffgl_bundle_binary_path(from_bytes(effects_dir().string()), "PlugInvert.bundle"));
    fs::create_directories(fs::path(binary).parent_path());
    fs::copy_file(ZVR_FFGL_TEST_PLUGIN, binary);
    fs::permissions(binary, fs::perms::owner_all);
    (*settings)->set_bool("/media/live/", "open", false);
    effects->scan_effects();
    register_ffgl_bundle(*effects, from_bytes(effects_dir().string()), "PlugInvert.bundle");
    // The fixture keeps ownership, so TearDown() clears this pointer before the base class ends.
    g_effectmanager = effects.get();
    set_frame_time(20000.0);
  }
  void TearDown() override {
    // The clip holds GL objects, which need their context to be current while they are deleted.
    if (window) window->make_current();
    clip.reset();
    g_effectmanager = nullptr;
    effects_test::TearDown();
  }

  std::unique_ptr<zvr_clip> clip;
};

TEST_F(FfglClipTest, PluginInvertsAPlayingClip) {
  // 4 x 2: left half one colour, right half another (rows from the top).
  const std::vector<uint8_t> left = {200, 100, 50, 255}, right = {40, 80, 120, 255};
  std::vector<uint8_t> pixels;
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) pixels.insert(pixels.end(), (x < 2 ? left : right).begin(), (x < 2 ? left : right).end());
  const std::string file = zvr_test::scratch_directory() + "/halves.png";
  const std::vector<uint8_t> png = png_bytes(4, 2, pixels);
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(png.data()),
                                              static_cast<std::streamsize>(png.size()));
  auto* picture = dynamic_cast<zvr_cached_pic*>(cache->get_media(from_bytes(file)));
  ASSERT_NE(picture, nullptr);
  // Without the wait the clip could be rendered before the picture is there.
  picture->wait_for_loader();

  clip = std::make_unique<zvr_clip>();
  clip->set_media(picture, true);
  clip->effect_names.Clear();
  clip->effect_names.Add("PlugInvert");
  frame_counter.store(frame_counter.load() + 1);
  clip->render_frame();

  const std::vector<uint8_t> out = read_texture(clip->output_texture);
  ASSERT_EQ(out.size(), 4u * 2u * 4u);
  // The outer columns of the first row lie away from the colour edge. Red 200 must come out near
  // 55 on the left, and 40 near 215 on the right.
  for (int x : {0, 3}) {
    const std::vector<uint8_t>& want = x < 2 ? left : right;
    for (int c = 0; c < 3; ++c)
      EXPECT_NEAR(out[static_cast<std::size_t>(x * 4 + c)], 255 - want[static_cast<std::size_t>(c)], 2)
          << "pixel " << x << " channel " << c;
  }
}

}  // namespace
