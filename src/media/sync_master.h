#pragma once
#include <cstdint>

class zvr_clip;
class zvr_widget;

// What a movie decoder asks of the clip it plays for: the media time, a
// pending seek and the wanted frame, the clip's gain and its first output
// channel. Called from the decoder thread while the decoder holds its mutex.
class zvr_syncmaster {
 public:
  // Out: media time in ms, the seek target in ms or -1 (a request is answered
  // once), the fractional frame position. Returns the medium's frame count.
  virtual uint32_t get_time(double& media_ms, double& seek_ms, double& frame_position) = 0;
  virtual double get_gain() = 0;
  virtual int get_channel() = 0;

 protected:
  ~zvr_syncmaster() = default;
};

// Media see a clip only declared, yet a clip is a widget (and a sync
// master): the clip's unit installs how a clip is viewed as its widget.
// Until then no clip has a widget view. Any thread.
using t_clip_widget_view = zvr_widget* (*)(zvr_clip* clip);
void set_clip_widget_view(t_clip_widget_view view);
zvr_widget* clip_as_widget(zvr_clip* clip);
