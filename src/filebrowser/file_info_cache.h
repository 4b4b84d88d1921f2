#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <wx/string.h>
#include "filebrowser/file_info.h"

// The cache file layout, shared by the file-information thread (which writes
// it) and the reader in file_info_cache.cpp.

// A string field longer than this is taken for a damaged file: paths and
// decoder names are far shorter.
constexpr uint32_t k_fileinfo_max_string_bytes = 64 * 1024;

// Writes the record's cache file at its cache_path: one zlib stream of the
// header and, when the record has pixels, the thumbnail. False when the
// file or the compressor could not be opened or a write failed (a half
// written file is removed then, so it is never read back as a record).
bool write_fileinfo_cache_file(const zvr_fileinfo& record);

// The path in the C library's multibyte encoding as the file name object
// assembles it; UTF-8 when the locale cannot express it, so that paths the
// locale cannot convert do not all hash alike.
std::string fileinfo_multibyte_path(const wxString& path);
