#pragma once
#include <cstdint>

#include "controls/text_buttons.h"
#include "keystone/element_control_panel.h"

class zvr_keystone2grabber;

// The keystone editor's "DMX" page, for one selected DMX or Art-Net
// grabber: "Define Fixture" (DMX) or "Set Patchfile" (Art-Net) and the
// grabber's colour matrix. Nothing shows, and nothing acts, while the
// targets are not exactly one such grabber. Main thread only.
class zvr_keystone2grabbercontrol_dmx : public zvr_keystone2elementcontrol {
 public:
  static constexpr int32_t id_define_fixture = 4;
  static constexpr int32_t id_patch_file = 5;

  explicit zvr_keystone2grabbercontrol_dmx(zvr_keystone2& editor);
  ~zvr_keystone2grabbercontrol_dmx() override;

  void draw() override;
  void child_changed(float child_index, float value, float extra, float kind) override;
  // The patch button then names the single Art-Net grabber's own patch file.
  void update_from_selection() override;
  // The single DMX or Art-Net grabber among the targets; null otherwise.
  zvr_keystone2grabber* single_grabber() const;

  zvr_textbutton define_fixture_button;
  zvr_filenamebutton patch_file_button;
  // What the page shows, from its top: the button, then the colour matrix.
  float content_height() const;
  float lift = 0.0f;  // how far the page's scroll control moved the content up

 private:
  void show_patch_file();
};

// The keystone editor's "Network" page: "Make SDP file" and "Open settings
// dialog" for the one selected element (their parent, children 0 and 1).
// With none or several selected it says so and the buttons keep the
// element they had. Main thread only.
class zvr_keystone2grabbercontrol_ip : public zvr_keystone2elementcontrol {
 public:
  explicit zvr_keystone2grabbercontrol_ip(zvr_keystone2& editor);
  ~zvr_keystone2grabbercontrol_ip() override;

  void draw() override;
  void update_from_selection() override;

  zvr_textbutton sdp_button;
  zvr_textbutton settings_button;
};
