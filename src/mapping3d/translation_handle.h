#pragma once
#include <memory>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec4.hpp>

#include "mapping3d/selectable_group.h"

class TiXmlElement;
class wxCommandEvent;
class wxMenu;
class zvr_3D_selectable_group_member_obj;
class zvr_dialog_3Dtransformation;

// The move, rotate and scale handle of the 3D objects: a transform
// (translation, rotation and scale about a pivot) that its owner multiplies
// onto the model-view matrix, drawn as seven pickable parts at a constant
// size on screen, dragged with the mouse, with a context menu and a dialog
// of nine number fields. A group of its parts, and itself a member of
// another group (or none). Main thread, GL context current.
class zvr_widget3D_translation_handle : public zvr_3D_selectable_group, public zvr_3D_selectable_group_member {
 public:
  enum t_member : int { arrow_x, arrow_y, arrow_z, knob_scale, ring_x, ring_y, ring_z };

  explicit zvr_widget3D_translation_handle(zvr_3D_selectable_group* group = nullptr);
  ~zvr_widget3D_translation_handle() override;

  // Appends "ObjectHandle3D" (transform, rotation, scale and the handle's
  // own selected vertices).
  void save(TiXmlElement* parent) const override;
  // Reads an "ObjectHandle3D"; failures are reported (LS002), what was read stays.
  void load(const TiXmlElement* element) override;
  virtual void draw_handle();
  virtual void show_context_menu();
  virtual void extend_context_menu(wxMenu*) {}
  virtual void on_menu_command(wxCommandEvent& event);

  void draw_pick() override;
  bool on_mouse(wxMouseEvent& event) override;
  wxString get_name() const override;
  void draw() override { draw_handle(); }
  void draw_object_pick() override { draw_pick(); }

  // T(translation) T(pivot) R S T(-pivot) onto the current matrix.
  void apply_transform() const;
  void show_dialog(bool show);
  // Clamps translation to [-20, 20] and scale to [-1e-5, 1000] and writes the
  // fields; only while the dialog exists.
  void update_dialog();
  // Reads the fields back (a field that is no number keeps its value), clamps
  // and writes them again.
  void apply_dialog();
  zvr_dialog_3Dtransformation* dialog() const { return dialog_; }
  zvr_3D_selectable_group_member_obj* member(t_member m) const { return members_[m].get(); }

  bool changed = true;
  uint32_t rotation_rings = 7;  // 1 the Y ring, 2 the X ring, 4 the Z ring
  glm::vec4 default_translation{0, 0, 0, 0};
  glm::vec4 default_scale{1, 1, 1, 0};
  glm::mat4 default_rotation{1.0f};
  glm::vec4 translation{0, 0, 0, 0};
  glm::vec4 scale{1, 1, 1, 0};
  glm::mat4 rotation{1.0f};
  glm::vec4 pivot{0, 0, 0, 0};
  bool auto_scale = false;
  bool auto_center = false;
  bool menu_enabled = true;
  bool dialog_shown = false;

 private:
  // The drawing transform up to the scale, then the factor that keeps the
  // parts at one size on screen.
  void apply_screen_size_transform() const;
  template <typename F>
  void for_each_drawn_member(F f) const;
  void menu_event(wxCommandEvent& event) { on_menu_command(event); }

  std::vector<std::unique_ptr<zvr_3D_selectable_group_member_obj>> members_;
  int drag_start_x_ = 0, drag_start_y_ = 0;  // canvas pixels, y from the bottom
  bool drag_pressed_ = false;  // a left press came to it and its release not yet
  glm::vec4 drag_local_translation_{0, 0, 0, 0};
  glm::vec4 drag_start_scale_{1, 1, 1, 0};
  glm::mat4 drag_start_rotation_{1.0f};
  zvr_dialog_3Dtransformation* dialog_ = nullptr;  // a toolkit window; destroyed with the handle
};
