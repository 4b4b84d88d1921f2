#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include <glm/mat4x4.hpp>

// The pick list: every widget drawn in a frame leaves one entry with the
// rectangle it covers on screen, and hit testing reads the list of the frame
// drawn last, so the mouse always hits what was on screen. Main thread only.

using zvr_widget_id = int32_t;

struct t_pick_entry {
  // Window pixels, origin bottom left; narrowed to the scissor box when the scissor was on.
  float x1, y1, x2, y2;
  // Window depth (0 near ... 1 far) of the box corner (x1, y1).
  double depth;
  zvr_widget_id id;
};

// What the frame's projection of boxes to window pixels uses besides the
// model-view matrix: taken by the registry's pass before the roots are drawn.
struct t_frame_snapshot {
  int viewport[4] = {0, 0, 0, 0};  // x, y, width, height
  glm::mat4 projection{1.0f};
};

// A box corner projected to the window.
struct t_window_point {
  float x, y;
  float depth;
};

// The frame handler's start of a frame: empties the list and reserves room for
// `expected_entries`, so drawing appends without reallocating.
void pick_list_begin_frame(std::size_t expected_entries);
void pick_list_append(const t_pick_entry& entry);
const std::vector<t_pick_entry>& pick_list_entries();

void set_frame_snapshot(const t_frame_snapshot& snapshot);
const t_frame_snapshot& frame_snapshot();

// (x, y, 0) in model units through model-view, projection and viewport, in
// single precision, as gluProject would.
t_window_point project_to_window(const glm::mat4& modelview, const t_frame_snapshot& frame,
                                 float x, float y);

// Ids of the entries containing the window point (bounds included, either
// corner order), nearest first; equal depths keep the drawing order.
std::deque<zvr_widget_id> pick_ids_at(const std::vector<t_pick_entry>& entries, int x, int y);
