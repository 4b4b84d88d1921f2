/*
 * Lays out a resizable frame around content drawn by its owner. The setters record the laid-out
 * size in both `box` and `base_box`; a drag of the grip comes back through `child_changed` and
 * alters only `box`, so `base_box` stays as one end of the allowed range. Owners bracket their
 * drawing with `begin_clip` and `end_clip`, which rely on `screen_rect` for the interior.
 */
#include "controls/panel.h"

#include <algorithm>
#include <cmath>

#include "controls/control_drawing.h"
#include "core/matrix_stack.h"

zvr_panel::zvr_panel() {
  scrollbar.setValue(1.0f);
  scrollbar.thumb_size = 0.4f;
  resize_pivot.width_px = resize_pivot.height_px = 15.0;
  resize_pivot.set_parent(zvr_wptr<zvr_widget>(this), 0);
}

zvr_panel::~zvr_panel() = default;

void zvr_panel::set_x2(float x) {
  box.x2 = x;
  base_box.x1 = box.x1;
  base_box.x2 = x;
  resize_pivot.transY = box.y1;
}

void zvr_panel::set_y2(float y) {
  box.y2 = y;
  base_box.y1 = box.y1;
  base_box.y2 = y;
  resize_pivot.transY = box.y1;
}

void zvr_panel::set_box(float x1, float y1, float x2, float y2) {
  box = base_box = {x1, y1, x2, y2};
  resize_pivot.transY = y1;
}

void zvr_panel::draw_scrollbar(float x1, float y1, float x2, float y2) {
  modelview_scope keep;
  scrollbar.set_box(x1, y1, x2, y2);
  matrix_translate(box.x2, 0.0f, 0.0f);
  scrollbar.draw();
}

void zvr_panel::draw() {
  modelview_scope keep;
  z_offset_scope z;
  zvr_widget::draw();
  // The scroll bar is left out while the panel's screen height is 100 or less.
  if (show_scrollbar && screen_rect.y2 - screen_rect.y1 > 100.0f) {
    z.step(0.01f);
    draw_scrollbar(box.x1, box.y1, box.x2, box.y2);
  }
  if (!(fix_width && fix_height)) {
    z.step(0.02f);
    modelview_scope grip;
    resize_pivot.transX = box.x2;
    resize_pivot.draw();
  }
}

// There is one saved state per panel, so each call needs its `end_clip` before the next; a second
// call in between would overwrite the outer state.
void zvr_panel::begin_clip() {
  const zvr_scissorstate& current = scissor_current();
  saved_scissor.enabled = current.enabled;
  if (current.enabled) saved_scissor = current;
  scissor_set_enabled(true);
  const float x = screen_rect.x1 + 1.0f;
  const float y = screen_rect.y1 + 1.0f;
  // One unit is taken off for the border and 17 more for a visible scroll bar: a screen width of
  // 300 leaves 282.
  const float width = std::max(0.0f, std::trunc(screen_rect.x2 - screen_rect.x1 - 1.0f -
                                                (show_scrollbar ? 17.0f : 0.0f)));
  // GL refuses a negative size and would keep the old box: a panel this low clips everything.
  const float height = std::max(0.0f, screen_rect.y2 - 1.0f - (screen_rect.y1 + 1.0f));
  scissor_set_box(x, y, width, height);  // GL only when the box changes
}

void zvr_panel::end_clip() { pop_scissor(saved_scissor); }

void zvr_panel::child_changed(float index, float, float, float kind) {
  const int32_t k = static_cast<int32_t>(kind);
  if (static_cast<int32_t>(index) == 0 && k == -1) {
    if (fix_width) {
      resize_pivot.transX = box.x2;
    } else {
      const float a = base_box.x2, b = resize_limits.x2;
      // The limit may lie on either side of the laid-out edge, so the bounds are sorted first.
      // With `base_box.x2` 200 and a limit of 1000, a grip at 150 goes back to 200 and one at 1200
      // stops at 1000.
      box.x2 = resize_pivot.transX = std::clamp(resize_pivot.transX, std::min(a, b), std::max(a, b));
    }
    if (fix_height) {
      resize_pivot.transY = box.y1;
    } else {
      const float a = base_box.y1, b = resize_limits.y1;
      box.y1 = resize_pivot.transY = std::clamp(resize_pivot.transY, std::min(a, b), std::max(a, b));
    }
  }
  // The parent gets this panel's own `child_index`, not the grip's, and hears of it after the box
  // has its new size.
  if (zvr_widget* p = parent.get()) p->child_changed(static_cast<float>(child_index), 0.0f, 0.0f, static_cast<float>(k));
}
