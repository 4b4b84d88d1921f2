/*
 * Plays movie files for clips and other widgets by giving each widget its own decoder and handing
 * out that decoder's current texture at every draw. openVerifyInit comes first: it probes the
 * file, settles the format flags and dimensions, and turns its reader into the first pooled
 * decoder. Later decoders come from the pool or are built on a new reader, and are looked up by
 * widget address for drawing, speed and seeking. Decoders are released rather than deleted, since
 * each frees itself after its thread ends. Separately, choose_codec decides from stored choices,
 * settings or a question to the operator whether a file is opened this way at all.
 */
#include "media/movie_media.h"

#include <cmath>
#include <exception>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/pixdesc.h>
#include <libavutil/pixfmt.h>
}

#include <wx/filename.h>
#include <wx/thread.h>

#include "core/config.h"
#include "core/logging.h"
#include "core/modal_answers.h"
#include "core/singleton.h"
#include "core/text_codec.h"
#include "media/globalmediacache.h"
#include "media/media_kinds.h"
#include "media/movie_codec_dialog.h"
#include "media/movie_decoder.h"
#include "media/movie_reader.h"
#include "media/streaming_texture_ring.h"
#include "media/sync_master.h"
#include "widgets/widget.h"

namespace {

// The reader's name: the path as UTF-8, as every other file of the program
// is named, whatever the locale.
std::string multibyte_path(const wxString& path) { return to_bytes(path); }

// A null pointer gives an empty string, which matters for codec names FFmpeg may not supply.
wxString wide(const char* text) { return text ? wxString::FromUTF8(text) : wxString(); }

// The key is the one read_media_codec_setting worked with, so the choice written here is what
// choose_codec finds for the same file next time.
void store_codec_choice(const wxString& key, const char* choice) {
  SingletonAccessor<zvr_config> config;
  config->set_string("/media/mediafilesettings/" + key + "/", "internal_externalcodec", choice);
}

}  // namespace

// Formats outside this list, such as NV12, give an empty string rather than a generic name.
wxString pixel_format_label(int32_t av_pixel_format) {
  const char* label = nullptr;
  switch (av_pixel_format) {
    case AV_PIX_FMT_YUV420P: label = "YUV420p"; break;
    case AV_PIX_FMT_YUYV422: label = "YUYV422"; break;
    case AV_PIX_FMT_RGB24: label = "RGB24"; break;
    case AV_PIX_FMT_YUV422P: label = "YUV422p"; break;
    case AV_PIX_FMT_YUV444P: label = "YUV444p"; break;
    case AV_PIX_FMT_YUV410P: label = "YUV410p"; break;
    case AV_PIX_FMT_YUV411P: label = "YUV411p"; break;
    case AV_PIX_FMT_UYVY422: label = "UYVY422"; break;
    case AV_PIX_FMT_UYYVYY411: label = "UYYVYY411"; break;
    case AV_PIX_FMT_YUV440P: label = "YUV440p"; break;
    default: return wxString();
  }
  return wxGetTranslation(label);
}

zvr_ffmpegmedia::~zvr_ffmpegmedia() {
  while (!decoders.empty()) {
    decoders.back()->release();
    decoders.pop_back();
  }
  clip_decoders.clear();
}

int32_t zvr_ffmpegmedia::get_type() const { return media_kind::movie; }

// Depends on filename, so openVerifyInit has to set that before the first call.
std::unique_ptr<zvr_moviereader> zvr_ffmpegmedia::new_reader() const {
  auto reader = std::make_unique<zvr_moviereader>(multibyte_path(filename.GetFullPath()));
  reader->keeps_sound = true;  // a decoder plays its sound
  return reader;
}

// The current yuv420 is fixed into the decoder here, so the pixel format must be known before any
// decoder is built.
t_decoder* zvr_ffmpegmedia::create_decoder(std::unique_ptr<zvr_moviereader> reader) {
  return t_decoder::create(std::move(reader), yuv420);
}

bool zvr_ffmpegmedia::openVerifyInit(const wxString& name) {
  set_filename(wxFileName(name));
  error_text += "FFMPEG Media/openVerifyInit: Cannot open Video " + filename.GetFullName() + ":";
  std::unique_ptr<zvr_moviereader> reader = new_reader();
  try {
    const t_readerstatus opened = reader->open();
    if (opened == rs_library_missing) {
      // Replaces the prefix set above instead of appending to it, so the message starts with its
      // code.
      error_text = "LZ001: cannot load library " + reader->missing_library + ": the movie " + filename.GetFullName() +
                   " cannot play";
      return false;
    }
    if (opened != rs_ok) {
      error_text += "cannot open video";
      return false;
    }
  } catch (const std::exception&) {
    error_text += "exception during opening";
    return false;
  }
  // The probe, which also settles the duration; its picture stays for the
  // decoder that takes this reader over, which starts with frame 0.
  if (reader->next_video_frame() == rs_ok) reader->give_back_picture();
  if (!reader->video_decoder && !reader->audio_decoder) {
    error_text += "neither video nor audio codec";
    return false;
  }
  if (reader->video_decoder) {
    const AVCodecContext& v = *reader->video_decoder;
    video_codec_name = wide(reader->video_codec_name().c_str());
    video_bit_rate = static_cast<uint32_t>(v.bit_rate);
    // The leading :: is needed because the member of the same name hides the free function.
    pixel_format_label = ::pixel_format_label(v.pix_fmt);
    yuv420 = v.pix_fmt == AV_PIX_FMT_YUV420P;
    const AVPixFmtDescriptor* const format = av_pix_fmt_desc_get(v.pix_fmt);
    // An unknown pixel format has no descriptor and counts as not opaque, which keeps
    // direct_texture_matrix from bypassing the display shader.
    opaque_source = format && !(format->flags & AV_PIX_FMT_FLAG_ALPHA);
  }
  if (reader->audio_decoder) {
    const AVCodecContext& a = *reader->audio_decoder;
    audio_codec_name = wide(a.codec ? a.codec->long_name : nullptr);
    channel_count = static_cast<uint32_t>(reader->audio_channels());
    sample_rate = static_cast<uint32_t>(reader->audio_sample_rate());
    audio_bit_rate = static_cast<uint32_t>(a.bit_rate);
  }

  // A movie with sound only keeps this 1 x 1 size and a frame time that matches 30 frames per
  // second.
  uint32_t w = 1;
  uint32_t h = 1;
  double frames = 0.0;
  float ms_per_frame = 33.333334f;
  bool usable = true;
  if (reader->video_decoder) {
    w = static_cast<uint32_t>(std::max(0, reader->video_width()));
    h = static_cast<uint32_t>(std::max(0, reader->video_height()));
    const double f = reader->frame_rate();
    usable = f > 0.0;
    if (usable) {
      // Rounds to the nearest whole frame: 25 frames per second over 10030 ms is 250.75, which
      // gives 251.
      frames = std::floor(f * static_cast<double>(reader->duration_ms) * 0.001 + 0.5);
      ms_per_frame = static_cast<float>(1000.0 / f);
    }
  } else {
    yuv420 = false;
    // For example, 10010 ms gives 300.3 + 15, cut to 315 frames; a duration of 0 still gives 15.
    frames = std::trunc(static_cast<double>(reader->duration_ms) * 0.03 + 15.0);  // 30 per second and 15
  }
  // Checked before the cast below, because converting a double outside the range of uint32_t is
  // undefined. A negative duration or a NaN fails here too.
  usable = usable && frames >= 0.0 && frames <= static_cast<double>(UINT32_MAX);
  if (!usable || !setDimensions(w, h, static_cast<uint32_t>(frames), ms_per_frame, false)) {
    error_text = "setDimensions failed";
    return false;
  }
  // Comes last because it gives the reader away. A null decoder does not fail the opening;
  // acquire_decoder tries again when a widget needs one.
  if (t_decoder* const decoder = create_decoder(std::move(reader))) decoders.push_back(decoder);
  return true;
}

// A decoder taken from the pool is no longer tracked there, so the caller must record or release
// it. The result can be null.
t_decoder* zvr_ffmpegmedia::acquire_decoder() {
  if (!decoders.empty()) {
    t_decoder* const decoder = decoders.back();
    decoders.pop_back();
    return decoder;
  }
  return create_decoder(new_reader());
}

t_decoder* zvr_ffmpegmedia::decoder_of(const zvr_widget* widget) const {
  const auto found = clip_decoders.find(widget);
  return found != clip_decoders.end() ? found->second : nullptr;
}

void zvr_ffmpegmedia::give_decoder(zvr_widget* widget) {
  if (!widget) return;
  t_decoder* decoder = decoder_of(widget);
  if (decoder) return;  // a widget keeps its decoder
  decoder = acquire_decoder();
  // Nothing is recorded on failure, so get_texture finds no decoder at the next draw and tries
  // again.
  if (!decoder) return;
  clip_decoders[widget] = decoder;
  // A widget that is not a zvr_syncmaster passes null here.
  decoder->set_sync_source(dynamic_cast<zvr_syncmaster*>(widget));
}

// A widget without a decoder returns early and leaves the pool alone. Otherwise the pool ends up
// empty, and the next widget waits for a new decoder unless preload has run again.
void zvr_ffmpegmedia::release_widget_decoder(const zvr_widget* widget) {
  const auto found = clip_decoders.find(widget);
  if (found == clip_decoders.end()) return;
  t_decoder* const decoder = found->second;
  // Erasing invalidates the iterator, which is why the decoder pointer was copied out first.
  clip_decoders.erase(found);
  decoder->release();
  while (!decoders.empty()) {
    decoders.back()->release();
    decoders.pop_back();
  }
}

// A null widget is harmless both ways: give_decoder ignores it and so never stores a null key for
// the release to find. The base class is told in either case.
void zvr_ffmpegmedia::register_clip(bool add, const zvr_wptr<zvr_clip>& clip) {
  zvr_widget* const widget = clip_as_widget(clip.get());
  if (add)
    give_decoder(widget);
  else
    release_widget_decoder(widget);
  zvr_cached_media::register_clip(add, clip);
}

void zvr_ffmpegmedia::attach_widget(const zvr_wptr<zvr_widget>& widget) { give_decoder(widget.get()); }

void zvr_ffmpegmedia::detach_widget(const zvr_wptr<zvr_widget>& widget) { release_widget_decoder(widget.get()); }

// A widget without a decoder gets one here and shows the default texture for this draw. From the
// next draw on, the picture comes from its ring texture.
void zvr_ffmpegmedia::get_texture(uint32_t& frame_texture, const zvr_wptr<zvr_widget>& widget, int32_t speed) {
  t_decoder* const decoder = decoder_of(widget.get());
  if (!decoder) {
    attach_widget(widget);
    frame_texture = zvr_globalmediacache::default_texture;
    return;
  }
  const uint32_t texture =
      decoder->ring_texture ? decoder->ring_texture->get_frame_texture(frame_texture, speed) : 0;
  decoder->post_render_request();  // the decoder prepares the next picture
  // Without a video stream the widget shows the transparent texture, but the render request above
  // is posted all the same.
  frame_texture = decoder->reader->video_stream < 0 ? zvr_globalmediacache::transparent_texture : texture;
}

void zvr_ffmpegmedia::set_speed(const zvr_wptr<zvr_widget>& widget, double& speed) {
  // No reverse and no fast motion from the file.
  speed = speed > 1.0 ? 1.0 : std::max(0.0, speed);
  // The decoder gets the speed rounded to four decimals, 0.33337 becoming 0.3334, while the
  // caller's value is only clamped.
  if (t_decoder* const decoder = decoder_of(widget.get()))
    decoder->speed.store(std::floor(speed * 10000.0 + 0.5) * 0.0001);
}

// Converts the frame to milliseconds and cuts the fraction: frame 10 at 33.333334 ms becomes 333.
// Without a decoder, position stays as it was.
void zvr_ffmpegmedia::seek(const zvr_wptr<zvr_widget>& widget, int32_t frame, double& position) {
  if (t_decoder* const decoder = decoder_of(widget.get()))
    decoder->seek(static_cast<int32_t>(static_cast<float>(frame) * frame_time.load()), &position);
}

// Stays false until a first picture has been uploaded, so a newly given decoder does not count as
// having a frame.
bool zvr_ffmpegmedia::has_frame(const zvr_wptr<zvr_widget>& widget) {
  const t_decoder* const decoder = decoder_of(widget.get());
  return decoder && decoder->ring_texture && decoder->ring_texture->get_uploaded_count() > 0;
}

wxString zvr_ffmpegmedia::get_status_text(const zvr_wptr<zvr_widget>&) { return wxString(); }
bool zvr_ffmpegmedia::supports_slow_motion() const { return true; }
bool zvr_ffmpegmedia::is_yuv420() const { return yuv420; }
bool zvr_ffmpegmedia::requires_display_shader() const { return true; }
wxString zvr_ffmpegmedia::get_display_shader() const { return is_yuv420() ? "sys_yuv420bgra" : "sys_FFMpegBGRA"; }

bool zvr_ffmpegmedia::direct_texture_matrix(std::array<float, 16>& matrix) const {
  if (yuv420 || !opaque_source) return false;
  matrix = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  return true;
}

wxString zvr_ffmpegmedia::get_slow_motion_shader() const {
  return yuv420 ? "sys_yuv420bgra_slomo" : "sys_FFMpegBGRASlowMotion";
}

// The decoder pooled by openVerifyInit counts towards the number: a setting of 1 adds nothing
// while it still waits there, a setting of 3 adds two.
void zvr_ffmpegmedia::preload() {
  int wanted = 1;
  {
    SingletonAccessor<zvr_config> config;
    wanted = config->get_int("/media/ffmpeg/", "preloaded_decoders", 1);
  }
  while (decoders.size() < static_cast<std::size_t>(static_cast<unsigned>(wanted))) {
    t_decoder* const decoder = create_decoder(new_reader());
    // Decoders made so far stay in the pool; only the filling stops.
    if (!decoder) {
      log_info(
          "P003: Performance error: memory pressure while creating preloaded decoders, please use less preloaded "
          "decoders");
      return;
    }
    decoders.push_back(decoder);
  }
}

int32_t zvr_ffmpegmedia::preloaded_count() { return static_cast<int32_t>(decoders.size()); }
bool zvr_ffmpegmedia::supports_preload() const { return true; }
bool zvr_ffmpegmedia::has_audio() const { return true; }

// The order decides: a file that cannot be opened, then the stored choice, then the settings, and
// only then the operator.
t_codec_choice zvr_ffmpegmedia::choose_codec(const wxString& file_name) {
  const wxFileName file(file_name);
  zvr_moviereader reader(multibyte_path(file.GetLongPath()));
  const t_readerstatus opened = reader.open();
  // Without the movie libraries it is still a movie: its opening tells the code.
  if (opened == rs_library_missing) return t_codec_choice::external;
  if (opened != rs_ok) return t_codec_choice::none;

  wxString key;
  const wxString stored = read_media_codec_setting(file, key);
  if (stored == "internal") return t_codec_choice::internal;
  // Only "unknown" leads on to the settings; any other stored text counts as external.
  if (stored != "unknown") return t_codec_choice::external;

  bool prefer_external = true;
  {
    SingletonAccessor<zvr_config> config;
    // Both settings count for every movie, whatever its container.
    prefer_external = config->get_bool("/media/avi/", "prefer_external", true) ||
                      config->get_bool("/media/quicktime/", "prefer_external", true);
  }
  // The choice is stored for this file, so switching the settings off later does not change it.
  if (prefer_external) {
    store_codec_choice(key, "external");
    return t_codec_choice::external;
  }
  // Nothing is stored here, so a later call on the main thread can still ask.
  if (!wxThread::IsMain()) return t_codec_choice::external;  // nobody to ask off the main thread

  reader.next_video_frame();
  if (!reader.video_decoder && reader.audio_decoder) {
    store_codec_choice(key, "external");  // sound only: nothing to cache
    return t_codec_choice::external;
  }
  zvr_ffmpegdialog dialog(file.GetFullName());
  int answer = wxID_CANCEL;
  // An answer supplied by zvr_modal_answers takes the place of showing the dialog.
  if (!zvr_modal_answers::take_result(answer, wxID_CANCEL, dialog.GetTitle() + ": " + file.GetFullName()))
    answer = dialog.ShowModal();
  // Anything but OK means external, and is stored as such when the operator wants it remembered;
  // otherwise the answer holds for this call only.
  if (dialog.remember()) store_codec_choice(key, answer == wxID_OK ? "internal" : "external");
  return answer == wxID_OK ? t_codec_choice::internal : t_codec_choice::external;
}

bool zvr_ffmpegmedia::choose_external_codec(const wxString& file_name) {
  return choose_codec(file_name) == t_codec_choice::external;
}

// Assigning overwrites what the two hooks held, so calling this twice has the same result as once.
void install_movie_kind() {
  t_media_kinds& kinds = media_kinds();
  kinds.movie = [] { return new zvr_ffmpegmedia(); };
  kinds.choose_codec = [](const wxString& path) { return zvr_ffmpegmedia::choose_codec(path); };
}
