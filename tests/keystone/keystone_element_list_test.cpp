// The element list: drawing order and lifts, a source shown by several
// elements prepared once per frame, and owners handed back on removal.
#include "keystone/keystone_element_list.h"
#include "keystone_fixture.h"

namespace {

using zvr_ktest::keystone_test;

// Counts the frames it was asked to prepare its source.
class counting_element : public zvr_keystone2element {
 public:
  counting_element(int track, int layer)
      : zvr_keystone2element({{0, 0, 1, 1}}, {{0, 0, 1, 1}}, 0.0f, 4, 0) {
    video_track_number = track;
    video_layer_number = layer;
  }
  void before_draw_and_render() override { ++prepared; }
  void bind_output_texture() override {}
  void draw_output() override { ++drawn; }
  int prepared = 0;
  int drawn = 0;
};

TEST_F(keystone_test, a_source_several_elements_show_is_prepared_once_a_frame) {
  zvr_keystone_element_list list;
  auto a = std::make_shared<counting_element>(2, 0);
  auto b = std::make_shared<counting_element>(2, 0);
  auto c = std::make_shared<counting_element>(2, 1);
  auto d = std::make_shared<counting_element>(0, 0);
  for (const auto& e : {a, b, c, d}) list.add(e);
  list.before_draw_and_render();
  EXPECT_EQ(a->prepared + b->prepared, 1);
  EXPECT_EQ(c->prepared, 1);
  EXPECT_EQ(d->prepared, 1);  // the composed output: nothing to render, the element decides
  float z = 0.0f;
  list.render_elements(z);
  EXPECT_NEAR(z, 0.04f, 1e-6);
  EXPECT_EQ(a->drawn + b->drawn + c->drawn + d->drawn, 4);
}

TEST_F(keystone_test, a_removed_element_lives_only_while_its_owner_is_held) {
  zvr_keystone_element_list list;
  const zvr_wptr<zvr_keystone2element> kept = list.add(element());
  const zvr_wptr<zvr_keystone2element> dropped = list.add(element());
  auto owner = list.remove(kept.get());
  ASSERT_NE(owner, nullptr);
  EXPECT_EQ(list.size(), 1u);
  EXPECT_EQ(list.remove(kept.get()), nullptr);
  list.clear();
  EXPECT_FALSE(dropped);
  EXPECT_TRUE(kept);
  owner.reset();
  EXPECT_FALSE(kept);
}

}  // namespace

namespace {

// Scales the texture matrix as it binds, and records the matrix it found.
class texture_scaling_element : public counting_element {
 public:
  texture_scaling_element() : counting_element(0, 0) {}
  void bind_output_texture() override {
    found = matrix_get(GL_TEXTURE)[0][0];
    const int mode = matrix_current_mode();
    matrix_mode(GL_TEXTURE);
    matrix_scale(2.0f, 2.0f, 1.0f);
    matrix_mode(mode);
  }
  float found = 0.0f;
};

TEST_F(keystone_test, every_element_starts_from_the_passs_texture_matrix) {
  matrix_stacks_reset();
  zvr_keystone_element_list list;
  auto a = std::make_shared<texture_scaling_element>();
  auto b = std::make_shared<texture_scaling_element>();
  list.add(a);
  list.add(b);
  float z = 0.0f;
  list.render_elements(z);
  EXPECT_FLOAT_EQ(a->found, 1.0f);
  EXPECT_FLOAT_EQ(b->found, 1.0f) << "the first element's texture matrix reached the second";
  EXPECT_FLOAT_EQ(matrix_get(GL_TEXTURE)[0][0], 1.0f);
  EXPECT_EQ(matrix_current_mode(), GL_MODELVIEW);
}

}  // namespace
