// A layer's controls, its clip and the texture matrix it hands the track.
#include <GL/glew.h>

#include <cmath>
#include <string>

#include "layer_fixture.h"
#include "show/track.h"

namespace zvr_stest {
namespace {

// An empty subclass gives the tests their suite name. The layers made by make_layer() stay in the
// fixture's layers_, so references to them hold until that list is cleared.
class Layer : public layer_fixture {};

TEST_F(Layer, NewLayerHasEveryDefault) {
  // Set before the layer is made, because the constructor takes the opacity's default from this
  // setting. The table below therefore expects 0.75 for it.
  cfg().set_double("/windows/misc/", "layer_default_fadein_value", 0.75);
  zvr_layer& l = make_layer();
  struct t_case {
    const char* child;
    const zvr_widget* expected;
    float value;
  };
  const t_case cases[] = {
      {"Scale", &l.scale_slider, 0.2f},          {"ScaleXY", &l.scale_xy_slider, 0.5f},
      {"Opacity", &l.opacity_slider, 0.75f},     {"Rotation", &l.rotation_slider, 0.5f},
      {"TranslationX", &l.translation_x_slider, 0.5f}, {"TranslationY", &l.translation_y_slider, 0.5f},
      {"Chain", &l.chain_button, 0.0f},
  };
  for (const t_case& c : cases) {
    SCOPED_TRACE(c.child);
    // Compares addresses: the name has to lead to the very member the layer works with, as values
    // that arrive by name would otherwise change nothing.
    EXPECT_EQ(l.find_child(c.child).get(), c.expected);
    EXPECT_FLOAT_EQ(c.expected->getValue(), c.value);
    // The Chain button is a plain on/off control and is left out of the check of default values,
    // which concerns the sliders.
    if (c.expected != &l.chain_button) {
      EXPECT_FLOAT_EQ(c.expected->getDefaultValue(), c.value);
    }
  }
  for (const char* name : {"Reset", "Mode", "AspectMode", "Tiling", "PX", "PY", "SX", "SY"})
    EXPECT_TRUE(l.find_child(name).get()) << name;
  for (const zvr_intcontrol* p : l.position_list) EXPECT_EQ(p->value, 0);
  EXPECT_EQ(l.aspect_index(), 2);  // "1:1"
  EXPECT_EQ(l.tiling_index(), 0);
  EXPECT_EQ(l.blend_index(), 0);
  EXPECT_EQ(l.get_type_id(), 5);
  EXPECT_EQ(l.position_in_stack, 0);
  EXPECT_EQ(zvr_layer::aspect_mode_names.size(), 7u);  // four modes, three presets
  EXPECT_EQ(zvr_layer::aspect_mode_names[4], "0, 0, 1920, 1080 / FHD 1");
  // Tab order of the panel.
  const std::vector<zvr_slider_ext*> order = {&l.opacity_slider, &l.translation_x_slider,
                                              &l.translation_y_slider, &l.scale_slider,
                                              &l.scale_xy_slider, &l.rotation_slider};
  // The list holds pointers to the layer's own sliders, so both the members and their order are
  // compared.
  EXPECT_EQ(l.slider_list, order);
}

TEST_F(Layer, ResetKeepsChoicesTheSettingsCannotName) {
  zvr_layer& l = make_layer();
  ASSERT_GE(zvr_layer::blend_mode_names.size(), 2u);
  // Index 1 has to exist, since the test needs a choice that differs from the default 0. Otherwise
  // a kept mode could not be told from a reset one.
  l.blend_mode.select_index(1);
  l.aspect_mode.select_index(3);
  l.tiling_mode.select_index(2);
  l.scale_slider.setValue(0.9f);
  cfg().set_string("/windows/misc/", "layer_blitmode", "no such mode");
  cfg().set_int("/windows/misc/", "scalemode", 99);
  cfg().set_int("/windows/misc/", "repeatmode", -1);
  l.reset_to_defaults();
  // An unusable setting holds back just its own choice: the slider still returns to 0.2 in the
  // same call.
  EXPECT_FLOAT_EQ(l.scale_slider.getValue(), 0.2f);
  EXPECT_EQ(l.blend_index(), 1);
  EXPECT_EQ(l.aspect_index(), 3);
  EXPECT_EQ(l.tiling_index(), 2);
  cfg().set_string("/windows/misc/", "layer_blitmode", zvr_layer::blend_mode_names[0].ToStdString());
  // 3 is the last valid tiling, while the scale mode is still 99 from before. The second reset
  // takes over the two settings that are now valid.
  cfg().set_int("/windows/misc/", "repeatmode", 3);
  l.reset_to_defaults();
  EXPECT_EQ(l.blend_index(), 0);
  EXPECT_EQ(l.tiling_index(), 3);
}

TEST_F(Layer, SetClipEntersAndLeavesTheClipsLayerSets) {
  zvr_layer& l = make_layer();
  zvr_clip& a = make_clip();
  zvr_clip& b = make_clip();
  l.set_clip(zvr_wptr<zvr_clip>(&a));
  EXPECT_TRUE(shows(a, l));
  EXPECT_EQ(l.size_x.value, 64);
  EXPECT_EQ(l.size_y.value, 48);
  // The limits come from the larger of the medium and the output. For a 64 x 48 clip that is the
  // output, so the width may reach 4 * 1920 and y may go down to -1080.
  EXPECT_EQ(l.size_x.max_value, 4 * 1920);
  EXPECT_EQ(l.position_y.min_value, -1080);
  l.set_clip(zvr_wptr<zvr_clip>(&b));
  EXPECT_FALSE(shows(a, l));
  EXPECT_TRUE(shows(b, l));
  l.set_clip(zvr_wptr<zvr_clip>());
  EXPECT_TRUE(b.layers.empty());
  EXPECT_EQ(l.clip.get(), nullptr);
  EXPECT_EQ(l.size_x.value, 0);
  // A layer that goes leaves the set of the clip it showed.
  l.set_clip(zvr_wptr<zvr_clip>(&a));
  // Destroys the layer while the clip lives on. If the layer did not take itself out of the clip's
  // set, the clip would keep a pointer to a dead object.
  layers_.clear();
  EXPECT_TRUE(a.layers.empty());
}

// The matrix, bound texture and wrap modes the track gets, against the pure
// transform fed with the same controls.
TEST_F(Layer, TextureMatrixBindsTheClipWithTheTilingsWrapModes) {
  zvr_layer& l = make_layer();
  zvr_clip& c = make_clip(true, true);
  l.set_clip(zvr_wptr<zvr_clip>(&c));
  struct t_case {
    int aspect, tiling;
    float scale, scale_xy, rotation, tx, ty;
    GLint wrap_s, wrap_t;
    const char* why;
  };
  const t_case cases[] = {
      {0, 0, 0.2f, 0.5f, 0.5f, 0.5f, 0.5f, GL_CLAMP_TO_BORDER, GL_CLAMP_TO_BORDER, "neutral Fill"},
      {1, 1, 0.4f, 0.3f, 0.25f, 0.7f, 0.4f, GL_REPEAT, GL_CLAMP_TO_BORDER, "Aspect, X rep, turned"},
      {2, 2, 0.0f, 0.0f, 1.0f, 0.5f, 0.5f, GL_CLAMP_TO_BORDER, GL_REPEAT, "1:1, zero scale"},
      {3, 3, 0.2f, 0.5f, 0.0f, 0.2f, 0.9f, GL_REPEAT, GL_REPEAT, "Pixelwise"},
  };
  for (const t_case& k : cases) {
    SCOPED_TRACE(k.why);
    l.aspect_mode.select_index(k.aspect);
    l.tiling_mode.select_index(k.tiling);
    l.scale_slider.setValue(k.scale);
    l.scale_xy_slider.setValue(k.scale_xy);
    l.rotation_slider.setValue(k.rotation);
    l.translation_x_slider.setValue(k.tx);
    l.translation_y_slider.setValue(k.ty);
    // Set after set_clip(), which writes the medium's size into the size controls. Just the
    // Pixelwise case uses these numbers, but the input below carries them in each case.
    l.position_x.value = 10;
    l.position_y.value = 20;
    l.size_x.value = 640;
    l.size_y.value = 480;
    t_layer_transform_input in;
    in.render_width = 1920;
    in.render_height = 1080;
    in.media_width = 64;
    in.media_height = 48;
    in.scale = k.scale;
    in.scale_xy = k.scale_xy;
    in.rotation = k.rotation;
    in.translate_x = k.tx;
    in.translate_y = k.ty;
    in.aspect_mode = k.aspect;
    in.tiling = k.tiling;
    in.position = {10, 20, 640, 480};
    const t_layer_transform expected = layer_texture_transform(in);

    // Unbound first, so the texture found afterwards can only have been bound by
    // get_texture_matrix().
    glBindTexture(GL_TEXTURE_2D, 0);
    float m[16];
    l.get_texture_matrix(m);
    // The tolerance grows with the element, because the zero scale case produces very large ones.
    // An element of 1000 may be off by about 0.01, one near 0 by 0.00001.
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(m[i], expected.matrix[i], 1e-5f * (1.0f + std::fabs(expected.matrix[i]))) << i;
    GLint bound = 0, s = 0, t = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(static_cast<uint32_t>(bound), c.output_texture);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &s);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &t);
    EXPECT_EQ(s, k.wrap_s);
    EXPECT_EQ(t, k.wrap_t);
  }
}

TEST_F(Layer, TextureMatrixWithoutClipOrMediumOrTexture) {
  zvr_layer& l = make_layer();
  const std::array<float, 16> identity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  glBindTexture(GL_TEXTURE_2D, 0);
  // Three stages follow: without a clip the matrix is the identity and binding throws, without a
  // medium it is still the identity, and with a medium the full matrix is built even if there is
  // no texture yet.
  EXPECT_EQ(l.get_texture_matrix(), identity);
  EXPECT_THROW(l.bind_clip_texture(), std::runtime_error);
  zvr_clip& bare = make_clip(false, true);
  l.set_clip(zvr_wptr<zvr_clip>(&bare));
  EXPECT_EQ(l.get_texture_matrix(), identity);
  // Starts at -1 so that the 0 checked below must have come from the query.
  GLint bound = -1;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  EXPECT_EQ(bound, 0) << "nothing bound without a medium";
  // A medium without a texture yet: the full matrix, nothing bound.
  zvr_clip& untextured = make_clip(true, false);
  l.set_clip(zvr_wptr<zvr_clip>(&untextured));
  // Neutral Fill would give the identity and prove nothing. In 1:1 the 64 pixel wide medium is
  // stretched by 1920 / 64 = 30, so the matrix has to differ.
  l.aspect_mode.select_index(2);
  const std::array<float, 16> m = l.get_texture_matrix();
  EXPECT_NE(m, identity);
  EXPECT_EQ(l.bind_clip_texture(), zvr_globalmediacache::default_texture);
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  EXPECT_EQ(bound, 0);
}

TEST_F(Layer, PresetsSetThePositionControlsOnEveryCall) {
  zvr_layer& l = make_layer();
  zvr_clip& c = make_clip(true, true);
  l.set_clip(zvr_wptr<zvr_clip>(&c));
  // Indices 0 to 3 are the modes and the presets follow, so 5 is the second preset.
  l.aspect_mode.select_index(5);  // "1920, 0, 1920, 1080 / FHD 2"
  l.position_x.value = 3;
  l.get_texture_matrix();
  EXPECT_EQ(l.position_x.value, 1920);
  EXPECT_EQ(l.position_y.value, 0);
  EXPECT_EQ(l.size_x.value, 1920);
  EXPECT_EQ(l.size_y.value, 1080);
  // A number typed in while a preset is chosen lasts until the next matrix is fetched, which
  // writes the preset's numbers into the controls again.
  l.position_x.value = 3;
  l.get_texture_matrix();
  EXPECT_EQ(l.position_x.value, 1920);
}

TEST_F(Layer, TextClipDefaultPlaceFollowsTheLayerCount) {
  struct t_case {
    int layer_count;
    int setting;  // -1: not set
    int expected;
  };
  const t_case cases[] = {{8, -1, 7}, {4, -1, 3}, {4, 7, 3}, {16, -1, 15}, {8, 2, 2}};
  for (const t_case& c : cases) {
    SCOPED_TRACE(c.layer_count);
    cfg().set_int("/windows/misc/", "layer_count", c.layer_count);
    reset_layer_count_cache_for_tests();
    // Overwritten on each pass because the cases share one configuration. The 7 of the third case
    // would otherwise hold in the fourth, which expects 15. With no setting the last slot is used,
    // and a setting past it is limited to it.
    cfg().set_string("/media/text/", "text_layer_pos", "");
    if (c.setting >= 0) cfg().set_int("/media/text/", "text_layer_pos", c.setting);
    EXPECT_EQ(text_clip_default_layer(), c.expected);
  }
}

TEST_F(Layer, InstalledLinksGiveClipsTheLayerGainAndFadeIn) {
  install_layer_links();
  ASSERT_TRUE(clip_links().layer_gain);
  ASSERT_TRUE(clip_links().start_fade_in);
  zvr_layer& l = make_layer();
  const zvr_wptr<zvr_layer> p(&l);
  l.opacity_slider.setValue(0.7f);
  EXPECT_DOUBLE_EQ(clip_links().layer_gain(p), 0.0) << "no track";
  EXPECT_DOUBLE_EQ(clip_links().layer_gain(zvr_wptr<zvr_layer>()), 0.0);
  zvr_track track;
  l.track = zvr_wptr<zvr_track>(&track);
  // Names the base class so that the plain widget value is set without going through what
  // zvr_track may do in its own setValue().
  track.zvr_widget::setValue(0.4f);
  // The gain is the smaller of track value and opacity, not their product: 0.4 and 0.7 give 0.4
  // where a product would be 0.28. With the track at 0.9 the opacity of 0.7 decides.
  EXPECT_NEAR(clip_links().layer_gain(p), 0.4, 1e-6);
  track.zvr_widget::setValue(0.9f);
  EXPECT_NEAR(clip_links().layer_gain(p), 0.7, 1e-6);
  // The track is a local and dies before the layer, which the fixture holds, so the layer has to
  // let go of it first.
  l.track.release();

  // Fixes the clock, so the opacity is read at the very moment the fade starts and is still 0.
  set_frame_time(1000.0);
  clip_links().start_fade_in(p, 400);
  EXPECT_FLOAT_EQ(l.opacity(), 0.0f);
  EXPECT_EQ(l.opacity_slider.get_value_ramp().mode, 3);
}

}  // namespace
}  // namespace zvr_stest
