// Drawing of the preload bank's grid and of its places.
#include <GL/glew.h>

#include <algorithm>
#include <cmath>

#include "preload/preload_bank.h"
#include "controls/control_drawing.h"
#include "core/flat_shapes.h"
#include "core/gl_state_cache.h"
#include "core/matrix_stack.h"
#include "core/scissor_state.h"

namespace {

constexpr float bank_grey = 0.15f;
constexpr float control_grey = 0.45f;
constexpr float outline_grey = 0.25f;

// Sorts the corners of inner first, so a rectangle with swapped corners still compares correctly;
// outer must already be ordered. Touching edges count as inside: y 40 to 10 lies inside 10 to 50.
bool inside(const t_rect4f& inner, const t_rect4f& outer) {
  const float ix1 = std::min(inner.x1, inner.x2), ix2 = std::max(inner.x1, inner.x2);
  const float iy1 = std::min(inner.y1, inner.y2), iy2 = std::max(inner.y1, inner.y2);
  return ix1 >= outer.x1 && ix2 <= outer.x2 && iy1 >= outer.y1 && iy2 <= outer.y2;
}

}  // namespace

void zvr_preloadspacebase::draw() {
  // The open view covers the page (the bank sets the clip's box for it);
  // the closed tile is the button's cell.
  if (place_open) {
    clip.draw_settings();
    return;
  }
  // Set again on every closed draw, because the open view gives the clip the whole bank's box.
  // Without this a place just closed would keep that size.
  clip.box = button.box;
  if (clip.media) {
    clip.draw_compact();
    return;
  }
  z_offset_scope z;
  gl_set_color(bank_grey, bank_grey, bank_grey, 1.0f);
  button.draw();
  // An empty place that is partly scrolled out of the bank keeps its face but gets no outline.
  if (inside(button.screen_rect, bank_rect)) {
    z.step(0.01f);
    gl_set_color(outline_grey, outline_grey, outline_grey, 1.0f);
    button.draw_outline();
  }
}

void zvr_preloadbank::draw() {
  // Another page of the editor is shown: no quad, no pick entries.
  if (!preload_page_shown()) return;
  modelview_scope keep;
  z_offset_scope z;
  bool any_open = false;
  for (const auto& p : places)
    if (p && p->is_settings_open()) any_open = true;
  // Once no place reports itself open, the pointer left from an earlier frame is dropped;
  // otherwise the large view below would still be drawn.
  if (!any_open) open_place.release();

  // The bank's own quad and pick entry.
  gl_set_color(bank_grey, bank_grey, bank_grey, 1.0f);
  zvr_widget::draw();
  const t_rect4f bank_screen = screen_rect;
  const float pixel_w = bank_screen.x2 - bank_screen.x1;
  const float pixel_h = bank_screen.y2 - bank_screen.y1;
  const float box_w = box.x2 - box.x1;
  const float box_h = box.y2 - box.y1;
  // Leaves before the first push_scissor, so pushes and pops stay paired, and before the division
  // by pixel_w.
  if (pixel_w <= 0.0f || pixel_h <= 0.0f || box_w <= 0.0f) return;
  // A box 2 units wide over 800 pixels gives 0.0025, so a length of 24 pixels is 0.06 units.
  const float unit = box_w / pixel_w;  // model units per pixel; square pixels

  int32_t visible_rows = 0;
  zvr_scissorstate saved;
  push_scissor(saved, bank_screen.x1, bank_screen.y1, bank_screen.x2, bank_screen.y2);
  {
    modelview_scope grid_origin;
    matrix_translate(box.x1, box.y2, 0.0f);
    z.step(0.01f);
    float top_room = 0.0f;  // room taken above the grid, in units
    // The IO map lies right of the zoom slider; pulled open, its panel
    // pushes the grid down rather than covering it.
    float map_room = 0.0f;
    if (!any_open)
      if (zvr_widget* map = io_map.get()) {
        map->set_box(box.x1 + box_w / 4.0f + 24.0f * unit, box.y1, box.x2, box.y2);
        if (editor_links.io_map_height) map_room = std::max(0.0f, editor_links.io_map_height());
      }
    if (!any_open) {
      modelview_scope zoom;
      matrix_translate(4.0f * unit, -20.0f * unit, 0.0f);
      // The slider's box is the unit square, so this scale alone makes it a quarter of the bank
      // wide and 20 pixels high.
      matrix_scale(box_w / 4.0f, 20.0f * unit, 1.0f);
      zoom_slider.set_box(0.0f, 0.0f, 1.0f, 1.0f);
      gl_set_color(control_grey, control_grey, control_grey, 1.0f);
      zoom_slider.draw();
      // The slider takes 20 pixels and leaves a gap of 4; a map reaching further down wins, with 2
      // pixels below it. While a place is open the room stays 0.
      top_room = std::max(24.0f * unit, map_room + 2.0f * unit);
    }
    matrix_translate(0.0f, -top_room, 0.0f);

    if (!places.empty() && places.front()) {
      const zvr_preloadspacebase& first = *places.front();
      const float w = first.get_cell_width();
      const float g = first.get_cell_gap();
      const float pitch_x = w + g;
      // A flat place gives a pitch of 0, which skips the whole grid below.
      const float pitch_y = first.is_flat() ? 0.0f : first.get_cell_height() + first.get_row_gap();
      // One gap more on each side of the columns: cells 1 wide with a gap of 0.1 in 4 columns give
      // 0.2 + 4.4 = 4.6. The scale then fits this span into the bank's width less 17 pixels.
      const float span = 2.0f * g + static_cast<float>(columns) * pitch_x;
      if (span > 0.0f && pitch_y > 0.0f) {
        const float scale = (box_w - 17.0f * unit) / span;
        const float grid_h = box_h - top_room;
        visible_rows = static_cast<int32_t>(std::trunc(grid_h / (pitch_y * scale)));
        const int32_t hidden = rows - visible_rows;
        const float scroll = scroll_bar.getValue();
        matrix_scale(scale, scale, 1.0f);
        // Counted in rows, after the scale. With 10 rows of which 4 fit, hidden is 6: scroll 1
        // shifts the grid by -1 row, scroll 0 by 7 - 1 = 6 rows up. Clamping hidden keeps the
        // direction right when all rows fit.
        matrix_translate(g, (1.0f - scroll) * static_cast<float>(std::max(hidden, 0) + 1) * pitch_y - pitch_y, 0.0f);

        zvr_scissorstate grid_saved;
        // The top edge is lowered by the room above the grid, converted back to pixels, so rows
        // scrolled up don't run over the slider and the map.
        push_scissor(grid_saved, bank_screen.x1, bank_screen.y1, bank_screen.x2,
                     bank_screen.y2 - (top_room / unit - 1.5f));
        z.step(0.01f);
        int32_t drawn = 0;
        for (const auto& place : places) {
          if (!place) continue;
          // The open place is noted here and drawn after the grid. It takes no cell, so later
          // tiles move up by one, which the open view's background covers. Were several open, the
          // last would be shown.
          if (place->is_settings_open()) {
            open_place = zvr_wptr<zvr_preloadspacebase>(place.get());
            continue;
          }
          place->bank_rect = bank_screen;
          place->draw();
          ++drawn;
          if (columns == 1) {
            matrix_translate(0.0f, -pitch_y, 0.0f);
          } else {
            matrix_translate(pitch_x, 0.0f, 0.0f);
            // After a full row, goes back by all columns and down one row. With 4 columns the
            // fourth place ends at x = 4 pitches, and this returns it to 0.
            if (drawn % columns == 0) matrix_translate(-static_cast<float>(columns) * pitch_x, -pitch_y, 0.0f);
          }
        }
        pop_scissor(grid_saved);
      }
    }
  }

  if (zvr_preloadspacebase* open = open_place.get()) {
    modelview_scope front;
    // Moves well in front of the grid's steps of 0.01, so the filled rectangle hides the tiles
    // drawn before it.
    matrix_translate(0.0f, 0.0f, 1.0f);
    gl_set_color(bank_grey, bank_grey, bank_grey, 1.0f);
    fill_rect(box.x1, box.y1, box.x2, box.y2);
    matrix_translate(0.0f, 0.0f, 0.01f);
    open->clip.box = box;
    open->clip.bank_close_button = zvr_wptr<zvr_widget>(static_cast<zvr_widget*>(&close_button));
    open->draw();
  } else {
    modelview_scope bar;
    matrix_translate(box.x2, 0.0f, 0.02f);
    scroll_bar.box = {0.0f, box.y1, 1.0f, box.y2};
    // 4 visible rows of 10 give a thumb of 0.4; 3 of 100 are raised to 0.1. When no row count was
    // found, the thumb keeps its last size.
    if (visible_rows > 0 && rows > 0)
      scroll_bar.thumb_size =
          std::min(1.0f, std::max(0.1f, static_cast<float>(visible_rows) / static_cast<float>(rows)));
    gl_set_color(control_grey, control_grey, control_grey, 1.0f);
    scroll_bar.draw();
  }
  // The IO map right of the zoom slider, above the grid, while no place is open.
  if (!any_open && !open_place.get())
    if (zvr_widget* map = io_map.get()) {
      // Drawn outside the grid's matrix, because the map's box was set in the bank's own units.
      modelview_scope over;
      matrix_translate(0.0f, 0.0f, 0.5f);
      map->draw();
    }
  pop_scissor(saved);
}
