#pragma once
#include <wx/string.h>

// What the status-line setters need of the open load-progress window. That
// window (clips) implements it, publishes itself with set_load_progress_lines
// once complete and withdraws in its destructor.
class zvr_load_progress_lines {
 public:
  // line is 1 or 2; the window pads or cuts the text to 40 characters,
  // pauses and repaints.
  virtual void set_progress_status_line(int line, const wxString& text) = 0;
  // The window's gauge of the item being loaded at the fraction done of its
  // range (pinned to 0 .. 1); the window shows itself when due, pauses and
  // repaints. Windows without such a gauge ignore it.
  virtual void set_progress_gauge_fraction(double fraction) { (void)fraction; }

 protected:
  ~zvr_load_progress_lines() = default;
};

// The open load-progress window, or null when none is open.
void set_load_progress_lines(zvr_load_progress_lines* window);
zvr_load_progress_lines* load_progress_lines();

// The first or second status line of the open load-progress window; nothing
// happens when none is open.
void set_progress_line1(const wxString& text);
void set_progress_line2(const wxString& text);
// The item gauge of the open load-progress window; nothing happens when none is open.
void set_progress_fraction(double fraction);

// Inside (a frame's work, main thread), progress reports repaint without
// their pause: a load served a piece per frame is paced by the frames
// already, and the output never waits out a pause. Nests.
class zvr_progress_unpaused_scope {
 public:
  zvr_progress_unpaused_scope();
  ~zvr_progress_unpaused_scope();
  zvr_progress_unpaused_scope(const zvr_progress_unpaused_scope&) = delete;
  zvr_progress_unpaused_scope& operator=(const zvr_progress_unpaused_scope&) = delete;
};
// Whether a progress report of this thread pauses (outside every such scope).
bool progress_pauses();
