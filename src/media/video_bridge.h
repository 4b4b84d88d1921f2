#pragma once
#include <cstdint>
#include <memory>

#include <wx/string.h>

#include "media/cached_media.h"
#include "media/shared_memory.h"
#include "media/streaming_texture.h"
#include "media/video_bridge_description.h"

// A medium whose one, changing frame another application writes into a
// shared-memory segment that a ".zvrbridge" file describes. Every texture
// fetch hands the newest frame in the segment to the streaming texture.
// Main thread, GL context current for opening, fetching and deleting.
class zvr_videobridge : public zvr_cached_media {
 public:
  zvr_videobridge() = default;
  // The segment goes first, then the texture.
  ~zvr_videobridge() override;

  int32_t get_type() const override;  // 10
  // `name`: the path of the description file.
  bool openVerifyInit(const wxString& name) override;
  // Uploads the segment's frame when its lock can be had this time; leaves
  // the streaming texture's name (its last frame, or the placeholder before
  // the first) in frame_texture. Frame, clip and speed are not read.
  void get_texture(uint32_t& frame_texture, const zvr_wptr<zvr_widget>& clip, int32_t speed) override;

  // The header in use; empty before a successful opening (tests).
  const t_videobridge_header* header() const { return segment ? &segment->header : nullptr; }
  const zvr_streamtexture& texture() const { return stream; }

 private:
  struct t_segment {
    IPCMemory memory;
    t_videobridge_header header;  // the reader's copy
  };

  zvr_streamtexture stream;
  std::unique_ptr<t_segment> segment;  // none until opened
};

// Makes video bridges part of the program: fills media_kinds().video_bridge.
// Main thread, before the media cache is created.
void install_video_bridge_kind();
