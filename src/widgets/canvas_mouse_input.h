#pragma once

class wxMouseEvent;
class wxWindow;

// The main canvas's mouse handler, after the mouse receivers and the wheel:
// turns one toolkit mouse event into zvr_widget::dispatch_mouse (button, kind).
//   motion with a button held: (-1, -1), except after a double click until
//     the next press (then nothing); motion without a button: (-1, -2);
//   press: takes the mouse capture of `canvas` unless it holds it, then
//     (button number - 1, 6 for the right button, else 0);
//   release: nothing right after a double click; otherwise gives the capture
//     back when held, then (button number - 1, 7 for the right button, else 1);
//   double click: (button number - 1, 2);
//   entering, leaving, wheel and magnify: nothing.
// A press or a release at a place that no dispatched event reached first
// gets the motion the toolkit dropped on the way there, at its own place:
// before a press with no button held (-1, -2), before the release of a held
// button (-1, -1), so that a flick drags as a slow drag does.
// `canvas` may be null (no capture is taken). Main thread.
void zvr_dispatch_canvas_mouse(const wxMouseEvent& event, wxWindow* canvas);
