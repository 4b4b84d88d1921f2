#pragma once
#include <wx/string.h>

// The default of "abspath" under "/filecache/": "zorvander/cache/" in the
// user's cache folder ($XDG_CACHE_HOME, else ~/.cache), normalised, as a full
// path ending with the separator.
wxString default_cache_folder();
// The key of the absolute cache folder under "/filecache/": "abspath".
const wxString& filecache_abspath_key();
