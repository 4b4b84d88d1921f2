// The playlist's face: the rehearsal strip, the transport block, the grid of
// its containers with zoom and scroll bars. Drawing also lays the children
// out and sizes the containers to the visible grid.
#include <GL/glew.h>

#include <algorithm>
#include <mutex>

#include <wx/datetime.h>

#include "controls/control_drawing.h"
#include "core/gl_state_cache.h"
#include "core/matrix_stack.h"
#include "core/scissor_state.h"
#include "io/io_timer.h"
#include "playlist/cell_property_panel.h"
#include "playlist/playlist.h"
#include "playlist/playlist_item.h"

namespace {

void set_colour(const float c[4]) { gl_set_color(c[0], c[1], c[2], c[3]); }

float clamped_thumb(float visible, float content) {
  if (content <= 0.0f) return 1.0f;
  return std::min(1.0f, std::max(0.1f, visible / content));
}

}  // namespace

void zvr_playlist::draw() {
  modelview_scope keep;
  zvr_playlistcontainer* c = active();
  if (c) {
    const int32_t next = c->current_cue + 1;
    cue_number_button.text = (next >= 0 && next < c->cue_count()) ? wxString::Format("%d", next) : wxString();
  }

  set_colour(playlist_background_colour);
  zvr_widget::draw();
  // Everything else lies in front of the playlist's own quad, so that the
  // pointer finds the children first.
  matrix_translate(0.0f, 0.0f, 0.01f);
  const float screen_w = screen_rect.x2 - screen_rect.x1;
  const float screen_h = screen_rect.y2 - screen_rect.y1;
  const float panel_h = rehearsal_panel.get_height();

  // Rehearsal strip, its top at y = 30.
  {
    modelview_scope strip;
    matrix_translate(0.0f, 30.0f - rehearsal_panel.box.y2, 0.01f);
    set_colour(playlist_control_colour);
    rehearsal_panel.draw();
    rehearsal_panel.begin_clip();
    // In front of the panel: at its depth the panel, drawn first, would be
    // the pointer's first hit and take the clicks meant for the label.
    matrix_translate(0.0f, rehearsal_panel.box.y1, 0.01f);
    const bool on = rehearsal_switch.getValue() > 0.5f;
    const float* strip_colour = on ? playlist_rehearsal_colour : playlist_control_colour;
    set_colour(strip_colour);
    rehearsal_label.draw();
    set_colour(playlist_edge_colour);
    rehearsal_label.draw_resize_markers();
    matrix_translate(rehearsal_label.get_width(), 0.0f, 0.0f);
    set_colour(strip_colour);
    if (on)
      rehearsal_switch.zvr_skinnedbutton::draw();
    else
      rehearsal_switch.zvr_button::draw();
    set_colour(playlist_edge_colour);
    rehearsal_switch.draw_resize_markers();
    rehearsal_panel.end_clip();
  }

  // Transport block: the transport row and the cue row above it.
  modelview_scope block;
  matrix_translate(0.0f, box.y2 - 3.5f - panel_h, 0.0f);
  const bool warping = zvr_iotimer::warp_running();
  // A warp that ended or was stopped leaves the displays to the cues again.
  if (warp_shown && !warping) update_cue_displays();
  warp_shown = warping;
  if (warping) {
    running_cue_time.text = zvr_iotimer::warp_date_text;
    next_cue_time.text = zvr_iotimer::warp_time_text;
  } else if (c) {
    const int32_t running_ms = c->current_cue_time_ms();
    if (running_ms > 0) running_cue_time.text = wxTimeSpan::Milliseconds(running_ms).Format();
  }
  {
    modelview_scope row;
    set_colour(playlist_control_colour);
    running_cue_time.draw();
    matrix_translate(running_cue_time.box.x2, 0.0f, 0.0f);
    for (zvr_button* button : transport_buttons) {
      set_colour(playlist_control_colour);
      button->draw();
      matrix_translate(button->box.x2, 0.0f, 0.0f);
    }
    set_colour(playlist_control_colour);
    next_cue_time.draw();
  }
  {
    modelview_scope row;
    matrix_translate(0.0f, running_cue_time.get_height(), 0.0f);
    set_colour(playlist_control_colour);
    running_cue_title.draw();
    matrix_translate(running_cue_title.box.x2, 0.0f, 0.0f);
    wxString incoming;
    {
      std::lock_guard<std::recursive_mutex> lock(timecode_mutex);
      incoming = incoming_timecode;
    }
    set_colour(playlist_control_colour);
    if (is_timecode(incoming)) {
      timecode_display.text = incoming;
      timecode_display.set_y2(1.0f);
      cue_number_button.set_y2(1.0f);
      timecode_display.marker_sides = 2;
      timecode_display.draw();
      modelview_scope raised;
      matrix_translate(0.0f, 1.0f, 0.0f);
      cue_number_button.marker_sides = 0;
      set_colour(playlist_control_colour);
      cue_number_button.draw();
    } else {
      cue_number_button.set_y2(2.0f);
      cue_number_button.marker_sides = 2;
      cue_number_button.draw();
    }
    matrix_translate(cue_number_button.box.x2, 0.0f, 0.0f);
    set_colour(playlist_control_colour);
    next_cue_title.draw();
  }

  // Bottom bar of the grid block, 16 units below the transport block.
  matrix_translate(0.0f, -16.0f, 0.01f);
  const float px_x = units_per_pixel_x(), px_y = units_per_pixel_y();
  {
    modelview_scope zoom_place;
    zoom_slider.scale_to_pixels(0.25 * screen_w - 21.0, 17.0);
    set_colour(playlist_control_colour);
    zoom_slider.draw();
  }
  {
    modelview_scope bar;
    horizontal_scroll.scale_pixels(0.25 * screen_w, 0.0);
    horizontal_scroll.scale_to_pixels(0.75 * screen_w, 17.0);
    set_colour(playlist_control_colour);
    horizontal_scroll.draw();
  }

  // The grid, above the bottom bar, scaled by the zoom.
  {
    modelview_scope grid;
    matrix_translate(0.0f, 17.0f * px_y, 0.0f);
    const float z = zoom();
    matrix_scale(z, z, 1.0f);
    zvr_scissorstate saved;
    const float vbar_w = vertical_scroll.screen_rect.x2 - vertical_scroll.screen_rect.x1;
    const float clip_x1 = screen_rect.x1, clip_y1 = zoom_slider.screen_rect.y2 + 3.0f;
    push_scissor(saved, clip_x1, clip_y1, clip_x1 + screen_w - vbar_w - 3.0f, clip_y1 + screen_h);
    // The containers lie side by side, each as wide as the visible grid; the
    // row is moved left so that the active one fills the grid. The others lie
    // outside the clip, where the pointer does not find them.
    const float container_w = (30.0f - 17.0f * px_x) / z;
    const int32_t shown = active() ? active_container : 0;
    matrix_translate(-container_w * static_cast<float>(shown), 0.0f, 0.0f);
    for (std::size_t i = 0; i < containers.size(); ++i) {
      zvr_playlistcontainer& container = *containers[i];
      set_colour(playlist_background_colour);
      container.set_x2(container_w);
      container.set_y2((16.0f - 17.0f * px_y) / z);
      container.draw();
      matrix_translate(container.get_width(), 0.0f, 0.0f);
      // The scroll bars' thumbs are the shown container's.
      if (static_cast<int32_t>(i) != shown) continue;

      float content_h = 0.0f;
      if (!container.columns.empty())
        for (const auto& cell : container.columns.front())
          if (const zvr_playlistitem* item = cell.get()) content_h += item->get_height();
      float content_w = static_cast<float>(container.column_width(0));
      for (const auto& column : container.columns)
        if (!column.empty())
          if (const zvr_playlistitem* first = column.front().get()) content_w += first->get_width();
      vertical_scroll.thumb_size = clamped_thumb(container.box.y2, content_h);
      horizontal_scroll.thumb_size = clamped_thumb(container.box.x2, content_w);
    }
    pop_scissor(saved);
  }

  // The vertical scroll bar at the grid's right edge (it lies left of its origin).
  matrix_translate(30.0f, 17.0f * px_y, 0.0f);
  vertical_scroll.set_box(0.0f, 0.0f, 1.0f, 16.0f - 17.0f * px_y);
  set_colour(playlist_control_colour);
  vertical_scroll.draw();

  // The property editors of the edited cells, below the grid block from the lower left corner.
  matrix_translate(-30.0f, box.y1 - (box.y2 - 3.5f - panel_h - 16.0f + 17.0f * px_y), 0.0f);
  zvr_cellpropertypanel::draw_property_editors(*this);
}
