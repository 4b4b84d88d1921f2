#include "widgets/beat_circle.h"

#include <cmath>

const std::array<zvr_beatcircle::t_menu_item, 8>& zvr_beatcircle::menu_items() {
  static const std::array<t_menu_item, 8> items{{
      {5999, "Bounce", "Let the value bounce"},
      {6000, "Slope", "Let the value slope"},
      {6001, "Stop", "Stop motion"},
      {0, "", ""},
      {6002, "Quarter Speed", "Quarter Speed"},
      {6003, "Half Speed", "Half Speed"},
      {6004, "Normal Speed", "Normal Speed"},
      {6005, "Double Speed", "Double Speed"},
  }};
  return items;
}

zvr_beatcircle::zvr_beatcircle() = default;

zvr_beatcircle::~zvr_beatcircle() = default;

void zvr_beatcircle::setValue(float v) {
  // An unchanged or smaller input means the phase wrapped: one more beat.
  const double step_d = v > last_input ? static_cast<double>(v) - last_input
                                       : static_cast<double>(v) + 1.0 - last_input;
  float step = static_cast<float>(step_d);
  last_input = v;
  switch (speed_mode) {
    case 0: step *= 0.25f; break;
    case 1: step *= 0.5f; break;
    case 3: step *= 2.0f; break;
    default: break;
  }
  phase_total += step;
  const float p = std::fmod(static_cast<float>(phase_total), 1.0f);
  if (output_mode == 1) {
    zvr_widget::setValue(p);
  } else if (output_mode == 0) {
    if (p < last_phase) rising = !rising;
    zvr_widget::setValue(rising ? p : 1.0f - p);
  }
  last_phase = p;
}

void zvr_beatcircle::on_menu_item(int32_t menu_id) {
  if (menu_id >= 5999 && menu_id <= 6001) output_mode = menu_id - 5999;
  if (menu_id >= 6002 && menu_id <= 6005) speed_mode = menu_id - 6002;
}
