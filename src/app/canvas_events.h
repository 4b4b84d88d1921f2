#pragma once
#include <wx/event.h>

// Posted by the frame clock to the main canvas, once per frame period.
wxDECLARE_EVENT(zvr_evt_frame_tick, wxCommandEvent);
// Posted to the main canvas once per wheel gesture, 1000 ms after its last
// wheel event, by the gesture's timer thread.
wxDECLARE_EVENT(zvr_evt_end_of_wheelscroll, wxCommandEvent);
// Asks the main canvas for a frame at once, outside the frame clock's
// period; the canvas routes it to OnUpdateLive.
wxDECLARE_EVENT(zvr_evt_update_live, wxCommandEvent);
