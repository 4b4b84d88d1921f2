// The interface zoom slider: its start state, the reset icon, its width with
// the icon, and where the icon lands when drawn in a real window.
#include <gtest/gtest.h>

#include <GL/glew.h>

#include "control_test_support.h"
#include "controls/zoom_slider.h"
#include "core/matrix_stack.h"
#include "core/process_state.h"

namespace {

using zvr_ctest::mouse;
using zvr_ctest::recording_parent;
using zvr_ctest::wp;

class ZoomSlider : public zvr_ctest::registry_test {};

TEST_F(ZoomSlider, StartsAtTheDefaultWithItsIconAsChildZero) {
  zvr_slider_ui_zoom zoom;
  EXPECT_FLOAT_EQ(zoom.getValue(), 0.5f);
  EXPECT_FLOAT_EQ(zoom.getDefaultValue(), 0.5f);
  for (const t_rect4f& r : {zoom.box, zoom.expanded_box, zoom.normal_box}) {
    EXPECT_FLOAT_EQ(r.x1, 0.0f);
    EXPECT_FLOAT_EQ(r.y1, 0.0f);
    EXPECT_FLOAT_EQ(r.x2, 1.0f);
    EXPECT_FLOAT_EQ(r.y2, 0.75f);
  }
  EXPECT_TRUE(zoom.horizontal);
  EXPECT_EQ(zoom.marker_sides, 2);  // the lower edge's marker
  EXPECT_EQ(zoom.resize_flags, 0);  // and no edge to drag, so the whole bar sets the value
  EXPECT_EQ(zoom.get_type_id(), 2);
  EXPECT_EQ(zoom.label, "User Interface Zoom Slider");  // no catalogue: the untranslated text
  EXPECT_EQ(zoom.icon.label, zoom.label);
  EXPECT_EQ(zoom.icon.parent.get(), static_cast<zvr_widget*>(&zoom));
  EXPECT_EQ(zoom.icon.child_index, 0);
  EXPECT_EQ(zoom.icon.skin_x1, 443u);
  EXPECT_EQ(zoom.icon.skin_x2, 512u);
  EXPECT_EQ(zoom.icon.skin_y1, 64u);
  EXPECT_EQ(zoom.icon.skin_y2, 119u);
  EXPECT_FALSE(zoom.icon.fading);
}

TEST_F(ZoomSlider, ReleasingTheIconResetsTheValueAndTellsTheOwner) {
  recording_parent owner;
  zvr_slider_ui_zoom zoom;
  zoom.set_parent(wp(&owner), 3);
  zoom.setValue(0.8f);
  owner.notices.clear();

  zoom.icon.on_mouse(mouse(0, 5, 5));  // a press alone changes nothing
  EXPECT_FLOAT_EQ(zoom.getValue(), 0.8f);
  EXPECT_TRUE(owner.notices.empty());

  zoom.icon.on_mouse(mouse(1, 5, 5));
  EXPECT_FLOAT_EQ(zoom.getValue(), 0.5f);
  ASSERT_EQ(owner.notices.size(), 1u);  // the slider's own value report, nothing forwarded
  EXPECT_EQ(owner.notices[0].index, 3);
  EXPECT_EQ(owner.notices[0].kind, 4);
  EXPECT_FLOAT_EQ(owner.notices[0].value, 0.5f);

  // Other kinds and other children are ignored.
  zoom.setValue(0.8f);
  zoom.child_changed(1, 0, 0, 1);
  zoom.child_changed(0, 0, 0, 0);
  EXPECT_FLOAT_EQ(zoom.getValue(), 0.8f);
}

TEST_F(ZoomSlider, WidthIncludesTheIconAndTheGap) {
  zvr_slider_ui_zoom zoom;
  EXPECT_FLOAT_EQ(zoom.get_width(), 1.0f);  // not drawn yet
  zoom.screen_rect = {10, 20, 110, 32};      // 100 x 12 pixels
  EXPECT_NEAR(zoom.get_width(), 1.14f, 1e-6);
  zoom.set_x2(0.9f);
  EXPECT_FLOAT_EQ(zoom.box.x2, 0.9f);
  EXPECT_FLOAT_EQ(zoom.expanded_box.x2, 0.9f);
  EXPECT_FLOAT_EQ(zoom.normal_box.x2, 0.9f);
}

class ZoomSliderDrawing : public zvr_ctest::gl_test {};

TEST_F(ZoomSliderDrawing, IconIsASquareAsHighAsTheSliderTwoPixelsRight) {
  zvr_slider_ui_zoom zoom;
  // 20 pixels per unit: a 100 x 20 pixel slider.
  zoom.set_box(0, 0, 5, 1);
  zoom.draw();
  EXPECT_NEAR(zoom.screen_rect.x2 - zoom.screen_rect.x1, 100.0f, 1e-3);
  EXPECT_NEAR(zoom.icon.screen_rect.x1, 102.0f, 1e-3);
  EXPECT_NEAR(zoom.icon.screen_rect.x2, 122.0f, 1e-3);
  EXPECT_NEAR(zoom.icon.screen_rect.y1, 0.0f, 1e-3);
  EXPECT_NEAR(zoom.icon.screen_rect.y2, 20.0f, 1e-3);
  glFinish();
  // The icon's grey background (no skin in tests), black in the gap.
  const auto icon = pixel(112, 10);
  EXPECT_NEAR(icon[0], 115, 3);
  EXPECT_NEAR(icon[2], 115, 3);
  EXPECT_EQ(pixel(101, 10)[0], 0);
  EXPECT_EQ(matrix_stack_depth(GL_MODELVIEW), 1);  // the matrix is as before

  // A slider one pixel high still gets a 2 x 2 pixel icon.
  begin_frame();
  zoom.set_box(0, 0, 5, 0.05f);
  zoom.draw();
  EXPECT_NEAR(zoom.icon.screen_rect.x1, 102.0f, 1e-3);
  EXPECT_NEAR(zoom.icon.screen_rect.x2 - zoom.icon.screen_rect.x1, 2.0f, 1e-3);
  EXPECT_NEAR(zoom.icon.screen_rect.y2 - zoom.icon.screen_rect.y1, 2.0f, 1e-3);
}

TEST_F(ZoomSliderDrawing, DraggingSetsTheValueAnOwnerScalesWith) {
  recording_parent owner;
  zvr_slider_ui_zoom zoom;
  zoom.set_parent(wp(&owner), 0);
  zoom.set_box(0, 0, 5, 1);
  zoom.draw();
  const t_rect4f r = zoom.screen_rect;
  zoom.on_mouse(mouse(0, 75, 10, {r.x1, r.y1, r.x2, r.y2}));
  zoom.on_mouse(mouse(1, 75, 10, {r.x1, r.y1, r.x2, r.y2}));
  EXPECT_NEAR(zoom.getValue(), 0.75f, 0.0011);  // the slider keeps steps of 1/1000
  ASSERT_FALSE(owner.notices.empty());
  // An owner's content scaled by the value over the default grows with it.
  begin_frame();
  matrix_scale(zoom.getValue() / zoom.getDefaultValue(), zoom.getValue() / zoom.getDefaultValue(), 1);
  zoom.draw();
  EXPECT_NEAR(zoom.screen_rect.x2 - zoom.screen_rect.x1, 100.0f * zoom.getValue() / 0.5f, 1e-2);
}

}  // namespace
