#include <algorithm>
#include <cmath>

#include "clips/clip.h"
#include "clips/clip_links.h"
#include "controls/control_links.h"
#include "core/float_compare.h"

namespace {

// Widget type ids the card reacts to when it is let go or carried.
constexpr int32_t k_lower_left_panel = 3;
constexpr int32_t k_layer_panel = 4;
constexpr int32_t k_layer = 5;
constexpr int32_t k_show_editor = 9;

// The card's scale outside the editor's central area.
constexpr float k_carried_scale = 0.3f;

bool inside_centre(const t_rect4f& editor, int32_t x, int32_t y) {
  const float left = std::min(editor.x1, editor.x2), right = std::max(editor.x1, editor.x2);
  const float bottom = std::min(editor.y1, editor.y2), top = std::max(editor.y1, editor.y2);
  const float m = 0.2f * (right - left);  // on all four sides
  const float fx = static_cast<float>(x), fy = static_cast<float>(y);
  return left + m <= fx && fx <= right - m && bottom + m <= fy && fy <= top - m;
}

}  // namespace

void zvr_clip::on_mouse(const t_widget_mouse_event& event) {
  // Selection, the drag of the position, the undo checkpoint; its button part
  // also tells the parent of the event, as every button does.
  zvr_pivot::on_mouse(event);
  const t_clip_links& links = clip_links();
  switch (event.kind) {
    case 0:
      // Drawn on top while carried; it stays in the editor's list, so the
      // delete button, the last layer's release and the deletion area still reach it.
      if (links.bring_clip_to_front) links.bring_clip_to_front(zvr_wptr<zvr_clip>(this));
      break;
    case 1: {
      zvr_widget* under = hovered_widget_at_release();
      if (!under || under == this) break;
      const int32_t type = under->get_type_id();
      if (type == k_show_editor) break;
      if ((type == k_layer_panel || type == k_layer) && links.place_clip) links.place_clip(*this, -33, -33);
      // Back to where it was picked up; also from the deletion area, which
      // takes no card that plays on a layer: left under it, it is lost to the pointer.
      transX = static_cast<float>(start_x);
      transY = static_cast<float>(start_y);
      scale = base_scale;
      break;
    }
    case -1: {
      t_rect4f editor{0.0f, 0.0f, 0.0f, 0.0f};
      if (links.editor_screen_rect && links.editor_screen_rect(editor)) {
        if (inside_centre(editor, event.x, event.y)) {
          scale = 1.0f;
        } else {
          const bool was_small = fp_eq(scale, k_carried_scale);
          scale = k_carried_scale;
          if (!was_small) {
            // From now on the card's centre follows the pointer.
            press_x -= grab_dx;
            press_y -= grab_dy;
            grab_dx = grab_dy = 0.0;
            // Under the pointer at once, not only from the next move on.
            drag_to(event);
          }
        }
      }
      zvr_widget* under = hovered_widget_at_release();
      if (under && under != this && under->get_type_id() == k_lower_left_panel && layers.empty() &&
          links.remove_clip) {
        // The editor may delete the clip at once: nothing of it is touched after this.
        links.remove_clip(zvr_wptr<zvr_clip>(this));
        return;
      }
      break;
    }
    default:
      break;
  }
}

bool zvr_clip::drop_files(const std::set<wxString>& files) {
  if (!files.empty()) open_file(*files.begin());
  return true;
}
