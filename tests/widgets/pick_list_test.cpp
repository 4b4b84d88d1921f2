/*
 * Checks the path from a drawn rectangle to the widget ids under a point: projecting a position to
 * window pixels and depth, collecting entries during a frame, and picking those that contain the
 * point. Picking runs on a local vector, while the collecting test uses the shared frame list and
 * so begins a frame first.
 */
#include <gtest/gtest.h>

#include <deque>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "widgets/pick_list.h"

namespace {

using ids = std::deque<zvr_widget_id>;

TEST(PickList, HitTestingReadsEdgesEitherCornerOrderAndDepth) {
  const std::vector<t_pick_entry> entries = {
      {0, 0, 100, 100, 1.0, 10},   // drawn first
      {50, 50, 150, 150, 1.0, 11},  // same depth, drawn later
      {120, 120, 80, 80, 0.9, 12},  // stored with x2 < x1 and y2 < y1, nearer
      {0, 0, 0, 0, 1.0, 13},        // a point
  };
  struct row {
    int x, y;
    ids expected;
    const char* why;
  };
  const row rows[] = {
      {10, 10, {10}, "inside one"},
      {75, 75, {10, 11}, "equal depths keep the drawing order"},
      {90, 90, {12, 10, 11}, "nearer first whatever the drawing order"},
      {100, 100, {12, 10, 11}, "on the edges of all three"},
      {120, 80, {12, 11}, "corner of the reversed rectangle"},
      {0, 0, {10, 13}, "a zero-size entry is hit on its point"},
      {151, 75, {}, "beside everything"},
      {-1, 50, {}, "left of the canvas"},
  };
  for (const row& r : rows) EXPECT_EQ(pick_ids_at(entries, r.x, r.y), r.expected) << r.why;
}

TEST(PickList, BeginFrameEmptiesAndAppendKeepsOrder) {
  // The argument only reserves room: two entries are appended and the size is two, with capacity
  // for at least four.
  pick_list_begin_frame(4);
  pick_list_append({0, 0, 1, 1, 1.0, 1});
  pick_list_append({0, 0, 1, 1, 1.0, 2});
  ASSERT_EQ(pick_list_entries().size(), 2u);
  EXPECT_EQ(pick_list_entries()[0].id, 1);
  EXPECT_GE(pick_list_entries().capacity(), 4u);
  pick_list_begin_frame(0);
  EXPECT_TRUE(pick_list_entries().empty());
}

TEST(PickList, ProjectionAsTheCanvasSetsItUp) {
  t_frame_snapshot frame;
  frame.viewport[2] = 1700;
  frame.viewport[3] = 1000;
  // With these planes depth is 1 - z / 10, so z = 0 gives 1 and z = 5 gives 0.5; raised widgets
  // come out nearer. One unit is 1700 / 17 = 100 pixels.
  frame.projection = glm::ortho(0.0f, 17.0f, 0.0f, 10.0f, -10.0f, 0.0f);
  const glm::mat4 identity(1.0f);
  const t_window_point corner = project_to_window(identity, frame, 1, 1);
  EXPECT_NEAR(corner.x, 100, 1e-3);
  EXPECT_NEAR(corner.y, 100, 1e-3);
  EXPECT_FLOAT_EQ(corner.depth, 1.0f);
  const t_window_point raised =
      project_to_window(glm::translate(identity, glm::vec3(0, 0, 5)), frame, 0, 0);
  EXPECT_FLOAT_EQ(raised.depth, 0.5f);
  // The viewport's origin is added to the result, so the world origin lands on (10, 20).
  frame.viewport[0] = 10;
  frame.viewport[1] = 20;
  const t_window_point shifted = project_to_window(identity, frame, 0, 0);
  EXPECT_FLOAT_EQ(shifted.x, 10);
  EXPECT_FLOAT_EQ(shifted.y, 20);
}

}  // namespace
