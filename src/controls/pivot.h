#pragma once
#include <cstdint>
#include <memory>
#include <set>

#include "controls/button.h"
#include "core/undoable.h"
#include "widgets/ioreceiver_widget.h"

// A draggable point handle: a button with a translation and a uniform scale
// that its owner draws at a chosen pixel size under its own transform. The
// selected pivots of every kind form one process-wide set; they are drawn
// yellow and a drag of any of them moves all of them alike. Each pivot keeps
// an undo history of its (transX, transY). Its children "xposition" and
// "yposition" let IO map lines and OSC place a keystone pivot. Main thread only.
class zvr_pivot : public zvr_button, public zvr_undoable<std::shared_ptr<void>> {
 public:
  // A standalone pivot never joins the selection, keeps the current colour
  // when drawn, and a drag moves only itself.
  explicit zvr_pivot(bool standalone);
  ~zvr_pivot() override;

  void on_mouse(const t_widget_mouse_event& event) override;
  int32_t get_type_id() const override { return 56; }
  // "Pivot" with "scale", "transX", "transY", "transZ" and the "Button" inside.
  void save_xml(TiXmlElement* parent) override;
  // Present attributes overwrite their field; then one undo checkpoint.
  void load_xml(const TiXmlElement* element, int32_t offset) override;
  // Values that xposition and yposition pass on (kind 4), relative to the linked element.
  void child_changed(float child_index, float value, float extra, float kind) override;
  void undo() override;
  void redo() override;
  std::shared_ptr<void> create_undo_snapshot() override;
  void restore_undo_snapshot(std::shared_ptr<void> snapshot) override;
  // The parent's child_changed with kind 44 (position set) or 43 (dragged).
  virtual void notify_changed();
  virtual void notify_dragged();

  // The handle at width_px by height_px pixels under the pivot's transform,
  // with a grey outline when asked; records the pixel ratios a drag converts with.
  void draw_pivot(bool outline, float width_px, float height_px);
  void set_selected(bool selected);
  bool is_in_selection() const { return selected_pivots.count(const_cast<zvr_pivot*>(this)) != 0; }

  // Alt (wx key code 307) as the toolkit's key state has it now. Tests can
  // force it: 1 held, 0 released, -1 back to the toolkit's state.
  static bool alt_held();
  static void force_alt_for_tests(int state);

  // Every selected pivot of any kind, ordered by address.
  static std::set<zvr_pivot*> selected_pivots;

  float scale = 1.0f;
  float transX = 0.0f, transY = 0.0f, transZ = 0.0f;  // in the space of whoever draws the pivot
  double press_x = 0.0, press_y = 0.0;  // mouse at the last press (pixels, origin bottom left)
  // Press point minus the centre of the screen rectangle; for subclasses, which may consume it.
  double grab_dx = 0.0, grab_dy = 0.0;
  double start_x = 0.0, start_y = 0.0;  // (transX, transY) at the last press
  bool standalone;
  bool sizing_cursor = false;  // the sizing cursor while the mouse is over the pivot
  zvr_ioreceiver_widget xposition;
  zvr_ioreceiver_widget yposition;
  // Model-view scale after the pixel sizing of the last draw_pivot over the one before it.
  double pixel_ratio_x = 1.0, pixel_ratio_y = 1.0;
  bool clamp_to_unit = false;  // a drag keeps transX and transY within [0, 1]

 protected:
  // Moves the pivot (or the selection) by the pointer's travel since the press.
  void drag_to(const t_widget_mouse_event& event);

 private:
  // Takes the drag's units per pixel from the last drawn rectangle; false when it has no size.
  bool measure_drag_units();
  // Translation units per pointer pixel for the drag under way, 0 while unknown.
  double drag_units_per_pixel_x = 0.0, drag_units_per_pixel_y = 0.0;
  t_rect4f measured_rect{0.0f, 0.0f, 0.0f, 0.0f};  // the screen rectangle they were taken from
};
