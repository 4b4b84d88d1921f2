#pragma once
#include <wx/event.h>

// Asks the main canvas for a frame at once, outside the frame clock's
// period; the canvas routes it to OnUpdateLive.
wxDECLARE_EVENT(zvr_evt_update_live, wxCommandEvent);
