// The element model and its pivot grid: a fresh grid, overlap columns,
// resampling onto another count, scale, rotation, the bounds on counts and
// scale, undo of a grid change and what a replaced grid costs.
#include <osc/OscOutboundPacketStream.h>
#include <osc/OscReceivedElements.h>

#include <array>
#include <cmath>

#include "keystone_fixture.h"
#include "widgets/widget_registry.h"

namespace {

using zvr_ktest::keystone_test;

// Pins the order that the other tests index by: columns from left to right, and within a column
// rows from the bottom up. The child code in the table equals column + row + 2, so the two pivots
// at (0, 1) and (1, 0) share the value 3.
TEST_F(keystone_test, a_fresh_element_has_its_corners_as_pivots) {
  auto e = element();
  EXPECT_EQ(zvr_keystone2element::get_type_name(e->type), "element");
  EXPECT_EQ(e->element_name, "element");
  EXPECT_EQ(e->helper_texture, "Video");
  EXPECT_FLOAT_EQ(e->base.fopacity, 0.2f);
  EXPECT_EQ(e->base.iscale, 100);
  EXPECT_EQ(e->base.frotation, 0.0);
  ASSERT_EQ(e->base.pivots.size(), 4u);
  const struct {
    float x, y;
    double u, v;
    int child_code;
    const char* label;
  } expected[] = {{-0.5f, -0.5f, 0, 0, 2, "1"}, {-0.5f, 0.5f, 0, 1, 3, "2"},
                  {0.5f, -0.5f, 1, 0, 3, "3"}, {0.5f, 0.5f, 1, 1, 4, "4"}};
  for (std::size_t k = 0; k < 4; ++k) {
    const zvr_keystone2pivot& p = *e->base.pivots[k];
    EXPECT_FLOAT_EQ(p.transX, expected[k].x) << k;
    EXPECT_FLOAT_EQ(p.transY, expected[k].y) << k;
    EXPECT_DOUBLE_EQ(p.u_coord, expected[k].u) << k;
    EXPECT_DOUBLE_EQ(p.v_coord, expected[k].v) << k;
    EXPECT_EQ(p.child_index, expected[k].child_code) << k;
    EXPECT_EQ(p.label, expected[k].label) << k;
    EXPECT_EQ(p.owner, e.get());
  }
}

TEST_F(keystone_test, type_names_follow_the_kind) {
  const struct {
    int type;
    const char* name;
  } cases[] = {{0, "element"}, {3, "element"},   {4, "bitmask"},     {5, "softedge"}, {6, "softedge"},
               {7, "unknown"}, {8, "grabber_dmx"}, {9, "grabber_ip"}, {10, "unknown"}, {-1, "unknown"}, {11, "unknown"}};
  for (const auto& c : cases) EXPECT_EQ(zvr_keystone2element::get_type_name(c.type), c.name) << c.type;
}

// The default overlap of 0.1 is added outside the 0..1 texture range: kind 1 widens the right edge
// to 1.1, kind 2 the left edge to -0.1 and kind 3 both. The positions on the output stay put.
TEST_F(keystone_test, overlap_widens_only_the_outer_texture_columns) {
  const struct {
    int type;
    double first_u, last_u;
  } cases[] = {{0, 0.0, 1.0}, {1, 0.0, 1.1}, {2, -0.1, 1.0}, {3, -0.1, 1.1}};
  for (const auto& c : cases) {
    auto e = element(c.type);
    EXPECT_NEAR(pivot(*e, 0, 0).u_coord, c.first_u, 1e-6) << c.type;
    EXPECT_NEAR(pivot(*e, 1, 1).u_coord, c.last_u, 1e-6) << c.type;
    EXPECT_FLOAT_EQ(pivot(*e, 0, 0).transX, -0.5f) << c.type;
    EXPECT_FLOAT_EQ(pivot(*e, 1, 0).transX, 0.5f) << c.type;
  }
}

TEST_F(keystone_test, a_refined_grid_keeps_the_warp_and_the_old_pivots_live_for_undo) {
  auto e = element();
  pivot(*e, 1, 1).transX = 0.9f;  // a warped corner
  pivot(*e, 1, 1).u_coord = 0.8;
  e->store_undo_checkpoint(ignore_lock);
  // A weak pointer, so it shows whether something else keeps the old grid alive once the element
  // has dropped it.
  const zvr_wptr<zvr_keystone2pivot> old_corner = e->base.pivots[3];

  // The count is set first and create_pivots then resamples the old grid onto it. The centre
  // becomes (-0.5 - 0.5 + 0.5 + 0.9) / 4 = 0.1, and the middle of the right edge (0.5 + 0.9) / 2 =
  // 0.7.
  e->base.inumpivots = 3;
  e->create_pivots(false);
  ASSERT_EQ(e->base.pivots.size(), 9u);
  // Bilinear mid-points of the old corners, the warped one included.
  EXPECT_NEAR(pivot(*e, 1, 1).transX, (-0.5 - 0.5 + 0.5 + 0.9) / 4, 1e-6);
  EXPECT_NEAR(pivot(*e, 2, 1).transX, (0.5 + 0.9) / 2, 1e-6);
  EXPECT_NEAR(pivot(*e, 2, 2).u_coord, 0.8, 1e-6);
  EXPECT_NEAR(pivot(*e, 1, 1).grid_s, 0.5, 1e-7);
  EXPECT_EQ(pivot(*e, 2, 2).label, "9");
  ASSERT_TRUE(old_corner);  // kept by the checkpoint
  // Records the refined grid as a step of its own, so that the undo below goes from it back to the
  // 2 x 2 grid.
  e->store_undo_checkpoint(ignore_lock);

  e->undo();
  EXPECT_EQ(e->base.inumpivots, 2);
  ASSERT_EQ(e->base.pivots.size(), 4u);
  // The same object and not an equal copy, so references held to the old pivot are valid again
  // after the undo.
  EXPECT_EQ(e->base.pivots[3].get(), old_corner.get());
}

TEST_F(keystone_test, replaced_grids_live_only_as_long_as_the_undo_steps_that_name_them) {
  auto e = element();
  const auto rebuild = [&](int rounds) {
    for (int i = 0; i < rounds; ++i) {
      // Alternates between 3 and 4 so that every round asks for a different count and replaces the
      // grid, with 9 or 16 pivots.
      e->base.inumpivots = 3 + i % 2;
      e->create_pivots(false);
      e->store_undo_checkpoint(ignore_lock);
    }
    return g_widgetregistry->live_widget_count();
  };
  // The first 40 rounds fill the history. The second 40 end on the same alternation, so the steps
  // still held name the same mix of grids and the counts can be compared exactly.
  const std::size_t settled = rebuild(40);
  EXPECT_EQ(rebuild(40), settled);  // bounded by "undo_steps", not by the rounds
  const zvr_wptr<zvr_keystone2pivot> one = e->base.pivots[0];
  e.reset();
  EXPECT_FALSE(one);  // the pivots go with their element
}

// Scaling is relative to the scale applied last: 0.5 * 50 / 100 gives 0.25, and going back 0.25 *
// 100 / 50 gives 0.5. Texture coordinates take no part in it.
TEST_F(keystone_test, scale_halves_and_restores_the_positions) {
  auto e = element();
  e->base.iscale = 50;
  e->apply_scale();
  EXPECT_FLOAT_EQ(pivot(*e, 1, 1).transX, 0.25f);
  EXPECT_FLOAT_EQ(pivot(*e, 0, 0).transY, -0.25f);
  EXPECT_DOUBLE_EQ(pivot(*e, 1, 1).u_coord, 1.0);
  e->base.iscale = 100;
  e->apply_scale();
  EXPECT_FLOAT_EQ(pivot(*e, 1, 1).transX, 0.5f);
  EXPECT_TRUE(e->mesh_dirty);
}

TEST_F(keystone_test, a_quarter_turn_on_a_wide_output_follows_its_aspect) {
  set_render_size(200, 100);
  auto e = element();
  zvr_keystone2pivot& p = pivot(*e, 1, 0);
  p.transX = 0.5f;
  p.transY = 0.0f;
  // The angle is in hundredths of a degree, so this is 90 degrees. On a 200 x 100 output the pivot
  // lies 0.5 * 200 = 100 pixels right of the centre; turned, it lies 100 pixels below it, which is
  // 1.0 of the height.
  e->base.frotation = 9000;
  e->apply_rotation();
  EXPECT_NEAR(p.transX, 0.0, 1e-6);
  EXPECT_NEAR(p.transY, -1.0, 1e-6);
  // The turn already made is remembered in applied_rotation and only the difference is applied, so
  // repeated calls do not add up.
  e->apply_rotation();  // no change pending: nothing moves
  EXPECT_NEAR(p.transY, -1.0, 1e-6);
  EXPECT_EQ(e->base.applied_rotation, 9000.0);
}

TEST_F(keystone_test, pivot_counts_and_scales_outside_the_model_are_bounded_with_a_message) {
  const struct {
    int asked, used;
  } counts[] = {{1, 2}, {0, 2}, {-5, 2}, {9, 8}, {1 << 30, 8}};
  // The last request squared does not fit an int, so the count has to be bounded before the number
  // of pivots is worked out from it.
  for (const auto& c : counts) {
    log.clear();
    auto e = element();
    e->base.inumpivots = c.asked;
    e->create_pivots(false);
    EXPECT_EQ(e->base.inumpivots, c.used) << c.asked;
    EXPECT_EQ(e->base.pivots.size(), static_cast<std::size_t>(c.used * c.used)) << c.asked;
    EXPECT_TRUE(log.contains("K010:")) << c.asked;
  }
  auto e = element();
  e->base.iscale = 0;
  // A scale of 0 would collapse all positions onto one point and no later scale could restore
  // them, so it is put back to 100 and the pivots stay where they were.
  e->apply_scale();
  EXPECT_TRUE(log.contains("K012:"));
  EXPECT_EQ(e->base.iscale, 100);
  EXPECT_FLOAT_EQ(pivot(*e, 1, 1).transX, 0.5f);
  e->base.applied_scale = 0;  // as a snapshot of a broken state could leave it
  // The new scale is divided by the applied one, which is 0 here; the result must still be finite.
  e->base.iscale = 50;
  e->apply_scale();
  EXPECT_TRUE(std::isfinite(pivot(*e, 1, 1).transX));
}

TEST_F(keystone_test, pivot_animation_states_interpolate_within_the_recorded_range) {
  auto e = element();
  zvr_keystone2pivot& p = pivot(*e, 0, 0);
  p.store_state(2);  // three copies of the present state
  EXPECT_EQ(p.states.size(), 3u);
  p.states[0].transX = 0.0;
  p.states[1].transX = 1.0;
  p.states[1].r = 0.0f;
  p.states[2].transX = 2.0;
  // A quarter of the way from state 0 to state 1: x is 0 + 0.25 * 1 = 0.25, and red falls from 1
  // to 0, giving 0.75.
  p.apply_state(0.25f);
  EXPECT_FLOAT_EQ(p.transX, 0.25f);
  EXPECT_FLOAT_EQ(p.colour[0], 0.75f);
  p.apply_state(2.5f);  // past the last state: the last state
  EXPECT_FLOAT_EQ(p.transX, 2.0f);
  // With three states, 2.5 is still accepted and held at the last one, while 3.0 and negative
  // values are ignored. The odd value 7 would be overwritten if either call applied a state.
  p.transX = 7.0f;
  p.apply_state(3.0f);
  p.apply_state(-0.1f);
  EXPECT_FLOAT_EQ(p.transX, 7.0f);
}

TEST_F(keystone_test, a_helper_picture_is_mapped_by_the_grid_and_video_by_the_pivots_coordinates) {
  auto e = element();
  pivot(*e, 1, 1).u_coord = 0.5;  // the far corner shows the middle of the source
  const auto far_corner_s = [&] {
    // Assigning helper_texture directly does not mark the mesh, so without this line the old
    // vertices would be read again.
    e->mesh_dirty = true;
    e->rebuild_mesh_if_dirty();
    // A vertex takes 8 floats and the far corner is the last vertex, so size - 8 is its start and
    // offset 6 its s coordinate.
    return e->mesh_vertices()[e->mesh_vertices().size() - 8 + 6];
  };
  for (const char* video : {"Video", ""}) {
    e->helper_texture = video;
    EXPECT_FLOAT_EQ(far_corner_s(), 0.5f) << video;
  }
  e->helper_texture = "Raster_White";
  // The pivot's own u of 0.5 is ignored for a helper picture; the corner gets its grid position,
  // 1.0.
  EXPECT_FLOAT_EQ(far_corner_s(), 1.0f);
  EXPECT_EQ(e->rendered_source(), (std::pair<int32_t, int32_t>{0, 0}));
  e->helper_texture = "Video";
  e->video_track_number = 3;
  e->video_layer_number = 2;
  EXPECT_EQ(e->rendered_source(), (std::pair<int32_t, int32_t>{3, 2}));
  auto softedge = element(5);
  softedge->video_track_number = 3;
  EXPECT_EQ(softedge->rendered_source(), (std::pair<int32_t, int32_t>{0, 0}));  // shows its ramp
}

// The type of value picks the OSC argument type, so a test can send a float or an integer to the
// same address.
template <class T>
bool osc_to(zvr_widget& w, const char* address, T value) {
  // The received packet reads straight from this buffer, so it has to live until receive_osc
  // returns. The 256 bytes must hold the padded address, the type tag and the value.
  std::array<char, 256> buffer{};
  osc::OutboundPacketStream out(buffer.data(), buffer.size());
  out << osc::BeginMessage(address) << value << osc::EndMessage;
  const osc::ReceivedPacket packet(out.Data(), static_cast<osc::osc_bundle_element_size_t>(out.Size()));
  return w.receive_osc(osc::ReceivedMessage(packet), "");
}

TEST_F(keystone_test, osc_positions_are_clamped_and_the_output_mesh_follows) {
  auto e = element();
  zvr_keystone2pivot& p = pivot(*e, 0, 0);
  // Cleared by hand so that a set flag afterwards can only come from the message.
  e->mesh_dirty = false;
  EXPECT_TRUE(osc_to(p, "/zvr/keystone/element/1/pivot/col/1/row/1/xposition", 2.0f));
  EXPECT_FLOAT_EQ(p.transX, 1.5f);
  EXPECT_TRUE(e->mesh_dirty);  // else the output would keep the old mesh
  EXPECT_TRUE(osc_to(p, "/zvr/keystone/element/1/pivot/col/1/row/1/yposition", static_cast<osc::int32>(-3)));
  EXPECT_FLOAT_EQ(p.transY, -0.5f);
  // NaN compares false with both bounds and could slip through a plain clamp. The message is still
  // taken as handled, but the position stays at the 1.5 set before.
  EXPECT_TRUE(osc_to(p, "/zvr/keystone/element/1/pivot/col/1/row/1/xposition", std::nanf("")));
  EXPECT_FLOAT_EQ(p.transX, 1.5f);
}

TEST_F(keystone_test, pivots_tell_their_element_unless_the_guard_is_raised) {
  auto e = element();
  e->mesh_dirty = false;
  pivot(*e, 0, 0).notify_changed();
  EXPECT_TRUE(e->mesh_dirty);
  e->mesh_dirty = false;
  {
    // The guard holds until the closing brace. store_state(0) stands between the two apply_state
    // calls so that the second has a recorded state to apply, and even then the mesh must stay
    // unmarked.
    const keystone_update_scope guard;
    pivot(*e, 0, 0).apply_state(0.0f);
    pivot(*e, 0, 0).store_state(0);
    pivot(*e, 0, 0).apply_state(0.0f);
  }
  EXPECT_FALSE(e->mesh_dirty);
}

}  // namespace
