#pragma once
#include <cstdint>

#include "controls/button.h"

// A button showing a rectangle of the skin picture over its background,
// optionally fading out one second after the pointer last moved over it.
class zvr_skinnedbutton : public zvr_button {
 public:
  // The picture rectangle in skin pixels: x1, x2, then the lower and upper row bounds.
  zvr_skinnedbutton(uint32_t x1, uint32_t x2, uint32_t y1, uint32_t y2);
  ~zvr_skinnedbutton() override;

  void on_mouse(const t_widget_mouse_event& event) override;
  void draw() override;

  // Alpha of the picture at the current frame time.
  float picture_alpha() const;

  uint32_t skin_x1, skin_x2, skin_y1, skin_y2;
  double fade_start_time = 0.0;  // frame time (ms) of the last move over the button
  bool fading = false;

 protected:
  void stamp_fade(const t_widget_mouse_event& event);
};

// A two-state toggle (check box): 0 off, 1 on; the picture shows only while on.
class zvr_choice : public zvr_skinnedbutton {
 public:
  zvr_choice(uint32_t x1, uint32_t x2, uint32_t y1, uint32_t y2);
  ~zvr_choice() override;

  void on_mouse(const t_widget_mouse_event& event) override;
  void draw() override;
  int32_t get_type_id() const override { return 11; }
  void save_xml(TiXmlElement* parent) override;
  void load_xml(const TiXmlElement* element, int32_t offset) override;
};

// A choice drawn as a disclosure triangle: right while closed, down while open (value 1).
class zvr_openpanelchoice : public zvr_choice {
 public:
  zvr_openpanelchoice(uint32_t x1, uint32_t x2, uint32_t y1, uint32_t y2);
  ~zvr_openpanelchoice() override;

  void draw() override;
};

// "Choice" with "value" and the widget part; shared with the toggleable text button.
void save_choice_element(zvr_widget& widget, TiXmlElement* parent);
void load_choice_element(zvr_widget& widget, const TiXmlElement* element, int32_t offset);
