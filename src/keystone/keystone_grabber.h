#pragma once
#include <array>
#include <cstdint>
#include <utility>

#include "gl/framebuffer_grabber.h"
#include "keystone/keystone_element.h"

// A keystone element that draws nothing into the output: once per frame it
// reads back the composed output under its pivots (list pivots 1 and 2 are
// the corners, 0 and 3 follow them) into a buffer of its grab size, which
// its kind sends on as DMX, Art-Net or a network stream. Main thread only,
// GL context current for the grab step.
class zvr_keystone2grabber : public zvr_keystone2element {
 public:
  // At the origin, 0.1 across, 2 x 2 pivots, grade 3, no grab size yet.
  explicit zvr_keystone2grabber(int32_t type);
  ~zvr_keystone2grabber() override;

  void draw() override;
  void draw_output() override {}
  // The grab step with whatever 2D texture the caller bound.
  void grab();
  bool can_duplicate() const override { return false; }
  bool has_texture_choice() const override { return false; }
  bool keeps_its_corners() const override { return true; }
  // Its kind's page ("DMX" or "Network") for every press on it.
  void show_control_page() override;
  // Throws M011 as std::runtime_error.
  std::shared_ptr<zvr_keystone2element> duplicate() override;

  // Copies the latest read-back out: R, G, B, A per pixel (or R, G, B
  // without the RGBA flag), bottom row first. Nothing without a read-back
  // since the last size change. False when nothing was copied.
  bool read_grabbed_pixels(uint8_t* destination) const;
  std::pair<int32_t, int32_t> get_grab_size() const {
    return {grabber.grab_width(), grabber.grab_height()};
  }
  virtual void set_grab_size(int32_t width, int32_t height) { grabber.resize(width, height); }
  virtual bool bind_preview_texture() { return false; }
  // The kind's settings; true when the grabber is configured.
  virtual bool show_settings_dialog() = 0;
  // Pivots 0 and 3 made to follow 1 and 2, so the area stays a rectangle.
  void square_area();
  // The texture the grab step reads: the renderer's composed output.
  static uint32_t output_source_texture();

  // Left, bottom, right, top in output texture coordinates, from the last grab step.
  std::array<double, 4> grab_rect{{0.0, 0.0, 1.0, 1.0}};
  zvr_framebuffer_grabber grabber;
};

// Binds the renderer's output, grabs, and unbinds: the kinds' first step.
void zvr_grab_output(zvr_keystone2grabber& grabber);
// The corrected grab into a pooled texture of its size (nearest filtering),
// the kinds' preview in the editor.
void zvr_upload_preview(uint32_t& preview, int32_t width, int32_t height, const uint8_t* rgba);
