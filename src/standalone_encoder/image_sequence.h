#pragma once
#include <cstdint>
#include <vector>

#include <wx/arrstr.h>
#include <wx/filename.h>
#include <wx/string.h>

// Image sequences: the picture files that belong with one picture, and
// their pixels as the frame workers take them.

// The picture library's file type of a name; -1 when it knows none (a movie).
int32_t zvrse_picture_type(const wxString& file_name);
// The name pattern of a picture's sequence: the name's trailing digits (or
// signs) as as many '?', then "." and the extension ("shot_0007.png" gives
// "shot_????.png").
wxString zvrse_sequence_pattern(const wxFileName& picture);
// The full paths of the pattern's files in the picture's folder (files only,
// no hidden ones), sorted ascending, case-sensitively.
wxArrayString zvrse_sequence_files(const wxFileName& picture);

// One picture as B, G, R, A bytes, top row first, rows without padding.
struct zvrse_picture {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> pixels;
};
// Loads a picture of a type (zvrse_picture_type), rescaled with bilinear
// filtering to width × height when both are above 0 and it differs; false
// when it cannot be loaded.
bool zvrse_load_picture(const wxString& file_name, int32_t type, int32_t width, int32_t height,
                        zvrse_picture& out);
