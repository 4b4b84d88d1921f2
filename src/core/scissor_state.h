#pragma once

// The scissor test as the program set it (GL is never asked), with a
// save/restore pair that nests scissor boxes by intersection. Main thread only.

// Enabled flag and box (window pixels); also the record push_scissor fills
// and pop_scissor reads, kept on the caller's stack between the two.
struct zvr_scissorstate {
  bool enabled = false;
  float x = 0.0f, y = 0.0f, width = 0.0f, height = 0.0f;
};

// Saves the current state into `saved` and narrows the scissor to the
// rectangle (x1, y1)-(x2, y2) intersected with the current box.
void push_scissor(zvr_scissorstate& saved, float x1, float y1, float x2, float y2);
// Restores what push_scissor saved; a disabled state gets the whole canvas as box.
void pop_scissor(const zvr_scissorstate& saved);

// The current state.
const zvr_scissorstate& scissor_current();
// Makes (x, y, w, h) the box; glScissor (truncated to integers) only when it changes.
void scissor_set_box(float x, float y, float w, float h);
// Sets the flag and the capability; returns the capability's previous state.
bool scissor_set_enabled(bool enabled);

void scissor_state_reset();
