#pragma once
#include <cstdint>

#include "controls/transform_set.h"
#include "core/rect4f.h"
#include "widgets/event_receivers.h"

class wxMouseEvent;

// The value fader: a bar filled up to the value with a handle, set by clicks
// and drags, stepped by the wheel and the arrow keys while the pointer is
// over it, reporting every change to its parent (kind 4), saved as "Slider".
class zvr_slider : public zvr_widget_transformset_member,
                   public zvr_mutual_exclusive_eventreceiver<wxMouseEvent>,
                   public zvr_mutual_exclusive_eventreceiver<zvr_wxkeyevent> {
 public:
  zvr_slider();
  ~zvr_slider() override;

  int32_t get_type_id() const override { return 2; }
  // The box operations keep the box, expanded_box and normal_box equal.
  void set_x2(float x2) override;
  void set_y2(float y2) override;
  void set_box(float x1, float y1, float x2, float y2) override;
  void expand() override;
  void collapse() override;
  bool is_expanded() const override;
  void on_mouse(const t_widget_mouse_event& event) override;
  void draw() override;
  void save_xml(TiXmlElement* parent) override;
  void load_xml(const TiXmlElement* element, int32_t offset) override;
  void setValue(float v) override;

  // The wheel: one step of 0.01 (0.1 with Shift) per event, then kind -1 to the parent.
  int32_t receive(wxMouseEvent& event) override;
  // Character events of the arrow keys step the value the same way.
  int32_t receive(zvr_wxkeyevent& event) override;

  // The value a mouse position on the screen rectangle stands for, in steps of 1/1000.
  static float value_at(const t_widget_mouse_event& event);
  // The slider's key receiver stands at the front of the key queue.
  bool has_key_focus() const;
  // Takes or gives up the wheel and the keys.
  void take_focus();
  void give_up_focus();

  bool horizontal = false;  // fill from the left instead of from the bottom
  t_rect4f expanded_box{0.0f, -2.0f, 1.0f, 4.0f};
  t_rect4f normal_box{0.0f, 0.0f, 0.0f, 0.0f};

 protected:
  // The bar, fill and handle without anything a subclass adds.
  void draw_bar();
  void notify_parent(float kind) const;
  // Adds step to the value (through setValue), reversed by "reverse_mousewheel" when asked.
  void step_value(float step);
};
