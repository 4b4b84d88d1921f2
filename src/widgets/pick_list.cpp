/*
 * Keeps one frame's widget rectangles and answers which of them lie under a window point. The
 * frame starts with pick_list_begin_frame, drawing appends entries, and pick_ids_at later searches
 * the list it is given. The list and the projection snapshot are function statics, so they are
 * built on first use and shared by all callers.
 */
#include "widgets/pick_list.h"

#include <algorithm>

#include <glm/vec4.hpp>

namespace {

std::vector<t_pick_entry>& pick_list() {
  static std::vector<t_pick_entry> entries;
  return entries;
}

t_frame_snapshot& snapshot() {
  static t_frame_snapshot s;
  return s;
}

bool between(float v, float a, float b) { return (a <= v && v <= b) || (b <= v && v <= a); }

}  // namespace

void pick_list_begin_frame(std::size_t expected_entries) {
  std::vector<t_pick_entry>& entries = pick_list();
  entries.clear();
  entries.reserve(expected_entries);
}

void pick_list_append(const t_pick_entry& entry) { pick_list().push_back(entry); }

const std::vector<t_pick_entry>& pick_list_entries() { return pick_list(); }

void set_frame_snapshot(const t_frame_snapshot& s) { snapshot() = s; }

const t_frame_snapshot& frame_snapshot() { return snapshot(); }

t_window_point project_to_window(const glm::mat4& modelview, const t_frame_snapshot& frame,
                                 float x, float y) {
  glm::vec4 c = frame.projection * (modelview * glm::vec4(x, y, 0.0f, 1.0f));
  // The perspective divide brings visible points into -1 ... 1 on each axis.
  c /= c.w;
  const float vx = static_cast<float>(frame.viewport[0]);
  const float vy = static_cast<float>(frame.viewport[1]);
  const float vw = static_cast<float>(frame.viewport[2]);
  const float vh = static_cast<float>(frame.viewport[3]);
  // With a viewport at 100 and 800 wide, c.x = 0 lands on 100 + 0.5 * 800 = 500.
  return {vx + (c.x * 0.5f + 0.5f) * vw, vy + (c.y * 0.5f + 0.5f) * vh, c.z * 0.5f + 0.5f};
}

std::deque<zvr_widget_id> pick_ids_at(const std::vector<t_pick_entry>& entries, int x, int y) {
  const float fx = static_cast<float>(x), fy = static_cast<float>(y);
  std::vector<const t_pick_entry*> hits;
  for (const t_pick_entry& e : entries)
    if (between(fx, e.x1, e.x2) && between(fy, e.y1, e.y2)) hits.push_back(&e);
  // A stable sort is needed to keep the drawing order of equal depths.
  std::stable_sort(hits.begin(), hits.end(),
                   [](const t_pick_entry* a, const t_pick_entry* b) { return a->depth < b->depth; });
  std::deque<zvr_widget_id> ids;
  for (const t_pick_entry* e : hits) ids.push_back(e->id);
  return ids;
}
