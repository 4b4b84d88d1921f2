/*
 * Renders small shaders through the effect manager into tiny textures and reads the pixels back to
 * see what the host supplied. Each test writes its shader into a pack, rescans the effects folder
 * and draws with a chosen medium, input texture and owner. Shaders encode the value under test as
 * a colour, so a uniform of 20 divided by 255 comes back as byte 20. Covered are neighbouring
 * footage frames, built-in uniforms, accumulation buffers kept per owner, and the samplers and
 * luminance taken from the output renderer. A pass that fails hands its input through, or the
 * default texture when it has none.
 */
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "gl/render_output.h"
#include "effect_fixtures.h"
#include "effects/effect_base.h"
#include "effects/effect_manager.h"
#include "log_capture.h"
#include "media/globalmediacache.h"

using namespace zvr_fxtest;

namespace {

// Draws the sampler's texture unchanged.
std::string show_sampler(const std::string& sampler) {
  // The sampler's name alone decides what the host binds to it, so tests vary the name and keep
  // the drawing the same.
  return "uniform sampler2D " + sampler + ";\nvoid main() { gl_FragColor = texture2D(" + sampler +
         ", gl_TexCoord[0].st); }\n";
}

class EffectApplicationTest : public effects_test {
 protected:
  int32_t pass(const std::string& shader, zvr_cached_media* medium, uint32_t input, zvr_widget& owner,
               double w = 2, double h = 2) {
    // Packs the shader under the same name on each call and rescans, so "Fx" stands for the shader
    // given last. Calling renderWithFx directly instead keeps the loaded effect and its state.
    make_pack(effects_dir() / "Fx.fxpack", shader);
    effects->scan_effects();
    return effects->renderWithFx(medium, w, h, input, "Fx", wp(&owner));
  }
  // Red byte of the first texel, enough because the pictures tested this way have one colour
  // throughout.
  uint8_t red(int32_t texture) { return read_texture(static_cast<uint32_t>(texture))[0]; }
};

TEST_F(EffectApplicationTest, NeighbourFramesWrapIntoTheMedium) {
  frames_medium medium(10, 2, 2);
  test_owner clip(58);
  // Halfway between frames, so the rows show that rounding goes down after the offset is added,
  // also below zero.
  clip.frame = 1.5f;
  struct row {
    const char* sampler;
    uint32_t frame;
    int32_t offset;
  };
  // The wrap is a true modulo over 10 frames: -2 becomes 8, and -14 needs two turns to become 6.
  // The offset reaches the medium unwrapped.
  const row rows[] = {
      {"zvr_tex_plus_0_zvr", 1, 0},
      {"zvr_tex_minus_3_zvr", 8, -3},    // floor(-1.5) = -2
      {"zvr_tex_minus_15_zvr", 6, -15},  // floor(-13.5) = -14
      {"zvr_tex_plus_9_zvr", 0, 9},      // 10.5 wraps to 0
  };
  for (const row& r : rows) {
    medium.requests.clear();
    const int32_t out = pass(show_sampler(r.sampler), &medium, 0, clip);
    ASSERT_EQ(medium.requests.size(), 1u) << r.sampler;
    EXPECT_EQ(medium.requests[0].frame, r.frame) << r.sampler;
    EXPECT_EQ(medium.requests[0].offset, r.offset) << r.sampler;
    // Frame n is filled with the shade n * 10, so the colour proves that the requested frame was
    // also the one drawn.
    EXPECT_EQ(red(out), r.frame * 10) << r.sampler;
  }
}

TEST_F(EffectApplicationTest, FramesOnlyForClipsAndOnlyWhenReady) {
  frames_medium medium(10, 2, 2);
  // Same medium and shader as for a clip; the owner's type id makes the difference.
  test_owner renderer(6);
  const int32_t out = pass(show_sampler("zvr_tex_plus_0_zvr"), &medium, 0, renderer);
  EXPECT_TRUE(medium.requests.empty()) << "the output renderer gets no footage frames";
  EXPECT_NE(static_cast<uint32_t>(out), zvr_globalmediacache::default_texture);
  EXPECT_TRUE(effects->find("Fx")->bound_sizes.empty());

  test_owner clip(58);
  // The medium now answers with texture 0, as it does for a frame that is not ready.
  medium.deliver = false;
  EXPECT_EQ(static_cast<uint32_t>(effects->renderWithFx(&medium, 2, 2, 0, "Fx", wp(&clip))),
            zvr_globalmediacache::default_texture)
      << "a frame not decoded yet makes the black texture";

  EXPECT_EQ(static_cast<uint32_t>(effects->renderWithFx(nullptr, 2, 2, 0, "Fx", wp(&clip))),
            zvr_globalmediacache::default_texture)
      << "neither medium nor input";

  // Declared but unused: the compiler drops it and every pass fails.
  make_pack(effects_dir() / "Unused.fxpack",
            "uniform sampler2D zvr_tex_plus_0_zvr;\nvoid main() { gl_FragColor = vec4(1.0); }\n");
  effects->scan_effects();
  const uint32_t input = make_texture(1, 1, {1, 2, 3, 4});
  const int32_t passed = effects->renderWithFx(nullptr, 2, 2, input, "Unused", wp(&clip));
  EXPECT_FALSE(effects->last_pass_ran());
  ASSERT_GT(passed, 0);
  // The 1x1 input is drawn over a 2x2 target, hence four copies of its texel.
  EXPECT_EQ(read_texture(static_cast<uint32_t>(passed)),
            (std::vector<uint8_t>{1, 2, 3, 4, 1, 2, 3, 4, 1, 2, 3, 4, 1, 2, 3, 4}))
      << "its input passes through unchanged";
  glDeleteTextures(1, &input);
}

TEST_F(EffectApplicationTest, BuiltinsCarryFootageAndClipValues) {
  frames_medium medium(20, 4, 2);
  test_owner clip(58);
  // The fraction .25 must survive up to the shader: 0.25 * 255 is 63.75, read back as 64 with
  // zvr_maxU_zvr at 1. A rounded position would give 0.
  clip.frame = 7.25f;
  const std::string shader =
      "uniform sampler2D zvr_tex_plus_0_zvr;\n"
      "uniform float zvr_footagesizeX_zvr;\nuniform float zvr_footagesizeY_zvr;\n"
      "uniform float zvr_footageframelength_zvr;\nuniform float zvr_framenumber_zvr;\n"
      "uniform float zvr_maxU_zvr;\n"
      "void main() { vec4 c = texture2D(zvr_tex_plus_0_zvr, gl_TexCoord[0].st);\n"
      "  gl_FragColor = vec4(zvr_footagesizeX_zvr / 255.0, zvr_footagesizeY_zvr / 255.0,\n"
      "    zvr_footageframelength_zvr / 255.0, fract(zvr_framenumber_zvr) * zvr_maxU_zvr);\n"
      "  if (c.r < -1.0) discard; }\n";
  // The comparison with -1.0 at the shader's end can't be true for a texture colour, but it keeps
  // the sampler in use; the compiler would otherwise drop it and the pass would fail.
  const std::vector<uint8_t> px = read_texture(static_cast<uint32_t>(pass(shader, &medium, 0, clip)));
  EXPECT_EQ(px[0], 4);
  EXPECT_EQ(px[1], 2);
  EXPECT_EQ(px[2], 20);
  EXPECT_NEAR(px[3], 64, 1) << "the unrounded frame position";

  // Without a medium the footage size is that of the input texture.
  const uint32_t input = make_texture(3, 5, std::vector<uint8_t>(60, 9));
  // Renders the effect already loaded, now with a 3x5 input and no medium, so the first two bytes
  // must be 3 and 5.
  const std::vector<uint8_t> in = read_texture(static_cast<uint32_t>(effects->renderWithFx(nullptr, 2, 2, input, "Fx", wp(&clip))));
  EXPECT_EQ(in[0], 3);
  EXPECT_EQ(in[1], 5);
  EXPECT_EQ(in[2], 0);
  EXPECT_EQ(in[3], 0) << "no frame position without a medium";
  glDeleteTextures(1, &input);
}

TEST_F(EffectApplicationTest, AccumulationBuffersPersistPerOwner) {
  // Output 0 is the picture and output 1 feeds accumulation buffer 0. The picture shows the buffer
  // as it was before the pass: 0 on the first, 0.25 on the second, which reads back as about 64.
  const std::string shader =
      "uniform sampler2D zvr_tex_plus_0_zvr;\nuniform sampler2D zvr_accum_buffer_0_zvr;\n"
      "void main() { vec4 acc = texture2D(zvr_accum_buffer_0_zvr, gl_TexCoord[0].st);\n"
      "  vec4 c = texture2D(zvr_tex_plus_0_zvr, gl_TexCoord[0].st);\n"
      "  gl_FragData[0] = vec4(acc.r, c.g, 0.0, 1.0);\n"
      "  gl_FragData[1] = vec4(acc.r + 0.25, 0.0, 0.0, 1.0); }\n";
  test_owner a, b;
  const uint32_t input = make_texture(1, 1, {0, 0, 0, 255});
  pass(shader, nullptr, input, a);
  zvr_effectbase* fx = effects->find("Fx");
  const int32_t second = effects->renderWithFx(nullptr, 2, 2, input, "Fx", wp(&a));
  EXPECT_NEAR(red(second), 64, 2) << "the pass reads what the previous pass wrote";
  EXPECT_NEAR(red(effects->renderWithFx(nullptr, 2, 2, input, "Fx", wp(&b))), 0, 1) << "owners do not share";
  // Index 1 is the accumulation sampler, declared second in the shader. It keeps one buffer list
  // per owner, keyed by the owner's address.
  ASSERT_EQ(fx->samplers[1].owner_buffers.size(), 2u);

  // The texture name is noted before the release, because the owner's entry is gone afterwards.
  const uint32_t a_buffer = fx->samplers[1].owner_buffers[&a][0];
  fx->release_owner_buffers(wp(&a));
  EXPECT_TRUE(zvr_globalmediacache::is_free_texture(a_buffer));
  EXPECT_EQ(fx->samplers[1].owner_buffers.count(&a), 0u);
  EXPECT_EQ(fx->samplers[1].owner_buffers.count(&b), 1u);
  EXPECT_NEAR(red(effects->renderWithFx(nullptr, 2, 2, input, "Fx", wp(&a))), 0, 1) << "fresh buffers";

  // A buffer past the last colour output makes the pass fail instead of
  // writing beyond the owner's buffer list: the input passes through.
  const std::string far = "uniform sampler2D zvr_accum_buffer_" + std::to_string(max_draw_buffers() - 1) +
                          "_zvr;\nvoid main() { gl_FragColor = texture2D(zvr_accum_buffer_" +
                          std::to_string(max_draw_buffers() - 1) + "_zvr, gl_TexCoord[0].st); }\n";
  // Buffer n is written through output n + 1. With 8 outputs, for example, buffer 7 would need
  // output 8, while the last one is 7.
  const int32_t refused = pass(far, nullptr, input, a);
  EXPECT_FALSE(effects->last_pass_ran());
  EXPECT_NE(static_cast<uint32_t>(refused), zvr_globalmediacache::default_texture);
  EXPECT_EQ(read_texture(static_cast<uint32_t>(refused))[3], 255) << "the input, black and opaque";
  glDeleteTextures(1, &input);
}

TEST_F(EffectApplicationTest, RenderSamplersAndLuminanceUseTheOutputRenderer) {
  t_render_output render;
  // The host reaches the renderer through this global pointer to a local object, so it has to be
  // cleared before the test returns.
  zvr_set_render_output(&render);
  const uint32_t older = make_texture(1, 1, {50, 0, 0, 255});
  const uint32_t newest = make_texture(1, 1, {100, 0, 0, 255});
  render.output_texture = newest;
  // Oldest first, so one frame back from the end is the texture with red 50.
  render.frame_history = {older, newest};
  test_owner owner(6);
  const uint32_t input = make_texture(1, 1, {0, 0, 0, 255});
  EXPECT_EQ(red(pass(show_sampler("zvr_tex_render_minus_1_zvr"), nullptr, input, owner)), 50);
  EXPECT_EQ(render.frame_history_length, 2u) << "one frame back needs two kept";
  EXPECT_EQ(red(pass(show_sampler("zvr_tex_render_minus_9_zvr"), nullptr, input, owner)), 50) << "clamped to the oldest";
  // The wish grows to 10 frames although two exist; until more are kept, the lookup stays at the
  // oldest.
  EXPECT_EQ(render.frame_history_length, 10u);
  EXPECT_EQ(red(pass(show_sampler("zvr_tex_render_plus_0_zvr"), nullptr, input, owner)), 100);
  EXPECT_EQ(render.frame_history_length, 10u) << "never lowered";

  const std::string luminance =
      "uniform sampler2D zvr_tex_plus_0_zvr;\nuniform float zvr_outputLuminance1x1_zvr;\n"
      "void main() { gl_FragColor = vec4(zvr_outputLuminance1x1_zvr);\n"
      "  if (texture2D(zvr_tex_plus_0_zvr, gl_TexCoord[0].st).r < -1.0) discard; }\n";
  struct row {
    int queue;
    float measured;
    int expected;
    const char* why;
  };
  // The rows run in order and build on each other: 0.2 * 255 is 51, and the last row averages its
  // own 0.8 with the 0.4 of the row before, 0.6 * 255 = 153.
  const row rows[] = {
      {1, 0.2f, 51, "queue 1 follows the last measurement"},
      {1, 0.6f, 153, "queue 1 follows the last measurement"},
      {0, 0.4f, 102, "queue 0 still has the newest value, no NaN"},
      {2, 0.8f, 153, "mean of 0.4 and 0.8"},
  };
  bool first = true;
  for (const row& r : rows) {
    (*settings)->set_int("/performance/engine/", "output_luminance_averageing_queue", r.queue);
    // Equal channels keep the expected luminance free of how red, green and blue are weighted.
    for (int c = 0; c < 3; ++c) render.output_luminance[c] = r.measured;
    // Lowered before each pass, so finding it raised afterwards shows that this pass asked for a
    // new measurement.
    render.measure_luminance = false;
    // Packing and scanning happens for the first row; later rows go on with the same loaded
    // effect.
    const int32_t out = first ? pass(luminance, nullptr, input, owner)
                              : effects->renderWithFx(nullptr, 2, 2, input, "Fx", wp(&owner));
    first = false;
    EXPECT_NEAR(red(out), r.expected, 1) << r.why;
    EXPECT_TRUE(render.measure_luminance);
  }
  zvr_set_render_output(nullptr);
  for (uint32_t t : {older, newest, input}) glDeleteTextures(1, &t);
}

}  // namespace
