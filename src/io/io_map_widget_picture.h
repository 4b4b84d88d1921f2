#pragma once
#include <cstdint>

#include <wx/string.h>

struct t_iomap_page;

// Reads a device picture's size (the format from the file name) into the
// page and keeps its path; the pixels wait until the page is first shown
// (show_map_picture). False, with the page left at no picture and 0 x 0,
// when the file holds no picture.
bool load_map_picture(const wxString& path, t_iomap_page& page);
// The page's picture as a kept RGBA texture of the pool (converted to 32
// bits), read on the first call after load_map_picture; false while it has
// none (a file whose pixels do not read is reported once, then left).
// Main thread, GL context current.
bool show_map_picture(t_iomap_page& page);
// Gives a picture's texture back to the pool and zeroes the name.
void release_map_picture(uint32_t& texture);
