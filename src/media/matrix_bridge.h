#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include <wx/string.h>

#include "media/cached_media.h"
#include "media/matrix_bridge_table.h"
#include "media/streaming_texture.h"
#include "platform/shared_segment.h"

// The video-matrix bridge medium: one of four fixed slots whose frames the
// plug-in of the visual patching environment writes into shared memory. Its
// size is the slot's at opening; every texture fetch uploads the newest
// frame. Main thread, GL context current for opening, fetching and deleting.
class zvr_mediaclassjitter : public zvr_cached_media {
 public:
  // The control segment's name; tests give one of their own.
  explicit zvr_mediaclassjitter(std::string control_name = matrix_bridge::control_name);
  // The data segment goes first, then the texture.
  ~zvr_mediaclassjitter() override;

  int32_t get_type() const override;  // 7
  // `name`: the bridge index, 0 .. 3, in decimal. Errors go to the error log.
  bool openVerifyInit(const wxString& name) override;
  // Uploads the slot's frame when a new one was written since the last
  // upload and the data segment's lock can be had this time; leaves the streaming texture's name in frame_texture. Frame, clip
  // and speed are not read.
  void get_texture(uint32_t& frame_texture, const zvr_wptr<zvr_widget>& clip, int32_t speed) override;
  wxString get_display_shader() const override;  // "sys_jitter"

  int32_t get_bridge_index() const { return bridge_index; }
  const zvr_streamtexture& texture() const { return stream; }

 private:
  const std::string control;
  std::unique_ptr<zvr_platform::shared_segment> data;  // none until opened
  int32_t bridge_index = 0;
  std::size_t frame_bytes = 0;  // width x height x 4 of the slot at opening
  // The data segment's serial of the frame last uploaded; none before.
  bool shown_any = false;
  uint32_t shown_serial = 0;
  zvr_streamtexture stream;
};

// Makes video-matrix bridges part of the program: fills
// media_kinds().video_matrix_bridge. Main thread, before the media cache is
// created.
void install_matrix_bridge_kind();
