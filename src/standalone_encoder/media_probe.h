#pragma once
#include <wx/string.h>

#include "standalone_encoder/compression_task.h"
#include "standalone_encoder/job_time_estimate.h"

// True when the still-image library tells a picture type from the name: the
// job is (one picture of) an image sequence, not a movie.
bool zvrse_is_still_image(const wxString& path);

// A newly opened job of a picture size that is not a multiple of 4 on both
// sides becomes Lossless: the block-compressed qualities cannot encode it.
// A file that cannot be read keeps its quality.
void zvrse_probe_media(compressiontask& job);

// Opens the movie and decodes its first picture: its size, frame count
// (duration x frame rate) and frame time. False, with `info` unchanged, when
// the movie cannot be opened or decoded or has no frame rate.
bool zvrse_probe_video_info(const wxString& path, zvrse_videoinfo& info);
