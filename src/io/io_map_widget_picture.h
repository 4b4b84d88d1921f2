#pragma once
#include <cstdint>

#include <wx/string.h>

struct t_iomap_page;

// Loads a device picture (the format from the file name, converted to 32
// bits) into a kept RGBA texture of the pool and sets the page's texture and
// size; false, with the page left at no texture and 0 x 0, when it has no
// pixels. Main thread, GL context current.
bool load_map_picture(const wxString& path, t_iomap_page& page);
// Gives a picture's texture back to the pool and zeroes the name.
void release_map_picture(uint32_t& texture);
