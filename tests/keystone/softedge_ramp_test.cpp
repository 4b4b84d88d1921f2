// The softedge ramp: the texel table of the default curves, the falling
// ramp's mirror, the tint cases, and the ramp drawn from a real texture.
#include <array>

#include "controls/spline_control.h"
#include "keystone/softedge_ramp.h"
#include "keystone_fixture.h"

namespace {

using zvr_ktest::keystone_test;

TEST_F(keystone_test, the_default_rising_ramp_has_its_texel_table) {
  auto e = element(5);
  const t_softedge_texels& row = e->softedge_texels();
  const struct {
    int texel, alpha;
  } table[] = {{0, 0}, {64, 0}, {128, 12}, {200, 119}, {232, 251}, {233, 255}, {255, 255}};
  for (const auto& t : table) {
    const std::size_t i = static_cast<std::size_t>(t.texel) * 4;
    EXPECT_EQ(row[i + 3], t.alpha) << t.texel;
    EXPECT_EQ(row[i + 0], 0) << t.texel;
    EXPECT_EQ(row[i + 1], 0) << t.texel;
    EXPECT_EQ(row[i + 2], 0) << t.texel;
  }
  auto falling = element(6);
  EXPECT_EQ(falling->softedge_texels()[0 * 4 + 3], 255);  // x = 1
  EXPECT_EQ(falling->softedge_texels()[255 * 4 + 3], 0);  // x = 1/256
  // Curves already there: nothing new.
  const zvr_splinecontrol* first = e->curves[0].get();
  e->create_softedge_curves();
  EXPECT_EQ(e->curves.size(), 4u);
  EXPECT_EQ(e->curves[0].get(), first);
}

TEST(softedge_ramp, tints_are_lifted_so_the_lowest_channel_is_zero) {
  const auto flat = [](double v) { return [v](double) { return v; }; };
  const struct {
    double red;
    std::array<int, 3> colour;
  } cases[] = {{1.0, {127, 0, 0}}, {0.0, {0, 127, 127}}, {0.5, {0, 0, 0}}};
  for (const auto& c : cases) {
    const t_softedge_texels row = compute_softedge_row(true, flat(0.5), flat(c.red), flat(0.5), flat(0.5));
    for (int k = 0; k < 3; ++k) EXPECT_EQ(row[100 * 4 + static_cast<std::size_t>(k)], c.colour[static_cast<std::size_t>(k)]) << c.red;
  }
  // A gamma that is no number gives alpha 0, not garbage.
  const t_softedge_texels nan_row =
      compute_softedge_row(true, flat(std::nan("")), flat(0.5), flat(0.5), flat(0.5));
  EXPECT_EQ(nan_row[3], 0);
}

TEST_F(keystone_test, a_curve_change_recomputes_the_ramp) {
  auto e = element(5);
  EXPECT_EQ(e->softedge_texels()[128 * 4 + 3], 12);
  e->curves[0]->set_points({{0.0, 1.0}, {1.0, 1.0}}, 0);
  e->child_changed(10001, 0.0f, 0.0f, 46);
  EXPECT_EQ(e->softedge_texels()[128 * 4 + 3], 255);
}

}  // namespace
