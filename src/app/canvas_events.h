#pragma once
#include <wx/event.h>

// Posted by the frame clock to the main canvas, once per frame period.
wxDECLARE_EVENT(zvr_evt_frame_tick, wxCommandEvent);
