// The layer program as generated for occupied slots, drawn for real, and a
// track's per-frame composite, wipe program and program regeneration.
#include <GL/glew.h>

#include "gl/glsl_proxy.h"
#include "media/globalmediacache.h"
#include "show/track_compositing.h"
#include "track_fixture.h"

namespace zvr_stest {
namespace {

// Draws generated layer programs and whole tracks in a real GL context, then checks the texels
// read back. The parameterised test builds a program for four slots itself, sets its uniforms and
// draws it, while the track tests go through compile_shader and watch the stale flags and counters
// it changes. A formula's position in this list is the mode number the cases use: 0 blends by
// alpha and opacity, 1 adds the layer and keeps the alpha below.
const std::vector<std::string> k_formulas = {
    "BUFCOL = mix(BUFCOL, LAYCOL, LAYCOL.a * OPACITY);",
    "BUFCOL = vec4(BUFCOL.rgb + LAYCOL.rgb * (LAYCOL.a * OPACITY), BUFCOL.a);",
};

// Mode and opacity for slots 0 and 2, with the colour that should result. The modes index
// k_formulas and may lie outside it on purpose. The name becomes part of the test's name, so it
// has to be unique and made of letters, digits and underscores.
struct composite_case {
  const char* name;
  int32_t mode0;
  float opacity0;
  int32_t mode2;
  float opacity2;
  t_rgb expected;
};

class track_compositing_test : public track_fixture,
                               public ::testing::WithParamInterface<composite_case> {};

// Red in slot 0 and green in slot 2 over opaque black, slots 1 and 3 empty.
TEST_P(track_compositing_test, occupied_slots_blend_bottom_first) {
  const composite_case& c = GetParam();
  const uint32_t red = solid({255, 0, 0});
  const uint32_t green = solid({0, 255, 0});
  t_composite_slots slots(4);
  slots[0] = t_composite_slot{c.mode0, c.opacity0, red, {}};
  slots[2] = t_composite_slot{c.mode2, c.opacity2, green, {}};
  slots[0]->matrix = slots[2]->matrix = t_composite_slot{}.matrix;

  zvr_glslproxy program;
  compile_layer_program(program, 4, composite_slot_modes(slots), k_formulas);
  ASSERT_TRUE(program.valid());
  // Location -1 means the linked program has no such active uniform, so these checks show that the
  // occupied slots got code and the empty slot 1 got none.
  for (const char* name : {"L0", "opacityL0", "L2", "opacityL2"}) EXPECT_GE(program.get_uniform_location(name), 0) << name;
  EXPECT_EQ(program.get_uniform_location("L1"), -1);

  FramebufferObject framebuffer;
  uint32_t texture = 0;
  {
    // The block ends the pass before the current program is queried: that it is 0 again is
    // expected only once the pass object is gone.
    t_composite_pass pass;
    texture = take_composite_texture(render_size, render_size);
    glUseProgram(program.program());
    set_composite_uniforms(program, slots);
    draw_composite(framebuffer, texture, render_size, render_size);
  }
  GLint current = -1;
  glGetIntegerv(GL_CURRENT_PROGRAM, &current);
  EXPECT_EQ(current, 0);
  const auto rgb = read_texture(texture, render_size, render_size);
  // The corners suffice for solid layers: they show that the quad reaches every edge of the
  // target.
  for (int y : {0, render_size - 1})
    for (int x : {0, render_size - 1}) EXPECT_TRUE(near(texel(rgb, render_size, x, y), c.expected, 3)) << texel(rgb, render_size, x, y);
}

// Worked through for both_at_half: red at 0.5 over black gives (0.5, 0, 0), then green mixed in at
// 0.5 gives (0.25, 0.5, 0), which is 64, 128, 0.
INSTANTIATE_TEST_SUITE_P(
    modes, track_compositing_test,
    ::testing::Values(composite_case{"normal_then_add", 0, 1.0f, 1, 1.0f, {255, 255, 0}},
                      composite_case{"add_at_half", 0, 1.0f, 1, 0.5f, {255, 128, 0}},
                      composite_case{"normal_at_half", 0, 1.0f, 0, 0.5f, {128, 128, 0}},
                      composite_case{"both_at_half", 0, 0.5f, 0, 0.5f, {64, 128, 0}},
                      // Beyond the table, or negative: the last formula (Add).
                      composite_case{"mode_beyond_table", 0, 0.5f, 7, 1.0f, {128, 255, 0}},
                      composite_case{"negative_mode", 0, 0.5f, -1, 1.0f, {128, 255, 0}}),
    [](const ::testing::TestParamInfo<composite_case>& i) { return std::string(i.param.name); });

class track_composite_test : public track_fixture {};

// With no layers the track must still make a valid program and a composite that the media cache
// knows as a pooled texture.
TEST_F(track_composite_test, empty_track_is_opaque_black_of_the_render_size) {
  zvr_track& track = make_track();
  track.compile_shader();
  ASSERT_TRUE(track.valid());
  EXPECT_FALSE(track.program_stale);
  EXPECT_FALSE(track.wipe_program_stale);
  zvr_globalmediacache::t_texture record;
  ASSERT_TRUE(zvr_globalmediacache::find_pooled_texture(track.composite_texture, record));
  const auto rgb = read_texture(track.composite_texture, render_size, render_size);
  for (int i = 0; i < render_size * render_size; ++i) EXPECT_EQ(texel(rgb, render_size, i % render_size, i / render_size).r, 0);
  EXPECT_TRUE(near(texel(rgb, render_size, 3, 3), {0, 0, 0}, 0));
  // Only the one bind and unbind: the window framebuffer is bound again.
  EXPECT_EQ(FramebufferObject::bind_stack_entries(), std::vector<unsigned int>{0});
}

// The generation count rises with each stack change that is compiled: empty 1, layer added 2,
// layer deleted 3, layer added again 4. A cached program text still counts as a generation, which
// is why links from source are counted separately.
TEST_F(track_composite_test, a_stack_change_regenerates_once_and_hits_the_cache_the_second_time) {
  zvr_track& track = make_track();
  track.compile_shader();
  EXPECT_EQ(track.program_generations(), 1);
  track.compile_shader();
  EXPECT_EQ(track.program_generations(), 1) << "an unchanged stack regenerated";

  const auto layer = track.load_clip_into_layer(2, zvr_wptr<zvr_clip>());
  ASSERT_TRUE(layer);
  EXPECT_TRUE(track.program_stale);
  track.compile_shader();
  track.compile_shader();
  EXPECT_EQ(track.program_generations(), 2);
  ASSERT_TRUE(track.valid());
  EXPECT_LT(track.get_uniform_location("opacityL2"), 0) << "a layer without a clip has no part in the program";

  // Back to the empty stack and again to one layer in slot 2: texts seen
  // before come from the program cache without a new link.
  ASSERT_TRUE(track.delete_layer(layer));
  track.compile_shader();
  // Read after the empty stack has been compiled again, so the comparison below covers just the
  // return of the layer in slot 2.
  const int64_t linked = programs_linked_from_source();
  track.load_clip_into_layer(2, zvr_wptr<zvr_clip>());
  track.compile_shader();
  EXPECT_EQ(track.program_generations(), 4);
  EXPECT_EQ(programs_linked_from_source(), linked);
}

TEST_F(track_composite_test, a_composite_asks_no_uniform_location_of_gl_after_warm_up) {
  zvr_track& track = make_track();
  track.load_clip_into_layer(0, zvr_wptr<zvr_clip>());
  track.load_clip_into_layer(3, zvr_wptr<zvr_clip>());
  track.compile_shader();
  // The first compile_shader is the warm-up; the three frames after it must leave this count
  // unchanged.
  const int64_t asked = uniform_locations_asked_of_gl();
  for (int i = 0; i < 3; ++i) {
    zvr_globalmediacache::service_pools();
    track.compile_shader();
  }
  EXPECT_EQ(uniform_locations_asked_of_gl(), asked);
}

TEST_F(track_composite_test, the_wipe_program_draws_the_composite_through_the_wipe_mode) {
  zvr_track& track = make_track();
  track.compile_shader();
  ASSERT_TRUE(track.wipe_program.valid());
  // The built-in Fade multiplies by the fader value.
  track.composite_texture = solid({255, 0, 0});
  // A fader at 0.5 turns red 255 into about 128.
  track.setValue(0.5f);
  track.update_preview(render_size, render_size, true);
  const auto rgb = read_texture(track.preview_texture(), render_size, render_size);
  EXPECT_TRUE(near(texel(rgb, render_size, 4, 4), {128, 0, 0}, 3)) << texel(rgb, render_size, 4, 4);

  int rebuilds = 0;
  // The callback holds a reference to a local. The fixture's TearDown empties the links before it
  // destroys the tracks, so it is not kept past the test.
  track_links().raise_renderer_rebuild = [&] { ++rebuilds; };
  track.child_changed(0.0f, 0.0f, 0.0f, 1.0f);  // the chooser's choice
  EXPECT_TRUE(track.wipe_program_stale);
  track.compile_shader();
  EXPECT_EQ(rebuilds, 1);
  EXPECT_FALSE(track.wipe_program_stale);
}

}  // namespace
}  // namespace zvr_stest
