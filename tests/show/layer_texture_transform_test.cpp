// The layer's texture matrix: where output texture coordinates land on the
// medium for each aspect mode, and what the controls do to that.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "show/layer_texture_transform.h"

namespace {

struct t_point {
  double x, y;
};

// Multiplies the column-major matrix with (x, y, 0, 1) and divides by the resulting w, as GL does
// for texture coordinates. The third column, m[8] to m[11], drops out because z is 0.
t_point apply(const t_layer_transform& t, t_point u) {
  const auto& m = t.matrix;
  const double w = m[3] * u.x + m[7] * u.y + m[15];
  return {(m[0] * u.x + m[4] * u.y + m[12]) / w, (m[1] * u.x + m[5] * u.y + m[13]) / w};
}

// Sets just the sizes and the mode. The other inputs keep their neutral defaults, so a case shows
// the effect of the one thing it changes.
t_layer_transform_input on(int rw, int rh, double wm, double hm, int mode) {
  t_layer_transform_input in;
  in.render_width = rw;
  in.render_height = rh;
  in.media_width = wm;
  in.media_height = hm;
  in.aspect_mode = mode;
  return in;
}

struct t_mapping {
  // Both points run from 0 to 1: from is a place on the output, to the place on the medium sampled
  // there. A result outside 0 to 1 lies beside the picture.
  t_point from, to;
};

struct t_case {
  const char* why;
  t_layer_transform_input input;
  std::vector<t_mapping> mappings;
};

TEST(LayerTextureTransform, OutputCoordinatesLandOnTheMedium) {
  // Takes the input by value and returns the changed copy, so that a case can adjust further
  // fields within the table's initialiser.
  auto with = [](t_layer_transform_input in, const std::function<void(t_layer_transform_input&)>& change) {
    change(in);
    return in;
  };
  // Expected values follow from size ratios. In 1:1, 1920 output pixels over 1280 media pixels
  // span 1.5 media widths, centred from -0.25 to 1.25. In Aspect, a 16:9 picture 1024 wide is 576
  // high, so 768 lines span 4 / 3 of it, 0.5 plus and minus 2 / 3.
  const t_case cases[] = {
      {"Fill stretches the whole medium over the output",
       on(1920, 1080, 1280, 720, 0),
       {{{0, 0}, {0, 0}}, {{1, 1}, {1, 1}}, {{0.25, 0.75}, {0.25, 0.75}}}},
      {"Aspect: a 16:9 medium on a 4:3 output fits the width",
       on(1024, 768, 1600, 900, 1),
       {{{0, 0}, {0, 0.5 - 2.0 / 3}}, {{1, 1}, {1, 0.5 + 2.0 / 3}}}},
      {"Aspect: a 4:3 medium on a 16:9 output fits the height",
       on(1920, 1080, 1024, 768, 1),
       {{{0, 0}, {0.5 - 2.0 / 3, 0}}, {{1, 1}, {0.5 + 2.0 / 3, 1}}}},
      {"1:1: one output pixel per media pixel, centres aligned",
       on(1920, 1080, 1280, 720, 2),
       {{{0, 0}, {-0.25, -0.25}}, {{1, 1}, {1.25, 1.25}}, {{0.5, 0.5}, {0.5, 0.5}}}},
      {"Pixelwise: the medium covers output pixels PX .. PX + SX",
       with(on(1920, 1080, 1280, 720, 3), [](t_layer_transform_input& in) { in.position = {100, 50, 640, 360}; }),
       {{{0, 0}, {-100.0 / 640, -50.0 / 360}},
        {{1, 1}, {1820.0 / 640, 1030.0 / 360}},
        {{100.0 / 1920, 50.0 / 1080}, {0, 0}},
        {{740.0 / 1920, 410.0 / 1080}, {1, 1}}}},
      {"a preset places like Pixelwise, over the manual position",
       with(on(1920, 1080, 640, 480, 4),
            [](t_layer_transform_input& in) {
              in.preset = "10, 20, 640, 480 / Corner";
              // Must have no effect. If the manual position won, the output point (10, 20) would
              // not land on the medium's corner.
              in.position = {300, 300, 100, 100};
            }),
       {{{10.0 / 1920, 20.0 / 1080}, {0, 0}}, {{650.0 / 1920, 500.0 / 1080}, {1, 1}}}},
      {"a preset of three numbers is built as 1:1",
       with(on(1920, 1080, 1280, 720, 5), [](t_layer_transform_input& in) { in.preset = "10, 20, 640 / Three"; }),
       {{{0, 0}, {-0.25, -0.25}}, {{1, 1}, {1.25, 1.25}}}},
      {"rotation 0 turns by 180 degrees",
       with(on(1920, 1080, 1280, 720, 0), [](t_layer_transform_input& in) { in.rotation = 0.0f; }),
       {{{0, 0}, {1, 1}}, {{1, 0}, {0, 1}}, {{0.25, 0.5}, {0.75, 0.5}}}},
      {"rotation 1 turns by 180 degrees too",
       with(on(1920, 1080, 1280, 720, 0), [](t_layer_transform_input& in) { in.rotation = 1.0f; }),
       {{{0, 0}, {1, 1}}, {{0, 1}, {1, 0}}}},
      {"rotation 0.75 turns by 90 degrees in the output's aspect",
       with(on(1000, 1000, 500, 500, 0), [](t_layer_transform_input& in) { in.rotation = 0.75f; }),
       {{{0, 0}, {1, 0}}, {{1, 0}, {1, 1}}, {{0.5, 0.5}, {0.5, 0.5}}}},
      {"scale 1 (500 %) enlarges about the centre",
       with(on(1920, 1080, 1280, 720, 0), [](t_layer_transform_input& in) { in.scale = 1.0f; }),
       {{{0, 0}, {0.4, 0.4}}, {{1, 1}, {0.6, 0.6}}}},
      {"translation 1 moves the sampled window one output width",
       with(on(1920, 1080, 1280, 720, 0), [](t_layer_transform_input& in) { in.translate_x = 1.0f; }),
       {{{0, 0}, {1, 0}}, {{1, 1}, {2, 1}}}},
      {"the medium's translation factors weigh the translation",
       with(on(1920, 1080, 1280, 720, 0),
            [](t_layer_transform_input& in) {
              in.translate_x = 1.0f;
              // The slider's middle, 0.5, means no shift and its ends one output size, so 0.75 is
              // half a height and 1 a full width. Weighed by the factors 2 and 0.5 this gives 1 in
              // y and 0.5 in x.
              in.translate_y = 0.75f;
              in.translation_factors = [](double, double) { return std::array<double, 2>{0.5, 2.0}; };
            }),
       {{{0, 0}, {0.5, 1}}}},
      {"a preload place works at the reduced size 480 x 270",
       with(on(1920, 1080, 1280, 720, 2), [](t_layer_transform_input& in) { in.reduced_reference = true; }),
       {{{0, 0}, {400.0 / 1280, 225.0 / 720}}, {{1, 1}, {880.0 / 1280, 495.0 / 720}}}},
      {"no medium size: the identity",
       on(1920, 1080, 0, 0, 2),
       {{{0, 0}, {0, 0}}, {{1, 1}, {1, 1}}}},
  };
  for (const t_case& c : cases) {
    SCOPED_TRACE(c.why);
    const t_layer_transform t = layer_texture_transform(c.input);
    // None of these cases has an empty target, not even the one without a medium size, which falls
    // back to the identity.
    EXPECT_FALSE(t.draws_nothing);
    for (const t_mapping& m : c.mappings) {
      const t_point got = apply(t, m.from);
      EXPECT_NEAR(got.x, m.to.x, 1e-5) << "from (" << m.from.x << ", " << m.from.y << ")";
      EXPECT_NEAR(got.y, m.to.y, 1e-5) << "from (" << m.from.x << ", " << m.from.y << ")";
    }
  }
}

TEST(LayerTextureTransform, NeutralFillIsTheIdentity) {
  const t_layer_transform t = layer_texture_transform(on(1920, 1080, 1280, 720, 0));
  // In a 4 x 4 matrix stored as 16 numbers the diagonal is at 0, 5, 10 and 15, the indices
  // divisible by 5. Default controls must therefore add no shift, turn or scale.
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(t.matrix[i], (i % 5 == 0) ? 1.0f : 0.0f, 1e-6f) << "element " << i;
}

// The slider ends stand in for the divisions by zero.
TEST(LayerTextureTransform, ZeroScaleSlidersStayFinite) {
  t_layer_transform_input in = on(1920, 1080, 1280, 720, 0);
  // The picture's size is divided by, so a plain 0 would put infinities into the matrix and from
  // there into each sampled coordinate.
  in.scale = 0.0f;
  t_layer_transform t = layer_texture_transform(in);
  for (float v : t.matrix) EXPECT_TRUE(std::isfinite(v));
  // The picture shrinks to a point: neighbouring output pixels sample far apart.
  const t_point a = apply(t, {0.49, 0.49}), b = apply(t, {0.51, 0.51});
  // The two points are 0.02 apart on the output. More than 10000 between their samples means a
  // magnification of the coordinates by over 500000, which leaves the picture no visible extent.
  EXPECT_GT(std::fabs(b.x - a.x), 1e4);
  EXPECT_GT(std::fabs(b.y - a.y), 1e4);
  in = on(1920, 1080, 1280, 720, 0);
  // A fresh input is used, so this slider is at zero alone and not together with the scale.
  in.scale_xy = 0.0f;
  t = layer_texture_transform(in);
  for (float v : t.matrix) EXPECT_TRUE(std::isfinite(v));
}

TEST(LayerTextureTransform, PixelwiseOntoNoSizeDrawsNothing) {
  // One side of zero is enough, as either would be divided by. The three cases cover the width,
  // the height and both.
  const t_layer_position sizes[] = {{10, 10, 0, 360}, {10, 10, 640, 0}, {0, 0, 0, 0}};
  for (const t_layer_position& p : sizes) {
    t_layer_transform_input in = on(1920, 1080, 1280, 720, 3);
    in.position = p;
    in.tiling = 3;  // even a repeating layer must not wrap back into the picture
    const t_layer_transform t = layer_texture_transform(in);
    EXPECT_TRUE(t.draws_nothing);
    for (float v : t.matrix) EXPECT_TRUE(std::isfinite(v));
    for (t_point u : {t_point{0, 0}, t_point{1, 1}, t_point{0.3, 0.8}}) {
      const t_point got = apply(t, u);
      // Each output point is sent to (-1, -1), outside the medium. Together with the clamp to the
      // border checked below, no texel of the picture is sampled; with GL_REPEAT, -1 would wrap
      // round to 0.
      EXPECT_FLOAT_EQ(got.x, -1.0);
      EXPECT_FLOAT_EQ(got.y, -1.0);
    }
    EXPECT_EQ(t.wrap_s, static_cast<uint32_t>(GL_CLAMP_TO_BORDER));
    EXPECT_EQ(t.wrap_t, static_cast<uint32_t>(GL_CLAMP_TO_BORDER));
  }
  // A preset with a size of 0 is the same case.
  t_layer_transform_input in = on(1920, 1080, 1280, 720, 4);
  // Just the width is 0 here. The preset's numbers go through the same check as the manual ones,
  // so mode 4 ends like mode 3.
  in.preset = "0, 0, 0, 1080 / Empty";
  EXPECT_TRUE(layer_texture_transform(in).draws_nothing);
}

TEST(LayerTextureTransform, TilingSetsWrapModes) {
  struct t_wraps {
    int tiling;
    uint32_t s, t;
  };
  // Tiling 1 repeats in x, 2 in y and 3 in both. Numbers outside 0 to 3 report 0, which is no GL
  // wrap mode.
  const t_wraps cases[] = {
      {0, GL_CLAMP_TO_BORDER, GL_CLAMP_TO_BORDER}, {1, GL_REPEAT, GL_CLAMP_TO_BORDER},
      {2, GL_CLAMP_TO_BORDER, GL_REPEAT},          {3, GL_REPEAT, GL_REPEAT},
      {4, 0, 0},                                   {-1, 0, 0},
  };
  for (const t_wraps& c : cases) {
    t_layer_transform_input in = on(1920, 1080, 1280, 720, 0);
    in.tiling = c.tiling;
    const t_layer_transform t = layer_texture_transform(in);
    EXPECT_EQ(t.wrap_s, c.s) << "tiling " << c.tiling;
    EXPECT_EQ(t.wrap_t, c.t) << "tiling " << c.tiling;
  }
}

TEST(LayerTextureTransform, PresetPositionClampedAndReported) {
  t_layer_transform_input in = on(1920, 1080, 640, 480, 4);
  in.preset = "10, 20, 640, 480 / Corner";
  std::optional<t_layer_position> p = layer_texture_transform(in).preset_position;
  ASSERT_TRUE(p);
  EXPECT_EQ(p->x, 10);
  EXPECT_EQ(p->y, 20);
  EXPECT_EQ(p->width, 640);
  EXPECT_EQ(p->height, 480);

  // Each number breaks a limit. With a 640 x 480 medium on 1920 x 1080 the output is the larger,
  // so x stops at -1920, y at 1080 and the width at 4 * 1920, while a negative height becomes 0.
  in.preset = "-99999, 99999, 99999, -5";
  p = layer_texture_transform(in).preset_position;
  ASSERT_TRUE(p);
  EXPECT_EQ(p->x, -1920);  // -max(Wm, Rw)
  EXPECT_EQ(p->y, 1080);
  EXPECT_EQ(p->width, 4 * 1920);
  EXPECT_EQ(p->height, 0);

  // The preset text is still set, so it is the mode alone that decides whether a position is
  // reported back to the controls.
  in.aspect_mode = 3;  // not a preset: the controls stay as they are
  EXPECT_FALSE(layer_texture_transform(in).preset_position);
}

TEST(LayerTextureTransform, PresetParsing) {
  struct t_parse {
    const char* text;
    bool four;
    t_layer_position p;
  };
  // The text is cut at the commas and what follows the slash is a label. Blanks before a number
  // are accepted, a piece such as x is skipped, and anything but exactly four usable numbers gives
  // no position.
  const t_parse cases[] = {
      {"0, 0, 1920, 1080 / FHD 1", true, {0, 0, 1920, 1080}},
      {"1920, 0, 1920, 1080", true, {1920, 0, 1920, 1080}},
      {"1, 2, x, 3, 4 / a piece that is no number is skipped", true, {1, 2, 3, 4}},
      {"-5,  6,7,8/ slash right after", true, {-5, 6, 7, 8}},
      {"1, 2, 3 / three", false, {}},
      {"1, 2, 3, 4, 5", false, {}},
      {"1 , 2, 3, 4 / a blank after a number spoils it", false, {}},
      {"1, 2, 3, 99999999999999999999 / out of range", false, {}},
      {"", false, {}},
  };
  for (const t_parse& c : cases) {
    const std::optional<t_layer_position> p = parse_position_preset(c.text);
    // Fatal on purpose: p is dereferenced below, which is allowed only when it holds a position.
    // Cases that expect none end at the next line.
    ASSERT_EQ(p.has_value(), c.four) << c.text;
    if (!p) continue;
    EXPECT_EQ(p->x, c.p.x) << c.text;
    EXPECT_EQ(p->y, c.p.y) << c.text;
    EXPECT_EQ(p->width, c.p.width) << c.text;
    EXPECT_EQ(p->height, c.p.height) << c.text;
  }
}

TEST(LayerTextureTransform, PreloadReferenceDivisor) {
  // The divisor brings the width down to 512 or less: 1920 / 4 and 3840 / 8 both give 480. A width
  // of 512 stays as it is, and 513 already needs 2.
  EXPECT_EQ(preload_reference_divisor(1920), 4);
  EXPECT_EQ(preload_reference_divisor(512), 1);
  EXPECT_EQ(preload_reference_divisor(320), 1);
  EXPECT_EQ(preload_reference_divisor(513), 2);
  EXPECT_EQ(preload_reference_divisor(3840), 8);
}

}  // namespace
