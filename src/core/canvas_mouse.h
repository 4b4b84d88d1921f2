#pragma once
#include <wx/gdicmn.h>

// The mouse position in client pixels of the main canvas (y downwards). It is
// read from the system at most once per frame: while the frame counter has not
// advanced the same point comes back. Without a canvas the screen position is
// given. Main thread.
wxPoint canvas_mouse_position();
