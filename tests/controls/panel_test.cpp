#include <GL/glew.h>
#include <gtest/gtest.h>

#include "control_test_support.h"
#include "controls/panel.h"
#include "core/gl_state_cache.h"
#include "core/scissor_state.h"

using namespace zvr_ctest;

namespace {

class PanelTest : public registry_test {};

TEST_F(PanelTest, GripDragsResizeWithinTheLimits) {
  struct row {
    float grip_x, grip_y;
    bool fix_w, fix_h;
    float x2, y1;
  };
  const row rows[] = {
      {12, -3, false, false, 12, -3},   // inside the ranges
      {30, -3, false, false, 20, -3},   // stops at the x2 limit
      {5, 1, false, false, 10, 0},      // not smaller than the set box
      {12, -15, false, false, 12, -8},  // stops at the y1 limit
      {12, -3, true, true, 10, 0},      // fixed: snapped back
  };
  for (const row& r : rows) {
    recording_parent parent;
    zvr_panel p;
    p.set_parent(wp(&parent), 3);
    p.set_box(0, 0, 10, 5);
    p.resize_limits = {0, -8, 20, 5};
    p.fix_width = r.fix_w;
    p.fix_height = r.fix_h;
    p.resize_pivot.transX = r.grip_x;
    p.resize_pivot.transY = r.grip_y;
    p.child_changed(0, 0, 0, -1);
    EXPECT_FLOAT_EQ(p.box.x2, r.x2) << r.grip_x;
    EXPECT_FLOAT_EQ(p.box.y1, r.y1) << r.grip_y;
    EXPECT_FLOAT_EQ(p.resize_pivot.transX, r.x2);
    EXPECT_FLOAT_EQ(p.resize_pivot.transY, r.y1);
    ASSERT_EQ(parent.notices.size(), 1u) << "forwarded in every case";
    EXPECT_EQ(parent.notices[0].index, 3);
    EXPECT_EQ(parent.notices[0].kind, -1);
  }
}

TEST_F(PanelTest, BoxOperationsMoveTheBaseBoxAndTheGripsY) {
  zvr_panel p;
  EXPECT_EQ(p.get_type_id(), 22);
  EXPECT_FLOAT_EQ(p.scrollbar.getValue(), 1.0f);
  EXPECT_FLOAT_EQ(p.scrollbar.thumb_size, 0.4f);
  p.set_box(1, -2, 4, 3);
  EXPECT_FLOAT_EQ(p.base_box.y1, -2.0f);
  EXPECT_FLOAT_EQ(p.resize_pivot.transY, -2.0f);
  p.set_x2(9);
  EXPECT_FLOAT_EQ(p.base_box.x2, 9.0f);
  EXPECT_FLOAT_EQ(p.resize_pivot.transX, 0.0f) << "x follows at the next draw";
  // Anything else from a child is only passed on.
  recording_parent parent;
  p.set_parent(wp(&parent), 1);
  p.child_changed(4, 0.5f, 0, 2.7f);
  EXPECT_FLOAT_EQ(p.box.x2, 9.0f);
  ASSERT_EQ(parent.notices.size(), 1u);
  EXPECT_EQ(parent.notices[0].kind, 2);
}

class PanelDrawTest : public gl_test {};

TEST_F(PanelDrawTest, ClipKeepsTheScrollBarStripFree) {
  struct row {
    float x2, y2;
    bool scrollbar;
    float width, height;
  };
  // 20 pixels a unit: a 5-unit panel is 100 pixels wide.
  const row rows[] = {{5, 4, true, 100 - 1 - 17, 78},
                      {5, 4, false, 99, 78},
                      {0.8f, 4, true, 0, 78},  // narrower than the strip: width 0, not negative
                      {5, 0.05f, true, 82, 0}};  // one pixel high: height 0, not negative
  for (const row& r : rows) {
    zvr_panel p;
    p.set_box(0, 0, r.x2, r.y2);
    p.show_scrollbar = r.scrollbar;
    begin_frame();
    gl_set_color(0.2f, 0.2f, 0.2f, 1.0f);
    p.draw();
    p.begin_clip();
    const zvr_scissorstate s = scissor_current();
    EXPECT_TRUE(s.enabled);
    EXPECT_FLOAT_EQ(s.width, r.width) << r.x2 << r.scrollbar;
    EXPECT_FLOAT_EQ(s.x, 1.0f);
    EXPECT_FLOAT_EQ(s.height, r.height);
    GLint box[4];
    glGetIntegerv(GL_SCISSOR_BOX, box);
    EXPECT_EQ(box[2], static_cast<int>(r.width));
    EXPECT_EQ(box[3], static_cast<int>(r.height)) << "GL took the box";
    p.end_clip();
    EXPECT_FALSE(scissor_current().enabled);
  }
}

TEST_F(PanelDrawTest, ScrollBarOnlyOnPanelsTallerThanAHundredPixels) {
  for (float height : {5.0f, 6.0f}) {  // 100 and 120 pixels
    zvr_panel p;
    p.set_box(0, 0, 8, height);
    begin_frame();
    gl_set_color(0.2f, 0.2f, 0.2f, 1.0f);
    p.draw();
    // The bar's track is white at 0.8 just left of the panel's right edge.
    const auto px = pixel(160 - 8, 10);
    if (height > 5.5f)
      EXPECT_GT(px[0], 150) << height;
    else
      EXPECT_NEAR(px[0], 51, 2) << height;
  }
}

}  // namespace
