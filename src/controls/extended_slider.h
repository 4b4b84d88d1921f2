#pragma once
#include <cstdint>

#include <wx/string.h>

#include "controls/slider.h"
#include "controls/spin_control.h"
#include "core/rect4f.h"

// The labelled parameter fader: label, slider and number field side by side
// in the widths 3 : 3 : 2.
class zvr_slider_ext : public zvr_slider {
 public:
  zvr_slider_ext();
  ~zvr_slider_ext() override;

  // Lays out the whole width w: label and slider 0.375 w each, number field 0.25 w.
  void set_x2(float w) override;
  void set_y2(float h) override;
  // Label, slider and number field together.
  float get_width() const override;
  void draw() override;
  // A box stored in the file is replaced by the laid-out box again.
  void load_xml(const TiXmlElement* element, int32_t offset) override;

  // Tab in this slider's number field moves to the other's.
  void chain_spinctrl(const zvr_wptr<zvr_slider_ext>& other);
  // The slider part alone, without label and number field.
  void draw_bare() { zvr_slider::draw(); }

  zvr_spinctrl spin;
  t_rect4f label_box{0.0f, 0.0f, 1.0f, 1.0f};
  wxString label_text;
};
