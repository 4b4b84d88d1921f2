// Stopping, clearing, pausing and the running-cell records of cue playback.
#include <algorithm>
#include <cstdint>
#include <map>
#include <set>
#include <stdexcept>
#include <utility>

#include "clips/clip.h"
#include "controls/spline_control.h"
#include "playlist/playlist_container.h"
#include "playlist/playlist_item.h"
#include "show/layer.h"
#include "show/track_manager.h"

namespace {

double spline_value_at(zvr_splinecontrol& spline, double x) {
  return spline.get_value(std::min(1.0, std::max(0.0, x))).y;
}

// A cell's pending conditions and timers go; what it shows stays.
void cancel_timers(zvr_playlistitem& cell) {
  cell.free_conditions();
  cell.timer_paused = false;
  cell.timer_start = cell.timer_base = 0;
}

}  // namespace

void zvr_playlistcontainer::stop(int32_t at_cue) {
  for (const zvr_playlistcolumn& column : columns) {
    // Walking up from the last cue, the last timeline before at_cue that
    // drives a receiver has the final word on it.
    std::set<wxString> handled;
    for (std::size_t q = column.size(); q-- > 0;) {
      zvr_playlistitem& cell = *column[q];
      cancel_timers(cell);
      if (cell.Type != playlistitem_timeline) continue;
      // A timeline left running would jump its receiver to the curve's end
      // on the next frame, undoing the value set here.
      cell.timeline_running = false;
      cell.stop_start = -1;
      if (handled.count(cell.TimelineReceiver)) continue;
      const zvr_wptr<zvr_widget> receiver = cell.resolve_receiver();
      if (zvr_widget* r = receiver.get()) {
        if (zvr_splinecontrol* spline = cell.timeline_spline_control.get()) {
          if (cell.cue < at_cue) {
            r->setValue(static_cast<float>(spline_value_at(*spline, 1.0)));
            handled.insert(cell.TimelineReceiver);
          } else {
            r->setValue(static_cast<float>(spline_value_at(*spline, 0.0)));
          }
        }
      }
      cell.clear_receiver_cache();
    }
  }
}

void zvr_playlistcontainer::stop_all_items() {
  running_cells.clear();
  for (const zvr_playlistcolumn& column : columns) {
    for (const zvr_wptr<zvr_playlistitem>& entry : column) {
      // A cell the registry deleted already (its grid on the way out) has nothing to stop.
      zvr_playlistitem* cell = entry.get();
      if (!cell) continue;
      cell->stop();
      cancel_timers(*cell);
    }
  }
}

void zvr_playlistcontainer::clear_column(int32_t column) {
  zvr_trackmanager* manager = zvr_trackmanager::instance;
  for (const zvr_wptr<zvr_playlistitem>& entry : running_cells_of_column(column)) {
    zvr_playlistitem* c = entry.get();
    if (!c) {
      // A cell deleted without leaving its record: the record goes.
      refile_running_cells();
      continue;
    }
    zvr_playlistitem& cell = *c;
    if (!cell.running_layer || !manager) continue;
    // At once, not deferred: the layer's weak pointer then reads empty and
    // the cell leaves the running set.
    if (manager->delete_layer(cell.running_layer)) set_running_item(entry, zvr_wptr<zvr_layer>());
  }
}

void zvr_playlistcontainer::set_running_item(const zvr_wptr<zvr_playlistitem>& cell, const zvr_wptr<zvr_layer>& layer) {
  const int32_t column = cell->column;
  if (layer) {
    running_cells[column].insert(cell);
    return;
  }
  const auto found = running_cells.find(column);
  if (found == running_cells.end()) return;
  found->second.erase(cell);
  if (found->second.empty()) running_cells.erase(found);
}

void zvr_playlistcontainer::stop_leaving_cell(const zvr_wptr<zvr_playlistitem>& cell) {
  zvr_playlistitem* c = cell.get();
  if (!c) return;
  c->stop();
  cancel_timers(*c);
  for (auto& entry : running_cells) entry.second.erase(cell);
  refile_running_cells();
}

void zvr_playlistcontainer::refile_running_cells() {
  std::map<int32_t, std::set<zvr_wptr<zvr_playlistitem>>> refiled;
  for (const auto& entry : running_cells)
    for (const zvr_wptr<zvr_playlistitem>& cell : entry.second)
      if (zvr_playlistitem* c = cell.get()) refiled[c->column].insert(cell);
  running_cells = std::move(refiled);
}

void zvr_playlistcontainer::hold_running_clips(bool hold) {
  for (const zvr_playlistcolumn& column : columns) {
    for (const zvr_wptr<zvr_playlistitem>& entry : column) {
      zvr_playlistitem& cell = *entry;
      const zvr_wptr<zvr_clip> clip = cell.running_clip();
      if (zvr_clip* c = clip.get()) c->hold(hold);
      if (cell.Type != playlistitem_auto_step) continue;
      if (hold && cell.has_conditions()) {
        cell.free_conditions();
        cell.timer_paused = true;
      } else if (!hold && cell.timer_paused) {
        // The pause moved timer_start on by its length: the wait ends late by exactly the pause.
        cell.timer_paused = false;
        cell.arm_timer_condition(cell.timer_start);
      }
    }
  }
}
