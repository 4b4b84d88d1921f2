#pragma once
#include <cstdint>

#include "widgets/widget.h"

// The clickable widget most controls derive from: pressed and hovered
// states, darkening while pressed, the parent told of every mouse event and
// value change, a drop onto an IO map face, and the XML element "Button".
// The widget part is a virtual base, so classes combining two button kinds
// hold one widget part.
class zvr_button : public virtual zvr_widget {
 public:
  zvr_button();
  ~zvr_button() override;

  void on_mouse(const t_widget_mouse_event& event) override;
  void draw() override;
  int32_t get_type_id() const override { return 1; }
  void save_xml(TiXmlElement* parent) override;
  void load_xml(const TiXmlElement* element, int32_t offset) override;
  // Stores the value, then tells the parent: kind 1 for a value of at most 0.001, else 0.
  void setValue(float v) override;

  int32_t hover_start_time = 0;  // frame time (ms) when the pointer last moved onto the button
  bool press_feedback = true;    // draw darker while pressed
  bool hovered = false;
  bool pressed = false;  // a press and no release yet (the button's own, not the widget's flag)

 protected:
  // child_changed of the parent with (index, value, 0, kind); nothing without a parent.
  void notify_parent(float value, float kind) const;
  void notify_parent_kind(float kind) const { notify_parent(getValue(), kind); }
  // The button state steps of on_mouse, without the widget part and the report.
  void follow_mouse(const t_widget_mouse_event& event);
};
