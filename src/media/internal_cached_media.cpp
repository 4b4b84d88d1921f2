/*
 * Measures a movie once, then serves its pictures from the frame cache. openVerifyInit works in a
 * fixed order: probe the file, set the dimensions, check the cache; the first step to fail adds
 * its reason to error_text and returns false. get_texture then loads the wanted frame and leaves
 * the texture itself to zvr_pooledmedia.
 */
#include "media/internal_cached_media.h"

#include <cmath>
#include <string>

#include <wx/filename.h>

#include "core/text_codec.h"
#include "media/compression_check.h"
#include "media/media_kinds.h"
#include "media/movie_reader.h"

int32_t zvr_internal_cached_media::get_type() const { return media_kind::internal_cached; }

bool zvr_internal_cached_media::supports_slow_motion() const { return true; }

bool zvr_internal_cached_media::direct_texture_matrix(std::array<float, 16>& matrix) const {
  matrix = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  return true;
}

bool zvr_internal_cached_media::openVerifyInit(const wxString& name) {
  set_filename(wxFileName(name));

  // The reader is closed on every way out by its destructor.
  zvr_moviereader reader(to_bytes(filename.GetFullPath()));
  if (reader.open() != rs_ok) {
    error_text += "ME011: Internal cached media cannot be checked with ffmpeg";
    return false;
  }
  reader.next_video_frame();  // completes the duration of containers that do not state it

  const double seconds = static_cast<double>(reader.duration_ms) * 0.001;
  uint32_t w = 0;
  uint32_t h = 0;
  double rate = -1.0;
  if (reader.is_open && reader.video_stream >= 0) {
    w = static_cast<uint32_t>(reader.video_width());
    h = static_cast<uint32_t>(reader.video_height());
    rate = reader.frame_rate();
  }
  // Whole frames only: 10010 ms at 25 fps is 250.25 and becomes 250. Without a video stream rate
  // is still -1.0 and fails the test below; writing it as !(rate > 0.0) catches NaN too, and the
  // upper bound keeps the cast to uint32_t defined.
  const double frames = std::trunc(rate * seconds);
  if (!(rate > 0.0) || !std::isfinite(rate) || frames < 0.0 || frames > 4294967295.0) {
    error_text += "ME012: Internal cached media cannot set dimensions";
    return false;
  }
  const auto ms_per_frame = static_cast<float>(std::trunc(1000.0 / rate));
  if (!setDimensions(w, h, static_cast<uint32_t>(frames), ms_per_frame, false)) {
    error_text += "ME012: Internal cached media cannot set dimensions";
    return false;
  }

  bool ok = true;
  ask_compression_settings(this, ok, 1);  // quiet: nothing queued, no dialog
  if (!cache_complete) {
    error_text += "ME013: Internal cached media must be cache complete. Please cache with the standalone encoder.";
    return false;
  }
  return true;
}

void zvr_internal_cached_media::get_texture(uint32_t& frame_texture, const zvr_wptr<zvr_widget>& clip, int32_t) {
  // On entry frame_texture holds the frame number, not a texture, so it is read here before the
  // base call receives the same variable.
  loadFrame(static_cast<int32_t>(frame_texture), 0);
  const zvr_wptr<zvr_widget> widget(clip);
  zvr_pooledmedia::get_texture(frame_texture, widget, 0);
}

void install_internal_cached_kind() {
  media_kinds().internal_cached = []() -> zvr_cached_media* { return new zvr_internal_cached_media(); };
}
