// The container's go command: run the current cue in every column, wind the
// earlier cues down, advance; and the cue moves around it.
#include <algorithm>
#include <cstdint>
#include <stdexcept>

#include <wx/log.h>

#include "clips/clip.h"
#include "core/action_origin.h"
#include "core/process_state.h"
#include "playlist/playlist.h"
#include "playlist/playlist_container.h"
#include "playlist/playlist_item.h"

namespace {

// The cell a position must hold; a dead one is the weak pointers' "Null pointer".
zvr_playlistitem& cell_at(const zvr_playlistcolumn& column, int32_t cue) {
  return *column.at(static_cast<std::size_t>(cue));
}

// The end condition that lets a "manual, end clip" clip run out before its
// cue advances: (position_as_ms)>=(end_as_ms - 1000) for a fade-out of 1000 ms.
wxString manual_end_condition(const zvr_playlistitem& cell) {
  wxString text = "(position_as_ms)>=(end_as_ms - ";
  text << (cell.FadeOutTime >= 1 ? wxString::Format("%i", cell.FadeOutTime) : wxString("one_frame_in_ms*2"));
  text << ")";
  return text;
}

}  // namespace

bool zvr_playlistcontainer::play_func(bool go_command) {
  // A cue's actions run while the show is on: their errors are logged, never boxed.
  const zvr_action_origin_scope origin(zvr_action_origin::cue);
  const int32_t last = columns.empty() ? -1 : static_cast<int32_t>(columns[0].size()) - 1;

  // 1. An empty container takes -1 and 0 without complaint; anything else
  // outside the grid (left there by grid edits) is reported and not played.
  const bool harmless = last == -1 && (current_cue == -1 || current_cue == 0);
  if ((current_cue < 0 || current_cue > last) && !harmless) {
    wxLogDebug("warn, jump outside playlist range %i", current_cue);
    return false;
  }

  // 2.
  current_cue = current_cue > last ? last : std::max(0, current_cue);
  const int32_t x = current_cue;

  // 3. A "manual, end clip" clip of the previous cue still on screen: this go
  // only sends it to its end; its end condition (39) runs the cue later.
  if (go_command && x > 0) {
    for (const zvr_playlistcolumn& column : columns) {
      zvr_playlistitem& previous = cell_at(column, x - 1);
      if (previous.ClipTriggerMode != "manual, end clip" || !previous.running_layer) continue;
      const zvr_wptr<zvr_clip> clip = previous.running_clip();
      if (zvr_clip* c = clip.get())
        c->compile_condition(manual_end_condition(previous), zvr_wptr<zvr_widget>(&previous),
                             zvr_playlistitem::cue_previous_end, true);
      return false;
    }
  }

  // 4. Every column runs cue x, even when an action moved current_cue (jumps).
  const int32_t now = frame_time_ms.load();
  for (std::size_t c = 0; c < columns.size(); ++c) {
    run_cell_action(cell_at(columns[c], x), now);
    for (int32_t q = x - 1; q >= 0; --q) cell_at(columns[c], q).post_action();
  }

  // 5. Read again: a jump made in step 4 decides where playback goes.
  set_current_cue(current_cue + 1, true);
  return true;
}

void zvr_playlistcontainer::run_cell_action(zvr_playlistitem& cell, int32_t now) {
  switch (cell.Type) {
    case playlistitem_timeline:
      cell.stop_start = -1;
      cell.timer_start = cell.timer_base = now;
      cell.timeline_running = true;
      cell.join_frame_pass();
      break;
    case playlistitem_stop_timeline: {
      // Every running timeline above this cell in its column ends
      // TimelineStopDuration ms from now.
      const zvr_playlistcolumn& column = columns.at(static_cast<std::size_t>(cell.column));
      for (int32_t j = 0; j < cell.cue && static_cast<std::size_t>(j) < column.size(); ++j) {
        zvr_playlistitem& timeline = cell_at(column, j);
        if (!timeline.timeline_running) continue;
        timeline.timer_start = timeline.timer_base = now + cell.TimelineStopDuration - timeline.TimelineDuration;
      }
      break;
    }
    default:
      cell.run_kind(now);
      break;
  }
}

bool zvr_playlistcontainer::play_item_cue(zvr_playlistitem* cell) {
  if (!cell) throw std::runtime_error("Null pointer");
  // Two cells of one cue asking together (two "auto" clips ending in the
  // same frame) advance the playlist once.
  if (cell->cue == last_played_cue) return false;
  const int32_t asked_by = cell->cue;
  play_func(true);
  last_played_cue = asked_by;
  return true;
}

void zvr_playlistcontainer::set_current_cue(int32_t cue, bool scroll) {
  const int32_t cues = columns.empty() ? 0 : static_cast<int32_t>(columns[0].size());
  const int32_t last = cues - 1;
  current_cue = cue > last ? last : std::max(0, cue);
  last_played_cue = -33;

  if (zvr_playlistitem* edited = edited_cell.get()) {
    const int32_t e = edited->cue;
    const int32_t k = current_cue - 1;
    const bool in_grid = !columns.empty() && cues > 0 && edited->column >= 0 &&
                         edited->column < static_cast<int32_t>(columns.size()) && k >= 0 && k < cues;
    if (in_grid && get_item(edited->column, k) && e == k) {
      // The edited cell belongs to the cue just run: show its fresh state.
      show_item_properties(edited_cell);
      // The current cue four rows below the top; a container exactly as
      // high as its cue count has no range to scroll over.
      const double range = static_cast<double>(get_height()) - static_cast<double>(cues);
      if (scroll && playlist && range != 0.0)
        playlist->vertical_scroll.setValue(
            static_cast<float>(static_cast<double>(std::max(current_cue - 4, 0)) / range + 1.0));
    }
  }

  if (zvr_widget* p = parent.get())
    p->child_changed(static_cast<float>(child_index), 0.0f, 0.0f,
                     static_cast<float>(zvr_playlist::kind_cue_changed));
}
