#pragma once
#include <cstdint>

#include <wx/string.h>

#include "media/pooled_media.h"

// A movie played entirely from its frame cache: the movie file is opened
// only to learn its size, frame count and frame rate; every frame comes from
// the chunk files the standalone encoder wrote. It refuses to open unless
// the cache is complete, so playback never decodes the movie.
class zvr_internal_cached_media : public zvr_pooledmedia {
 public:
  zvr_internal_cached_media() = default;
  ~zvr_internal_cached_media() override = default;

  int32_t get_type() const override;  // 0
  // True when the medium is ready to play from its cache; otherwise the
  // reasons (ME011, ME012, ME013) are in error_text. Main thread.
  bool openVerifyInit(const wxString& name) override;
  // The pooled upload of the frame; nothing is decoded here. Main thread, GL current.
  void get_texture(uint32_t& frame_texture, const zvr_wptr<zvr_widget>& clip, int32_t speed) override;
  bool supports_slow_motion() const override;  // true
  // The cached frame is the picture: identity.
  bool direct_texture_matrix(std::array<float, 16>& matrix) const override;
};

// Makes movies from their frame cache part of the program: fills
// media_kinds().internal_cached. Main thread, before the media cache is created.
void install_internal_cached_kind();
