#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>

#include <wx/string.h>

class zvr_widget;

// The frame's IO step: every device's dispatch_events in io_devices() order,
// all their map-line scripts within one frame's script time. Main thread.
void dispatch_io_devices();

// The share of a frame period ("framerate" under "/performance/") that the
// hooks of every map-line script may take together in one frame:
// "frame_time_percent" under "/io/scripts/", 1 to 100, default 33. A hook
// still running when it is spent is stopped; a line stopped so three frames
// in a row is switched off (IO049).
constexpr const char* script_frame_percent_section = "/io/scripts/";
constexpr const char* script_frame_percent_key = "frame_time_percent";
constexpr int script_frame_percent_default = 33;
// That time in milliseconds, from the settings as they are now.
double script_frame_budget_ms();

// The preview texture of a map line's receiver for the IO map face (a clip
// of the preload bank, a patch of the set by the line's delta); 0 for none.
// Filled by whoever knows those objects; while empty there are no previews.
std::function<uint32_t(zvr_widget& receiver, const wxString& address, double delta)>& io_preview_source();

// Receivers that trigger lines hold pressed, after dropping those that have gone.
std::size_t io_pressed_receiver_count();
