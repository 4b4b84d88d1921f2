/*
 * Finds the picture size of a compression job's source, and for movies also the frame count and
 * frame time. The name alone picks the route: a picture type known to FreeImage goes through the
 * bounded header check, and anything else is opened as a movie.
 */
#include "standalone_encoder/media_probe.h"

#include <string>

#include <FreeImage.h>

#include "media/movie_reader.h"
#include "platform/picture_bounds.h"

namespace {

std::string file_bytes(const wxString& path) { return std::string(path.fn_str()); }

FREE_IMAGE_FORMAT still_image_type(const std::string& path) { return FreeImage_GetFIFFromFilename(path.c_str()); }

}  // namespace

bool zvrse_is_still_image(const wxString& path) { return still_image_type(file_bytes(path)) != FIF_UNKNOWN; }

void zvrse_probe_media(compressiontask& job) {
  const std::string path = file_bytes(job.filename);
  int32_t width = 0;
  int32_t height = 0;
  const FREE_IMAGE_FORMAT type = still_image_type(path);
  if (type != FIF_UNKNOWN) {
    // The size alone: the header, never the pixels. The load refuses what is past the bound.
    const zvr_picture::t_check claimed = zvr_picture::check_file(path, type, zvr_picture::memory_bound());
    if (claimed.width == 0 || claimed.height == 0) return;
    width = static_cast<int32_t>(claimed.width);
    height = static_cast<int32_t>(claimed.height);
  } else {
    zvr_moviereader reader(path);
    if (reader.open() != rs_ok) return;
    width = reader.video_width();
    height = reader.video_height();
  }
  // The low two bits are zero just for multiples of 4: 1080 passes, while 1918 & 3 is 2 and turns
  // the job lossless.
  if ((width & 3) != 0 || (height & 3) != 0) job.quality = compressiontask::lossless;
}

bool zvrse_probe_video_info(const wxString& path, zvrse_videoinfo& info) {
  zvr_moviereader reader(file_bytes(path));
  if (reader.open() != rs_ok) return false;
  if (reader.next_video_frame() != rs_ok) return false;
  const double rate = reader.frame_rate();
  // A stream without a rate gives neither a frame count nor a frame time.
  if (!(rate > 0.0) || rate > 1000000.0) return false;
  const double frames = static_cast<double>(reader.duration_ms) / 1000.0 * rate;
  // The negated comparison also rejects a NaN, and the upper limit is the largest int32_t, so the
  // cast of the count below cannot overflow. For example, 10000 ms at 25 frames per second gives
  // 250 frames of 40 ms.
  if (!(frames >= 0.0) || frames > 2147483647.0) return false;
  info.width = reader.video_width();
  info.height = reader.video_height();
  info.length = static_cast<int32_t>(frames);
  info.millisperframe = static_cast<int32_t>(1000.0 / rate);
  return true;
}
