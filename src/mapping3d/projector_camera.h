#pragma once
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include "mapping3d/translation_handle.h"

class zvr_dialog_3Dtransformation_camera;

// The video projector of a 3D element: its position (the body handle), the
// point it aims at (the target handle), its roll (the body rotation's y axis
// is up) and its vertical field of view. Drawn as a wireframe frustum; a
// double click shows its handles, a left release re-aims it, a right release
// opens its menu. Owns its two handles and its dialog. Main thread only.
class zvr_widget3D_camera : public zvr_3D_selectable_group, public virtual zvr_3D_selectable_object {
 public:
  static constexpr float default_fov = 30.0f;
  // What the camera accepts as a field of view; a value beyond is clamped,
  // one that is no number or 0 gives the default. Short of 180 degrees,
  // where the projection collapses (tan 90 degrees), so the field shows the
  // value the camera draws with.
  static constexpr float min_fov = 5.0f;
  static constexpr float max_fov = 179.0f;

  zvr_widget3D_camera();
  ~zvr_widget3D_camera() override;

  void draw_pick() override;
  bool on_mouse(wxMouseEvent& event) override;
  wxString get_name() const override;
  // Appends "Filebased3DCamera" ("FOV" and the two handles).
  void save(TiXmlElement* parent) const override;
  // Reads it back; failures are reported (LS002), what was read stays.
  void load(const TiXmlElement* element) override;
  void draw() override;
  void draw_object_pick() override { draw_pick(); }
  void on_pick_enter() override { grab_mouse(); }
  void on_pick_leave() override { release_mouse(); }

  // Both handles' rotations from the positions, keeping the up direction.
  void aim_at_target();
  // Column-major, near 0.1, far 50; never a non-number (see safe_look_at).
  void get_projection_and_view(glm::mat4& projection, glm::mat4& view) const;
  void show_context_menu();
  void on_menu_command(wxCommandEvent& event);
  // Body and target back to their start positions; rotations, fov and aspect stay.
  void reset_handles();

  void show_dialog(bool visible);
  void update_dialog();
  void apply_dialog();
  zvr_dialog_3Dtransformation_camera* dialog() const { return dialog_; }

  // A field of view the camera can use: clamped to [min_fov, max_fov];
  // 0, a negative value or no number gives default_fov.
  static float usable_fov(float fov);
  // GLM's right-handed look-at, except that an eye on the centre looks along
  // -z and an up along the view gets another axis, so the matrix holds numbers.
  static glm::mat4 safe_look_at(const glm::vec3& eye, const glm::vec3& centre, const glm::vec3& up);
  // The roll (degrees) of a rotation as the dialog shows it.
  static float roll_of(const glm::mat4& rotation);

  glm::vec3 eye() const { return glm::vec3(body.translation); }
  glm::vec3 centre() const { return glm::vec3(target.translation); }
  glm::vec3 up() const { return glm::vec3(body.rotation[1]); }
  // Whether the camera or a handle changed since the last call; clears the flags.
  bool take_changed();

  float fov = default_fov;
  float aspect = 16.0f / 9.0f;
  zvr_widget3D_translation_handle body;
  zvr_widget3D_translation_handle target;
  bool show_handles = false;
  bool changed = false;
  float roll_shown = 0.0f;
  bool dialog_shown = false;

 private:
  void set_up_handles();
  void draw_frustum();
  void menu_event(wxCommandEvent& event) { on_menu_command(event); }
  zvr_dialog_3Dtransformation_camera* dialog_ = nullptr;  // a toolkit window; destroyed with the camera
};
