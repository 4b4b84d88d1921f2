#pragma once
#include <wx/string.h>
#include "filebrowser/file_info.h"

// The second information line of a browser row: picture size, frame rate,
// duration and the two format texts, as "1920x1080 / 25 fps / 01:30 / h264/aac".
// A frame rate below 2 shows neither rate nor duration; a duration of an
// hour or more is shown with hours.
wxString fileinfo_media_line(const zvr_fileinfo& record);
