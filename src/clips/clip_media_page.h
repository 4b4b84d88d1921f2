#pragma once
#include <vector>

#include <wx/string.h>

class zvr_cached_media;

// The information lines of a clip's media page, in their order: name, size
// and length always; video when the medium describes its video; audio,
// channels and bit rate when it describes its sound. The owner info (what
// the medium does for that clip) ends the name and video lines. A length
// is empty while the frame duration is not above 0.
std::vector<wxString> media_info_lines(zvr_cached_media& medium, const wxString& owner_info);
