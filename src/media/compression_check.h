#pragma once
#include <cstdint>
#include <functional>

class zvr_cached_media;

// The frame-cache check made when a medium with a cache folder opens: every
// chunk (first frames 0, 50, 100 ...) must exist and be no older than its
// source; the result is the medium's cache-complete flag. Otherwise (and not
// in mode 1, the quiet check) the missing chunks are queued for the cache
// writer. On the main thread the operator is asked first through the link
// below; `ok` becomes false when the import is refused, and nothing is
// queued then. Any thread.
void ask_compression_settings(zvr_cached_media* medium, bool& ok, int32_t mode);

// The compression settings question: true to import (the choices stored,
// the medium's lossless flag set). Filled by the settings dialogs; while
// empty, missing chunks are queued with the stored settings. Main thread.
std::function<bool(zvr_cached_media& medium)>& compression_dialog_link();

// Makes picture folders run the check when they open.
void install_compression_check();
