#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>

#include <wx/string.h>

class zvr_widget;

// The frame's IO step: every device's dispatch_events in io_devices() order.
// Main thread.
void dispatch_io_devices();

// The preview texture of a map line's receiver for the IO map face (a clip
// of the preload bank, a patch of the set by the line's delta); 0 for none.
// Filled by whoever knows those objects; while empty there are no previews.
std::function<uint32_t(zvr_widget& receiver, const wxString& address, double delta)>& io_preview_source();

// Receivers that trigger lines hold pressed, after dropping those that have gone.
std::size_t io_pressed_receiver_count();
