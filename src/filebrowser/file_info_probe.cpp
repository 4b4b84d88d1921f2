#include "filebrowser/file_info_probe.h"

#include <sys/stat.h>
#include <atomic>
#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <vector>
#include <wx/filename.h>
#include <wx/intl.h>
#include "core/freeimage_bitmap.h"
#include "core/logging.h"
#include "core/text_codec.h"
#include "filebrowser/file_info_cache.h"
#include "filebrowser/file_name_parts.h"
#include "media/movie_reader.h"
#include "platform/lazy_library.h"
#include "platform/picture_bounds.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <FreeImage.h>

namespace {

constexpr int k_side = static_cast<int>(zvr_fileinfo::k_thumb_size);

bool regular_file(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The rescaled picture's bits into a new buffer of the record; false when
// the picture has no bits.
bool take_thumbnail_bits(FIBITMAP* thumb, zvr_fileinfo& record) {
  if (!thumb || !FreeImage_HasPixels(thumb) || !FreeImage_GetBits(thumb) || FreeImage_GetBPP(thumb) != 24 ||
      FreeImage_GetWidth(thumb) != zvr_fileinfo::k_thumb_size ||
      FreeImage_GetHeight(thumb) != zvr_fileinfo::k_thumb_size)
    return false;
  std::shared_ptr<unsigned char[]> buffer(new (std::nothrow) unsigned char[zvr_fileinfo::k_pixel_bytes]);
  if (!buffer) {
    record.pixel_bytes = 0;  // no pixels, still a record
    return true;
  }
  // FreeImage keeps rows bottom first, blue-green-red: the thumbnail layout.
  constexpr size_t row = zvr_fileinfo::k_thumb_size * 3;
  for (int y = 0; y < k_side; ++y)
    std::memcpy(buffer.get() + static_cast<size_t>(y) * row, FreeImage_GetScanLine(thumb, y), row);
  record.pixels = std::move(buffer);
  return true;
}

// Step "picture": false when the probe fails.
bool probe_picture(const std::string& file, FREE_IMAGE_FORMAT type, const wxString& path, zvr_fileinfo& record) {
  if (!FreeImage_FIFSupportsReading(type)) return false;
  // Thumbnails are rescaled in memory: the claimed size against the memory
  // bound, before FreeImage allocates it.
  const zvr_picture::t_check claimed = zvr_picture::check_file(file, type, zvr_picture::memory_bound());
  if (claimed.state != zvr_picture::t_header_state::fits) {
    if (!claimed.message.empty()) log_error(claimed.message);
    return false;
  }
  const t_freeimage_bitmap picture(FreeImage_Load(type, file.c_str(), 0));
  if (!picture) return false;
  record.width = FreeImage_GetWidth(picture.get());
  record.height = FreeImage_GetHeight(picture.get());
  record.fps = record.frames = 1;
  record.format = split_file_name(path).ext;
  record.audio_format.clear();
  const t_freeimage_bitmap bits24(FreeImage_ConvertTo24Bits(picture.get()));
  if (!bits24) return false;
  const t_freeimage_bitmap thumb(FreeImage_Rescale(bits24.get(), k_side, k_side, FILTER_CATMULLROM));
  return take_thumbnail_bits(thumb.get(), record);
}

// The decoded picture as packed BGR, top row first, into `bgr`.
bool picture_as_bgr(const AVFrame& picture, std::vector<unsigned char>& bgr) {
  const int w = picture.width, h = picture.height;
  if (w <= 0 || h <= 0) return false;
  SwsContext* converter = sws_getContext(w, h, static_cast<AVPixelFormat>(picture.format), w, h, AV_PIX_FMT_BGR24,
                                         SWS_BICUBIC, nullptr, nullptr, nullptr);
  if (!converter) return false;
  const t_ffmpeg_ptr<SwsContext> owned(converter);
  bgr.assign(static_cast<size_t>(w) * h * 3, 0);
  uint8_t* planes[4] = {bgr.data(), nullptr, nullptr, nullptr};
  int pitches[4] = {w * 3, 0, 0, 0};
  return sws_scale(converter, picture.data, picture.linesize, 0, h, planes, pitches) == h;
}

// Step "movie": false when the probe fails. The reader closes on every way out.
bool probe_movie(const std::string& file, zvr_fileinfo& record) {
  std::string why;
  if (!lazy_group_usable(t_lazy_group::movies, &why)) {
    // Once a run: a folder of movies would repeat it for every file.
    static std::atomic<bool> told{false};
    if (!told.exchange(true)) log_error("LZ001: cannot load library " + why + ": the file browser cannot read movies");
    return false;
  }
  zvr_moviereader reader(file);
  if (reader.open() != rs_ok) return true;  // not media: a record of what is known
  record.format = wxString::FromUTF8(reader.video_codec_name().c_str());
  if (reader.audio_decoder && reader.audio_decoder->codec)
    record.audio_format = wxString::FromUTF8(reader.audio_decoder->codec->name);
  if (reader.video_stream < 0) return true;  // sound only: no size, no thumbnail
  if (reader.next_video_frame() != rs_ok) return false;
  record.width = static_cast<uint64_t>(reader.video_width());
  record.height = static_cast<uint64_t>(reader.video_height());
  const double rate = reader.frame_rate() > 0 ? reader.frame_rate() : 0.0;
  record.fps = static_cast<uint64_t>(rate);
  const int64_t duration = reader.duration_ms > 0 ? reader.duration_ms : 0;
  record.frames = static_cast<uint64_t>(rate * static_cast<double>(duration) / 1000.0);
  if (duration / 1000.0 > 15.0) {
    const int64_t target = 0.3 * duration > 15000.0 ? 15000 : static_cast<int64_t>(0.3 * duration);
    reader.seek(target);
  }
  if (reader.next_video_frame() != rs_ok || !reader.current_picture) return false;
  std::vector<unsigned char> bgr;
  if (!picture_as_bgr(*reader.current_picture, bgr) || duration == 0) return true;
  const int w = reader.current_picture->width, h = reader.current_picture->height;
  const t_freeimage_bitmap picture(FreeImage_ConvertFromRawBits(bgr.data(), w, h, w * 3, 24, 0xff0000, 0xff00, 0xff,
                                                                TRUE));
  if (!picture) return false;
  const t_freeimage_bitmap thumb(FreeImage_Rescale(picture.get(), k_side, k_side, FILTER_CATMULLROM));
  return take_thumbnail_bits(thumb.get(), record);
}

}  // namespace

wxString fileinfo_size_text(const wxString& path) {
  struct stat st {};
  if (::stat(to_bytes(path).c_str(), &st) != 0 || st.st_size <= 0) return wxGetTranslation("Not available");
  return wxFileName::GetHumanReadableSize(wxULongLong(static_cast<unsigned long long>(st.st_size)),
                                          wxGetTranslation("Not available"), 1, wxSIZE_CONV_TRADITIONAL);
}

t_probe_outcome probe_fileinfo(const wxString& path, zvr_fileinfo& record) {
  record = zvr_fileinfo();
  if (is_hidden_file(path)) return t_probe_outcome::dropped;
  const std::string file = to_bytes(path);
  if (!regular_file(file)) return t_probe_outcome::dropped;

  record.path = path;
  record.version = zvr_fileinfo::k_version;
  record.modified = fileinfo_modified(path);
  record.cache_path = fileinfo_cache_file(path, record.modified);
  record.thumb_width = record.thumb_height = zvr_fileinfo::k_thumb_size;
  record.pixel_bytes = zvr_fileinfo::k_pixel_bytes;

  // A cache file counts only when it was written for this very path and
  // time: names are 32-bit hashes, and colliding files must not show each
  // other's information.
  zvr_fileinfo cached = record;
  if (zvr_fileinfo::read_cache_file(cached, record.cache_path) && cached.path == path &&
      cached.modified == record.modified && zvr_fileinfo::load_thumbnail(cached)) {
    cached.from_cache = 1;
    cached.owns_pixels = 0;  // the record cache takes the buffer
    cached.pending = 1;
    record = cached;
    return t_probe_outcome::probed;
  }

  bool ok = false;
  try {
    const FREE_IMAGE_FORMAT type = FreeImage_GetFileType(file.c_str(), 0);
    ok = type != FIF_UNKNOWN ? probe_picture(file, type, path, record) : probe_movie(file, record);
  } catch (const std::exception&) {
    ok = false;
  }
  if (!ok) {
    record.valid = 0;
    record.pending = 0;
    record.pixels.reset();
    return t_probe_outcome::failed;
  }
  record.size_text = fileinfo_size_text(path);
  record.valid = 1;
  return t_probe_outcome::probed;
}
