#pragma once
#include <cstdint>

#include <wx/string.h>

#include "controls/button.h"
#include "controls/extended_slider.h"
#include "controls/skinned_buttons.h"
#include "controls/text_buttons.h"
#include "widgets/instance_counted.h"

// The colour control: shows a colour and changes it through a hue wheel in
// the closed control, seven sliders (Red, Green, Blue, Alpha, Hue,
// Saturation, Value) in the opened one, the system colour dialog, and from
// outside through the sliders' addresses. RGB and HSV are kept consistent
// on every change. The parent hears kind 14 while the wheel is picked and 15
// when a colour is committed.
class zvr_colorpicker : public zvr_button, public zvr_instancecounted<zvr_colorpicker> {
 public:
  zvr_colorpicker();
  ~zvr_colorpicker() override;

  void on_mouse(const t_widget_mouse_event& event) override;
  void draw() override;
  int32_t get_type_id() const override { return 34; }
  void save_xml(TiXmlElement* parent) override;
  void load_xml(const TiXmlElement* element, int32_t offset) override;
  // Propagation between the sliders, and the swatch's and label's clicks.
  void child_changed(float child_index, float value, float extra, float kind) override;
  // Also the text of the label button.
  void set_label(const wxString& text) override;

  // Puts a colour in without telling the parent.
  void set_colour(float red, float green, float blue, float alpha);
  // The system colour dialog; a chosen colour is committed with alpha 1.
  void choose_with_dialog();
  // The opened view shows the sliders.
  bool is_open() const { return open_choice.getValue() > 0.5f; }

  // HSV (hue in degrees) to RGB as the picker converts.
  static void hsv_to_rgb(double h, double s, double v, float& r, float& g, float& b);
  // The shared wheel geometry's vertex array; 0 while no picker has drawn or built it.
  static unsigned int wheel_vertex_array();

  zvr_button swatch_button;
  zvr_button wheel_button;  // its unit box scales the wheel to pixels
  zvr_textbutton label_button;
  zvr_slider_ext red_slider;
  zvr_slider_ext blue_slider;
  zvr_slider_ext green_slider;
  zvr_slider_ext hue_slider;
  zvr_slider_ext saturation_slider;
  zvr_slider_ext value_slider;
  zvr_slider_ext alpha_slider;
  zvr_openpanelchoice open_choice;
  float colour[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  // Where the wheel was drawn last, in window pixels; radius 0 before.
  float wheel_centre_x = 0.0f, wheel_centre_y = 0.0f, wheel_radius = 0.0f;

  // True while a picker moves its sliders; stops the echo of their notifications.
  static bool in_update;

 private:
  void set_hsv_sliders_from_colour();
  void take_colour(float red, float green, float blue);
  // The wheel's colour at a window pixel, as drawn; false off the wheel.
  bool wheel_colour_at(float x, float y, float& red, float& green, float& blue) const;
  void draw_wheel(float screen_height);
};
