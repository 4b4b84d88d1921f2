#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "controls/dropdown_choice.h"
#include "controls/integer_control.h"
#include "controls/spline_control.h"
#include "widgets/widget.h"

// The colour correction of a DMX or Art-Net grabber: each grabbed byte is
// turned into a target level through gain curves (0.5 on a curve is unity,
// so the gain runs 0 to 2), and a level per byte follows its target at the
// rise and fall speeds, so that lights brighten and dim smoothly. Shown on
// the grabber control panel: a choice of six settings and the chosen one
// beside it. Saved as "ColorMatrixControl". Main thread only.
class zvr_colormatrix_control : public zvr_widget {
 public:
  enum : int32_t { row_damp_up = 0, row_damp_down, row_brightness, row_red, row_green, row_blue };
  static constexpr int32_t curve_child = 0;

  zvr_colormatrix_control();
  ~zvr_colormatrix_control() override;

  int32_t get_type_id() const override { return 35; }
  void set_x2(float x) override;
  void set_y2(float y) override;
  void on_mouse(const t_widget_mouse_event&) override {}
  void draw() override;
  // How far the shown curve hangs below the control's own box (0 for the damping rows).
  float reach_below() const;
  // A curve dragged or changed (kinds 46, 47) clears the gain cache.
  void child_changed(float child_index, float value, float extra, float kind) override;
  void save_xml(TiXmlElement* parent) override;
  // The "ColorMatrixControl" element itself.
  void load_xml(const TiXmlElement* element, int32_t offset) override;

  // New levels, all 0, for width x height RGBA pixels; the clock restarts.
  void resize_state(int32_t width, int32_t height);
  // One damping step towards the targets of width x height x 4 bytes R, G, B, A.
  void apply(const uint8_t* rgba);
  // The levels as bytes, in the same order.
  void write_bytes(uint8_t* out) const;

  int32_t state_width() const { return width_; }
  int32_t state_height() const { return height_; }
  const std::vector<double>& levels() const { return levels_; }

  zvr_choice2 setting_choice;
  // Brightness, red, green, blue.
  std::array<std::unique_ptr<zvr_splinecontrol>, 4> curves;
  zvr_intcontrol damp_up{0};
  zvr_intcontrol damp_down{0};

 private:
  struct t_gains {
    double brightness = 0.0, red = 0.0, green = 0.0, blue = 0.0;
  };
  const t_gains& gains(uint8_t v);
  void clear_cache();

  int32_t width_ = 0;
  int32_t height_ = 0;
  std::vector<double> levels_;  // width x height x 4, each in [0, 1]
  int32_t last_apply_ms_ = 0;
  std::array<t_gains, 256> cache_{};
  wxArrayString setting_names_;
};
