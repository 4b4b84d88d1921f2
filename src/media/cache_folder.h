#pragma once
#include <wx/string.h>

// The default of "abspath" under "/filecache/": the user's cache folder below
// "~/Library/Application Support/Zorvander/cache/", normalised, as a full path
// ending with the separator.
wxString default_cache_folder();
// The key of the absolute cache folder under "/filecache/": "abspath".
const wxString& filecache_abspath_key();
