#pragma once
#include "controls/panel.h"

// The panel beside a clip card that holds the clip's settings. Its controls
// are built the first time the pointer moves over it: a move tells the
// parent (the clip), which the plain panel does not.
class zvr_clip_settings_area : public zvr_panel {
 public:
  void on_mouse(const t_widget_mouse_event& event) override;
};
