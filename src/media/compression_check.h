#pragma once
#include <cstdint>

class zvr_cached_media;

// The frame-cache check made when a medium with a cache folder opens: every
// chunk (first frames 0, 50, 100 ...) must exist and be no older than its
// source; the result is the medium's cache-complete flag. Otherwise (and not
// in mode 1, the quiet check) the missing chunks are queued for the cache
// writer. The compression settings dialog that may come in between is not
// part of this program yet, so `ok` (false: the operator cancelled) stays
// true. Main thread.
void ask_compression_settings(zvr_cached_media* medium, bool& ok, int32_t mode);

// Makes picture folders run the check when they open.
void install_compression_check();
