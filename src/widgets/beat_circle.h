#pragma once
#include <array>
#include <cstdint>

#include "widgets/widget.h"

// Turns the beat phase that the lower-left panel hands it every frame into an
// output value: the phase accumulated at a quarter, half, the same or double
// speed, given out as a triangle wave ("Bounce"), a ramp ("Slope") or not at
// all ("Stop"). Main thread.
class zvr_beatcircle : public zvr_widget {
 public:
  // One radio item of the context menu; id 0 is the separator.
  struct t_menu_item {
    int32_t id;
    const char* label;
    const char* help;
  };
  static const std::array<t_menu_item, 8>& menu_items();

  zvr_beatcircle();
  ~zvr_beatcircle() override;

  int32_t get_type_id() const override { return 51; }
  // Takes the next beat phase in [0, 1).
  void setValue(float v) override;

  // The handler of a chosen context-menu item (5999 to 6005); other ids change nothing.
  void on_menu_item(int32_t menu_id);

  double phase_total = 0.0;  // accumulated output phase, grows without bound
  float last_phase = 0.0f;   // output phase of the previous setValue
  float last_input = 0.0f;   // input of the previous setValue
  bool rising = true;        // direction of the triangle wave
  int32_t output_mode = 0;   // 0 Bounce, 1 Slope, 2 Stop
  int32_t speed_mode = 2;    // 0 quarter, 1 half, 2 normal, 3 double
};
