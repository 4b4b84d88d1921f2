#pragma once
#include <wx/string.h>
#include "filebrowser/file_info.h"

// What became of a probed path.
enum class t_probe_outcome {
  dropped,  // hidden, or no file there: no record, asked again later
  probed,   // the record is valid
  failed,   // probing failed: the record has pending = 0
};

// Probes one media file into `record` (file-information thread; no lock
// held): its cache file when that is valid and belongs to this path and
// modification time, else a picture through FreeImage or a movie through
// the movie reader, with a 256 x 256 thumbnail.
t_probe_outcome probe_fileinfo(const wxString& path, zvr_fileinfo& record);

// The size as the file browser shows it: one decimal, 1024-based units;
// "Not available" (translated) for 0 or an unreadable size.
wxString fileinfo_size_text(const wxString& path);
