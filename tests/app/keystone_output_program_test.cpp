// The running program's output window with keystone elements: the editor's
// one-beamer layout shows the picture unchanged; one element made by the
// test over the left half of the output shows the picture squeezed there
// and nothing beside it; a moved corner bends it; the element shows a
// track's own picture; without elements the output passes through unmapped.
#include <gtest/gtest.h>

#include <GL/glew.h>

#include <string>

#include "app/gl_canvas.h"
#include "app/output_window.h"
#include "app/render.h"
#include "app/zvr_app.h"
#include "keystone/keystone_element.h"
#include "output_pictures.h"
#include "real_output_window.h"
#include "test_environment.h"

namespace {

using zvr_test::t_rgb;

const t_rgb k_red{220, 30, 40};
const t_rgb k_black{0, 0, 0};

class RealKeystoneOutput : public zvr_test::real_keystone_output_test {};

TEST_F(RealKeystoneOutput, OneElementWarpsTheOutputAndWithoutElementsItPassesThrough) {
  // The keystone editor's start: one element over the whole output.
  ASSERT_EQ(g_render->keystone_elements.size(), 1u);
  show_still("keystone-red", k_red, 0);

  wxImage shown;
  ASSERT_TRUE(frames_until_pixel(480, 180, k_red, shown));
  for (const wxPoint& p : {wxPoint(4, 4), wxPoint(635, 355), wxPoint(160, 180)})
    EXPECT_TRUE(zvr_test::near(zvr_test::pixel(shown, p.x, p.y), k_red, 3)) << p.x << "," << p.y;
  // The one element at its identity warp through a white mask changes nothing: the pass is skipped.
  EXPECT_EQ(g_render->keystone_texture, g_render->output_texture);

  // The test's element alone: the composed output squeezed into the left half.
  canvas_->SetCurrent(*session_->app().get_glcontext());
  g_render->keystone_elements.clear();
  using rect = zvr_keystone2element::rect;
  const zvr_wptr<zvr_keystone2element> element = g_render->keystone_elements.add(
      std::make_shared<zvr_keystone2element>(rect{{0.0f, 0.0f, 0.5f, 1.0f}}, rect{{0.0f, 0.0f, 1.0f, 1.0f}}, 0.0f,
                                             8, 0));
  ASSERT_TRUE(frames_until_pixel(480, 180, k_black, shown));
  EXPECT_TRUE(zvr_test::near(zvr_test::pixel(shown, 160, 180), k_red, 3));
  EXPECT_TRUE(zvr_test::near(zvr_test::pixel(shown, 4, 4), k_red, 3));
  EXPECT_TRUE(zvr_test::near(zvr_test::pixel(shown, 330, 180), k_black, 3));

  // The top right corner pulled to the output's right edge: the top rows widen.
  zvr_keystone2pivot& corner = *element->base.pivots[3];
  corner.transX = 1.0f;
  corner.notify_changed();
  ASSERT_TRUE(frames_until_pixel(600, 6, k_red, shown));
  EXPECT_TRUE(zvr_test::near(zvr_test::pixel(shown, 600, 354), k_black, 3));  // the bottom stays in the left half

  // The first track's own picture, rendered for the element at the render size; a
  // track that does not exist shows the black default texture.
  element->video_track_number = 1;
  ASSERT_TRUE(frames_until_pixel(160, 180, k_red, shown));
  EXPECT_TRUE(zvr_test::near(zvr_test::pixel(shown, 600, 354), k_black, 3));
  element->video_track_number = 9;
  ASSERT_TRUE(frames_until_pixel(160, 180, k_black, shown));

  canvas_->SetCurrent(*session_->app().get_glcontext());
  g_render->keystone_elements.remove(element.get());
  EXPECT_FALSE(element);  // nothing else held it
  ASSERT_TRUE(frames_until_pixel(480, 180, k_red, shown));
  EXPECT_TRUE(zvr_test::near(zvr_test::pixel(shown, 4, 4), k_red, 3));
}

}  // namespace
