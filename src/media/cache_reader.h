#pragma once
#include <cstdint>
#include <functional>

#include <wx/string.h>

class zvr_cached_media;

// Loads the frame-cache chunk that holds a frame of the medium (frames from
// -frame count to frame count are wrapped into the medium) and points the
// medium's frame slots at its packed frames. True when a chunk was loaded;
// false when it is missing, locked, older than its source, damaged or holds
// no frame. With "checkbox_optimize_ssd" under "/performance/" the file is
// mapped, else read whole into a pooled block. Any thread; the cache writer
// and the queueing loader call it.
bool zvr_readcache(zvr_cached_media* medium, int32_t frame);

// Tests only: called with the chunk's path between reading its size and
// opening it, so a test can change the file in between.
// Empty in the program; set while no reader runs.
std::function<void(const wxString& path)>& cache_reader_before_read();
