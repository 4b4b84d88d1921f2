#pragma once
#include <cstdint>

#include <wx/string.h>

#include "ui/settings_dialog.h"

class wxButton;
class wxRadioBox;
class wxScrollEvent;
class wxSlider;
class wxStaticLine;
class wxStaticText;
class zvr_cached_media;

// The time compressing `frames` frames of width x height takes at the
// quality position 0 to 3, in milliseconds, by the writer's throughput.
int64_t compression_estimate_ms(int32_t width, int32_t height, int32_t frames, int quality);
// "hh:mm:ss".
wxString compression_time_text(int64_t ms);

// "Compress To Hardware": whether a medium with missing frame-cache chunks
// is compressed, at which quality and frame rate, with the time that 1000
// frames of its size take. Main thread.
class zvr_dialog_compressionsettings : public zvr_settings_dialog {
 public:
  explicit zvr_dialog_compressionsettings(wxWindow* parent);

  // The quality name and the estimate follow the slider.
  virtual void on_quality_changed(wxScrollEvent& event);

  int32_t media_width = 0;
  int32_t media_height = 0;
  int32_t estimate_frames = 1000;
  wxStaticLine* top_line = nullptr;
  wxStaticText* file_label = nullptr;
  wxStaticText* time_label = nullptr;
  wxStaticLine* middle_line = nullptr;
  wxSlider* quality_slider = nullptr;
  wxStaticText* quality_label = nullptr;
  wxStaticLine* bottom_line = nullptr;
  wxRadioBox* fps_box = nullptr;
  wxButton* import_button = nullptr;
  wxButton* skip_button = nullptr;
};

// The question asked before a medium's missing chunks are queued: true when
// the operator imports it (quality and frame rate stored, the medium's
// lossless flag set); the frame work pauses meanwhile. Main thread.
bool ask_compression_import(zvr_cached_media& medium);

// Makes the frame-cache check ask it.
void install_compression_dialog();
