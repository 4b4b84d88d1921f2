#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include <wx/string.h>

#include "media/cached_media.h"
#include "media/media_kinds.h"

class t_decoder;
class zvr_moviereader;

// A movie played straight from its file: every clip (or other widget) that
// shows it gets a decoder of its own, and decoders can wait ready in a pool
// so that a clip starts on a file already open. Main thread, apart from
// choose_external_codec.
class zvr_ffmpegmedia : public zvr_cached_media {
 public:
  zvr_ffmpegmedia() = default;
  // Releases every pooled decoder. Decoders still held for widgets are not:
  // every clip and widget must have let go of the medium before.
  ~zvr_ffmpegmedia() override;

  int32_t get_type() const override;  // 6
  bool openVerifyInit(const wxString& name) override;
  void get_texture(uint32_t& frame_texture, const zvr_wptr<zvr_widget>& widget, int32_t speed) override;
  void register_clip(bool add, const zvr_wptr<zvr_clip>& clip) override;
  // Clamps the speed to 0 .. 1, written back, and hands it to the widget's decoder.
  void set_speed(const zvr_wptr<zvr_widget>& widget, double& speed) override;
  void seek(const zvr_wptr<zvr_widget>& widget, int32_t frame, double& position) override;
  bool has_frame(const zvr_wptr<zvr_widget>& widget) override;
  wxString get_status_text(const zvr_wptr<zvr_widget>& widget) override;
  bool supports_slow_motion() const override;
  bool is_yuv420() const override;
  bool requires_display_shader() const override;
  wxString get_display_shader() const override;
  wxString get_slow_motion_shader() const override;
  // BGRA frames without alpha only (identity). YUV planes and frames whose
  // alpha the display shader drops need that pass.
  bool direct_texture_matrix(std::array<float, 16>& matrix) const override;
  void attach_widget(const zvr_wptr<zvr_widget>& widget) override;
  void detach_widget(const zvr_wptr<zvr_widget>& widget) override;
  // Fills the pool up to "preloaded_decoders".
  void preload() override;
  int32_t preloaded_count() override;
  bool supports_preload() const override;
  bool has_audio() const override;  // true, also for movies without sound

  // Whether the media factory opens the file as this kind (external) or
  // from its frame cache (internal); none when FFmpeg cannot open it. Any
  // thread; only the main thread asks the operator.
  static t_codec_choice choose_codec(const wxString& file_name);
  // choose_codec gives external.
  static bool choose_external_codec(const wxString& file_name);
  // The last pooled decoder, or a new one on a new reader of the file.
  t_decoder* acquire_decoder();
  // Releases the widget's decoder and then the whole pool.
  void release_widget_decoder(const zvr_widget* widget);
  // A started decoder on the reader (taken over), or null. Main thread.
  t_decoder* create_decoder(std::unique_ptr<zvr_moviereader> reader);

  // The widget's decoder, null without one (tests and diagnostics).
  t_decoder* decoder_of(const zvr_widget* widget) const;

  std::vector<t_decoder*> decoders;  // the pool, used from the back
  // The decoder of each widget showing the medium, by the widget's address.
  std::map<const zvr_widget*, t_decoder*> clip_decoders;
  bool yuv420 = false;  // pictures go as YUV 4:2:0 planes, else BGRA
  bool opaque_source = false;  // the stream's pixel format has no alpha

 private:
  std::unique_ptr<zvr_moviereader> new_reader() const;
  void give_decoder(zvr_widget* widget);
};

// Makes movies played from their files part of the program: fills
// media_kinds().movie and choose_codec. Main thread, before the
// media cache is created.
void install_movie_kind();

// The label of an FFmpeg pixel format shown in the clip's information, empty
// for formats without one.
wxString pixel_format_label(int32_t av_pixel_format);
