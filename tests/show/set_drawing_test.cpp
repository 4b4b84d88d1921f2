// The set's grid as drawn: cells flow left to right and wrap by their
// width, four collapsed or three expanded to a row; the scroll bar's thumb
// follows the measured content.
#include <GL/glew.h>

#include <vector>

#include "core/matrix_stack.h"
#include "set_fixture.h"
#include "widget_frame.h"

namespace zvr_stest {
namespace {

class set_drawing_test : public set_fixture {
 protected:
  // One widget pass over a 900 x 600 canvas with the set over its left half.
  void draw_frame() {
    zvr_test::begin_widget_frame(900, 600);
    set().set_box(0.0f, 0.0f, 8.5f, 17.0f * 600.0f / 900.0f);
    set().draw();
  }
  // The rows of the cells, top first: how many cells share each bottom edge.
  std::vector<int> row_sizes() const {
    std::vector<int> rows;
    float last_top = -1.0f;
    for (const zvr_wptr<zvr_patch>& p : set_->patches) {
      if (rows.empty() || p->screen_rect.y2 != last_top) rows.push_back(0);
      last_top = p->screen_rect.y2;
      ++rows.back();
    }
    return rows;
  }
};

TEST_F(set_drawing_test, an_empty_set_shows_a_full_thumb_and_the_step_buttons_along_the_bottom) {
  draw_frame();
  draw_frame();
  EXPECT_FLOAT_EQ(set().scrollbar.thumb_size, 1.0f);
  EXPECT_GT(set().screen_rect.x2, set().screen_rect.x1);
  // first, play, prev, next: 50 x 50 pixels, 60 apart, 10 above the bottom.
  for (std::size_t i = 0; i < set().step_buttons.size(); ++i) {
    const t_rect4f& r = set().step_buttons[i]->screen_rect;
    EXPECT_NEAR(r.x1 - set().screen_rect.x1, 60.0f * static_cast<float>(i), 0.5f) << i;
    EXPECT_NEAR(r.y1 - set().screen_rect.y1, 10.0f, 0.5f) << i;
    EXPECT_NEAR(r.x2 - r.x1, 50.0f, 0.5f) << i;
    EXPECT_NEAR(r.y2 - r.y1, 50.0f, 0.5f) << i;
  }
}

TEST_F(set_drawing_test, collapsed_cells_fit_four_to_a_row_and_expanded_ones_three) {
  for (int i = 0; i < 10; ++i) add_patch("");
  draw_frame();
  EXPECT_EQ(row_sizes(), (std::vector<int>{4, 4, 2}));
  for (std::size_t i = 1; i < 4; ++i)
    EXPECT_LT(set().patches[i - 1]->screen_rect.x2, set().patches[i]->screen_rect.x1) << "left to right";

  // Expanding runs over two frames (0.5 per frame) and the box follows a frame later.
  for (const zvr_wptr<zvr_patch>& p : set().patches) p->toggle_expansion();
  for (int f = 0; f < 4; ++f) draw_frame();
  EXPECT_FLOAT_EQ(set().patches[0]->expansion, 1.0f);
  EXPECT_FLOAT_EQ(set().patches[0]->expansion_direction, 0.0f);
  EXPECT_EQ(row_sizes(), (std::vector<int>{3, 3, 3, 1}));
  // A full row ends left of the scroll bar's strip, which the grid's clip keeps.
  EXPECT_LE(set().patches[2]->screen_rect.x2, set().screen_rect.x2 - 27.0f);
  // Four rows of content are measured for the scroll bar: the thumb shrinks.
  EXPECT_LT(set().scrollbar.thumb_size, 1.0f);
  EXPECT_GE(set().scrollbar.thumb_size, 0.1f);
}

}  // namespace
}  // namespace zvr_stest
