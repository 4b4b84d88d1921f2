#pragma once
#include <cstdint>
#include <memory>
#include <utility>

#include "keystone/keystone_element.h"

class FramebufferObject;

// What the LED scaler dialog gives, in its units: scene and fixture in
// centimetres, render size and output position in pixels (the output top
// counted up from the bottom edge), pitch in millimetres.
struct t_led_scaler_values {
  int32_t real_scene_width = 800, real_scene_height = 400;
  int32_t render_width = 1920, render_height = 1080;
  int32_t output_left = 1920, output_top = 1080;
  int32_t fixture_width = 50, fixture_height = 50;
  int32_t fixture_left = 50, fixture_top = 50;
  int32_t pixel_pitch = 6;
};

// The element's geometry from the dialog's values.
struct t_led_scaler_geometry {
  zvr_keystone2element::rect fixture{{0.0f, 0.0f, 0.0f, 0.0f}};      // scene coordinates 0 ... 1, y up
  zvr_keystone2element::rect destination{{0.0f, 0.0f, 0.0f, 0.0f}};  // output coordinates 0 ... 1, y up
  double led_width = 0.0, led_height = 0.0;                           // LED pixels, unrounded
};

// False with the reason (K045) for values nothing sensible follows from: a
// pitch, scene or render side of 0 or less.
bool zvr_led_scaler_geometry(const t_led_scaler_values& values, t_led_scaler_geometry& out, wxString& why);

// Feeds an LED wall: cuts the rectangle of pivots 1 (top left) and 2 (bottom
// right) out of the composed output, scales it into a texture of exactly the
// fixture's LED count (nearest filtering) and draws that texture into the
// output at the destination rectangle, where the LED controller picks it up.
// Pivots 0 and 3 follow 1 and 2. Saved as "Keystone2LEDScaler" with its
// destination and LED size around the element's own XML. The texture and
// framebuffer are made at the first frame, so it can be built and read
// without GL. Main thread only, GL context current when it draws or goes.
class zvr_keystone2element_LEDscaler : public zvr_keystone2element {
 public:
  explicit zvr_keystone2element_LEDscaler(const t_led_scaler_geometry& geometry);
  ~zvr_keystone2element_LEDscaler() override;

  static constexpr const char* xml_tag = "Keystone2LEDScaler";
  // The LED texture's largest side: beyond this a file is broken.
  static constexpr double max_led_side = 16384.0;

  // In the editor: a face over the cut showing what it takes, the LED
  // picture at its destination, the two sizing corners while the
  // construction shows, the handle and its "x".
  void draw() override;
  // Hovering names it, a double click shows or hides its corners and a
  // right-button release opens a menu with "Delete": a press neither selects
  // nor drags it, only its corners size it.
  void on_mouse(const t_widget_mouse_event& event) override;
  void draw_output() override;
  void before_draw_and_render() override;
  bool can_duplicate() const override { return false; }
  bool has_texture_choice() const override { return false; }
  bool keeps_its_corners() const override { return true; }
  bool uses_grade() const override { return false; }
  // Throws M011 as std::runtime_error.
  std::shared_ptr<zvr_keystone2element> duplicate() override;
  void save_xml(TiXmlElement* parent) override;
  // "Keystone2LEDScaler"; bad sizes are reported (K046) and the present ones kept.
  void load_xml(const TiXmlElement* element, int32_t offset) override;

  // Pivots 0 and 3 made to follow 1 and 2 (no checkpoint: the pivots' own
  // undo steps carry the rectangle).
  void square_area();
  // Left, bottom, right, top of the cut in output coordinates.
  rect cut_rect() const;
  // The texture's size: the LED size truncated, at least 1.
  std::pair<int32_t, int32_t> led_texture_size() const;
  uint32_t led_texture() const { return texture_; }

  rect destination;
  double led_width, led_height;

 private:
  static void show_led_scaler_menu(const zvr_wptr<zvr_keystone2element>& element);
  void ensure_texture();

  uint32_t texture_ = 0;  // pooled, held until the element goes or its size changes
  std::pair<int32_t, int32_t> texture_size_{0, 0};
  std::unique_ptr<FramebufferObject> framebuffer_;
};
