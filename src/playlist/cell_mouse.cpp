// A cell under the mouse: selecting one cell, a rectangle or a scattered
// set, dragging the selection to move or (Shift) copy it, dragging it onto
// the lower-left panel to clear it, and the context menu on a right click.
#include <tinyxml.h>

#include <algorithm>
#include <vector>

#include <wx/intl.h>
#include <wx/msgdlg.h>
#include <wx/utils.h>

#include "core/modal_answers.h"
#include "core/undoable.h"
#include "playlist/playlist.h"
#include "playlist/playlist_container.h"
#include "playlist/playlist_item.h"
#include "widgets/widget_registry.h"
#include "core/canvas_mouse.h"

namespace {

constexpr int32_t lower_left_panel_type = 3;
// Added once per drag event outside the grid area, so the speed follows the mouse events: 40 of
// them move a slider by 1.0.
constexpr float scroll_step = 0.025f;
constexpr float area_margin_x = 40.0f;  // pixels inside the playlist's left and right edges
constexpr float area_margin_y = 20.0f;  // pixels beyond the bottom bar and the time display

void show_outside_notice() {
  int answer = 0;
  if (zvr_modal_answers::take_result(answer, wxID_OK, wxGetTranslation("Can't paste or drop outside of playlist"))) return;
  wxMessageBox(wxGetTranslation("Can't paste or drop outside of playlist"), wxMessageBoxCaptionStr, wxOK | wxCENTRE);
}

// Where the pointer lies against the grid area of a drag: inside, or the
// side it left by, below and above before left and right.
enum class t_area_side { inside, below, above, left, right };

// Screen y grows upward: the lower limit lies 20 pixels above the scroll bar's upper edge y2, the
// upper one 20 below the time display's lower edge y1. With y2 at 30, a pointer at y 45 is below,
// since 45 < 50. In a corner the vertical side wins, so one event moves one slider.
t_area_side side_of_area(const zvr_playlist& p, int32_t x, int32_t y) {
  const float fx = static_cast<float>(x), fy = static_cast<float>(y);
  const float bottom = p.horizontal_scroll.screen_rect.y2 + area_margin_y;
  const float top = p.running_cue_time.screen_rect.y1 - area_margin_y;
  if (fy < bottom) return t_area_side::below;
  if (fy > top) return t_area_side::above;
  if (fx < p.screen_rect.x1 + area_margin_x) return t_area_side::left;
  if (fx > p.screen_rect.x2 - area_margin_x) return t_area_side::right;
  return t_area_side::inside;
}

void nudge(zvr_widget& slider, float by) { slider.setValue(slider.getValue() + by); }

}  // namespace

void zvr_playlistitem::on_mouse(const t_widget_mouse_event& event) {
  // The keys are sampled once per event and handed on, so handle_mouse depends on its arguments
  // for Alt and Shift and not on the keyboard.
  handle_mouse(event, {canvas_key_held(WXK_ALT), canvas_key_held(WXK_SHIFT)});
}

void zvr_playlistitem::handle_mouse(const t_widget_mouse_event& event, t_cell_modifiers keys) {
  zvr_textbutton::on_mouse(event);
  if (!container) return;
  zvr_playlistcontainer& c = *container;
  const zvr_wptr<zvr_playlistitem> self(this);

  zvr_wptr<zvr_widget> target;
  // The cell itself does not count as a target, so a plain click falls out of the release case
  // without a paste or a checkpoint.
  if (g_widgetregistry && g_widgetregistry->drop_target.get() != static_cast<zvr_widget*>(this))
    target = g_widgetregistry->drop_target;
  zvr_playlistitem* target_cell =
      target && target->get_type_id() == type_id ? dynamic_cast<zvr_playlistitem*>(target.get()) : nullptr;
  const bool selected = c.selection.count(self) != 0;

  switch (event.kind) {
    case 0: {
      if (keys.alt) {
        c.toggle_selection(self);
      } else if (keys.shift) {
        if (selected) {
          c.show_item_properties(self);
        } else if (const zvr_playlistitem* edited = c.edited_cell.get()) {
          c.selection.clear();
          // The edited cell is one corner and the clicked cell the other, in either order, hence
          // min and max. Edited at column 2, cue 5 and clicked at column 4, cue 3 gives columns 2
          // to 4 and cues 3 to 5, nine cells.
          const int32_t c1 = std::min(edited->column, column), c2 = std::max(edited->column, column);
          const int32_t q1 = std::min(edited->cue, cue), q2 = std::max(edited->cue, cue);
          for (int32_t j = c1; j <= c2; ++j)
            for (int32_t q = q1; q <= q2; ++q)
              if (const zvr_wptr<zvr_playlistitem> cell = c.get_item(j, q)) c.selection.insert(cell);
          c.checkpoint_if_enabled();
        } else {
          c.show_item_properties(self);
          c.checkpoint_if_enabled();
        }
      } else {
        c.show_item_properties(self);
      }
      c.drag_offset[0] = c.drag_offset[1] = 0;
      break;
    }
    case -1: {
      const t_area_side side =
          c.playlist ? side_of_area(*c.playlist, event.x, event.y) : t_area_side::inside;
      if (side == t_area_side::inside) {
        if (!target_cell) {
          c.drag_offset[0] = c.drag_offset[1] = 0;
        } else {
          if (selected) {
            // Counted in cells from the pressed cell to the one under the pointer: column 2 to
            // column 5 gives 3. An unselected cell leaves the offset alone.
            c.drag_offset[0] = target_cell->column - column;
            c.drag_offset[1] = target_cell->cue - cue;
          }
          target_cell->hover_outline = true;
        }
        break;
      }
      // A missing playlist was taken as inside above, so the pointer is set here. The offset keeps
      // its last value while the grid scrolls.
      zvr_playlist& p = *c.playlist;
      switch (side) {
        case t_area_side::below:
          nudge(p.vertical_scroll, -scroll_step);
          break;
        case t_area_side::above:
          nudge(p.vertical_scroll, scroll_step);
          break;
        case t_area_side::left:
          nudge(p.horizontal_scroll, -scroll_step);
          break;
        default:
          nudge(p.horizontal_scroll, scroll_step);
          break;
      }
      break;
    }
    case 1: {
      if (!target) break;
      {
        // The operations below store no checkpoints of their own: the drop is one step.
        const zvr_undo_detail::restore_guard one_step;
        if (target->get_type_id() == lower_left_panel_type) {
          // The loop runs over a copy, so it does not depend on the set staying unchanged while
          // cells are reset.
          const std::vector<zvr_wptr<zvr_playlistitem>> cells(c.selection.begin(), c.selection.end());
          for (const zvr_wptr<zvr_playlistitem>& cell : cells) cell->reset();
        } else if (target_cell && selected) {
          const int32_t dc = target_cell->column - column, dq = target_cell->cue - cue;
          c.drag_offset[0] = c.drag_offset[1] = 0;
          // One cell off the grid refuses the whole drop, before anything is cut. With 8 columns
          // and dc 3, a selected cell in column 5 would land in column 8, past the last one, 7.
          const bool leaves = std::any_of(c.selection.begin(), c.selection.end(), [&](const zvr_wptr<zvr_playlistitem>& s) {
            const int32_t j = s->column + dc, q = s->cue + dq;
            return j < 0 || j >= c.column_count() || q < 0 || q >= c.cue_count();
          });
          if (leaves) {
            show_outside_notice();
          } else {
            const zvr_playlistitem* edited = c.edited_cell.get();
            // Kept as numbers from before the cut, so the edited place can be selected again at
            // its new position; with no edited cell the dragged one stands in.
            const int32_t edited_column = edited ? edited->column : column;
            const int32_t edited_cue = edited ? edited->cue : cue;
            TiXmlElement buffer("root");
            const std::vector<zvr_wptr<zvr_playlistitem>> cells(c.selection.begin(), c.selection.end());
            // The buffer holds the whole selection before the first paste, so source and
            // destination may overlap: cues 1 to 3 moved by 1 land partly on themselves.
            zvr_playlistcontainer::copy_items_to_xml(buffer, cells, !keys.shift);
            c.selection.clear();
            c.checkpoint_if_enabled();
            zvr_playlistcontainer::paste_items_from_xml(buffer, c, dc, dq);
            c.select_item_at(edited_column + dc, edited_cue + dq);
          }
        }
      }
      // Outside the guard's scope, so this call records the finished drop.
      c.checkpoint_if_enabled();
      break;
    }
    case 6:
      c.drag_offset[0] = c.drag_offset[1] = 0;
      break;
    case 7:
      show_context_menu();
      break;
    default:
      break;
  }
}
