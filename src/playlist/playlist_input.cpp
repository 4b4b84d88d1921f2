// What the playlist's buttons and the mouse wheel do.
#include <algorithm>
#include <cmath>

#include <wx/event.h>

#include "core/canvas_mouse.h"
#include "core/process_state.h"
#include "playlist/go_to_cue_dialog.h"
#include "playlist/playlist.h"
#include "playlist/playlist_item.h"

// The numbers arrive as floats and are cut back to integers before any comparison. The kind is
// decided before the id: kind_cue_changed refreshes the displays whatever the id, kind 4 counts
// only for the cue number, and just kind 1 reaches the switch.
void zvr_playlist::child_changed(float child_index, float value, float extra, float kind) {
  (void)extra;
  const auto index = static_cast<int32_t>(child_index);
  const auto k = static_cast<int32_t>(kind);
  if (k == kind_cue_changed) {
    update_cue_displays();
    return;
  }
  if (k == 4) {
    if (index == id_cue_number) cue_from_io(value);
    return;
  }
  if (k != 1) return;
  switch (index) {
    case id_previous_container:
    case id_next_container:
    case id_first_container:
      select_container(index);
      break;
    case id_start:
      rewind();
      break;
    case id_previous:
      previous_cue();
      break;
    case id_play:
      go();
      break;
    case id_pause:
      toggle_pause();
      break;
    case id_next:
      next_cue();
      break;
    case id_skip:
      skip_cue();
      break;
    case id_cue_number:
      go_to_cue();
      break;
    case id_rehearsal_label:
      // A press on the label flips the switch: above 0.5 it becomes 0, otherwise 1. The qualified
      // name calls zvr_widget's own setValue, without virtual dispatch.
      rehearsal_switch.zvr_widget::setValue(rehearsal_switch.getValue() > 0.5f ? 0.0f : 1.0f);
      break;
    // This empty case is needed: without it the switch's id would fall to the default below and be
    // tried as a container index.
    case id_rehearsal_switch:
      break;
    default:
      select_container(index);
      break;
  }
}

void zvr_playlist::select_container(int32_t child_index) {
  const auto valid = [this](int32_t i) { return i >= 0 && i < static_cast<int32_t>(containers.size()); };
  switch (child_index) {
    case id_previous_container:
      // Stops at the first container: 2 goes to 1, and 0 stays 0.
      active_container = (active_container > 0 && valid(active_container - 1)) ? active_container - 1 : 0;
      break;
    case id_next_container:
      // Wraps at the end: with three containers, 2 goes back to 0. An active_container of -1 moves
      // to 0 as well.
      active_container = (active_container >= -1 && valid(active_container + 1)) ? active_container + 1 : 0;
      break;
    case id_first_container:
      active_container = 0;
      break;
    default:
      // An index outside the list leaves the active container unchanged.
      if (valid(child_index)) active_container = child_index;
      break;
  }
}

void zvr_playlist::previous_cue() {
  zvr_playlistcontainer* c = active();
  if (!c) return;
  play_button.toggle_state = false;
  // At cue 0 nothing is stopped or moved; only the play button, the displays and the preparation
  // below are still done.
  if (c->current_cue > 0) {
    c->stop_all_items();
    c->set_current_cue(c->current_cue - 1, true);
    clear_pause();
    stop_all_containers(c->current_cue);
  }
  update_cue_displays();
  prepare_all_containers();
}

void zvr_playlist::next_cue() {
  zvr_playlistcontainer* c = active();
  if (!c) return;
  clear_pause();
  // Called before advance_cue, so the + 1 is counted from the cue being left: at cue 4 the
  // containers are given 5.
  stop_all_containers(c->current_cue + 1);
  prepare_all_containers();
  advance_cue();
}

void zvr_playlist::skip_cue() {
  zvr_playlistcontainer* c = active();
  if (!c) return;
  clear_pause();
  stop_all_containers(c->current_cue + 1);
  advance_cue();
  go();
}

void zvr_playlist::go_to_cue() {
  if (!active()) return;
  wxString entered;
  // A cancelled question leaves the cue where it is.
  if (!ask_go_to_cue(entered)) return;
  go_to_cue_text(entered);
}

void zvr_playlist::go_to_cue_text(const wxString& text) {
  zvr_playlistcontainer* c = active();
  if (!c) return;
  c->show_item_properties(zvr_wptr<zvr_playlistitem>());
  const int32_t row = c->find_cue_by_comment(text);
  // A match on row 4 makes cue 5 current. Without a match the cue stays, yet the pause is still
  // cleared and the containers are still told to stop.
  if (row >= 0) c->set_current_cue(row + 1, true);
  clear_pause();
  stop_all_containers(c->current_cue);
}

void zvr_playlist::cue_from_io(float value) {
  zvr_playlistcontainer* c = active();
  if (!c) return;
  // The cast drops the fraction, so 7.9 selects cue 7.
  c->set_current_cue(static_cast<int32_t>(value), true);
  clear_pause();
  stop_all_containers(c->current_cue);
  go();
}

int32_t zvr_playlist::receive(wxMouseEvent& event) {
  const int rotation = event.GetWheelRotation();
  if (rotation == 0 || !playlist_page_shown() || get_hover_time() == 0) return 0;
  // The mouse counts y from the top, the scrollbar's rectangle from the bottom. On a canvas 1080
  // high, y 1000 is 80 above the bottom; with y2 at 90 the wheel is ignored there.
  const float above_bottom = static_cast<float>(canvas_height.load() - canvas_mouse_position().y);
  if (above_bottom <= horizontal_scroll.screen_rect.y2) return 0;
  // Only the direction of the turn counts, not how far the wheel went.
  const float step = rotation > 0 ? 1.0f : -1.0f;
  if (event.AltDown()) {
    // Kept within the slider's range: a zoom of 0 would scale the grid away.
    zoom_slider.setValue(std::max(zoom_slider.getValue() + 0.01f * step, min_zoom));
    return 0;
  }
  // Has to come before back(), which is undefined on an empty vector.
  if (containers.empty()) return 0;
  const zvr_playlistcontainer& last = *containers.back();
  if (event.ShiftDown()) {
    const int32_t columns = last.column_count();
    // One notch moves the slider by one column's share: 1/4 = 0.25 with four columns. The test
    // above keeps the division from a count of 0.
    if (columns > 0) horizontal_scroll.setValue(horizontal_scroll.getValue() + step / static_cast<float>(columns));
  } else {
    const int32_t cues = last.cue_count();
    if (cues > 0) vertical_scroll.setValue(vertical_scroll.getValue() + step / static_cast<float>(cues));
  }
  return 0;
}
