#pragma once
#include <cstdint>

#include "controls/button.h"
#include "controls/drag_rectangle_area.h"
#include "controls/symbol_buttons.h"
#include "controls/text_buttons.h"
#include "core/rect4f.h"
#include "core/undoable.h"
#include "widgets/mutual_exclusive_eventreceiver.h"

class wxMouseEvent;

// The navigator's view: its live state and, copied whole, each undo step.
struct t_zvr_navigator_undo_struct {
  // The visible part of the editor canvas in canvas units; (0, 0, 1, 1) the
  // whole canvas. Panning may carry it past the unit square.
  t_rect4f view_rect{0.0f, 0.0f, 1.0f, 1.0f};
  t_rect4f view_rect_clamped{0.0f, 0.0f, 1.0f, 1.0f};  // what is drawn
  t_rect4f full_rect{0.0f, 0.0f, 1.0f, 1.0f};          // the view that counts as not zoomed
  t_rect4f view_rect_pixels{0.0f, 0.0f, 0.0f, 0.0f};   // the drawn rectangle in window pixels
  double offset_x = 0.0;
  double offset_y = 0.0;
  double zoom = 1.0;  // 1 ... 100
};

// The keystone editor's overview panel: a drag zooms to a rectangle, a drag
// inside the view rectangle pans, a double click shows everything, the wheel
// and the "+" / "-" buttons zoom in steps, four arrows pan in steps. The
// editor translates its canvas by (offset_x, offset_y) and scales it by zoom.
// Keeps its own undo history of views. Main thread only.
class zvr_navigator : public zvr_draggeablearea,
                      public t_zvr_navigator_undo_struct,
                      public zvr_undoable<t_zvr_navigator_undo_struct>,
                      public zvr_mutual_exclusive_eventreceiver<wxMouseEvent> {
 public:
  enum : int32_t {
    id_zoom_in = 21,
    id_zoom_out = 22,
    id_right = 23,
    id_left = 24,
    id_up = 25,
    id_down = 26,
  };

  zvr_navigator();
  ~zvr_navigator() override;

  int32_t get_type_id() const override { return 38; }
  void on_mouse(const t_widget_mouse_event& event) override;
  void draw() override;
  void child_changed(float child_index, float value, float extra, float kind) override;
  void undo() override { zvr_undoable<t_zvr_navigator_undo_struct>::undo(); }
  void redo() override { zvr_undoable<t_zvr_navigator_undo_struct>::redo(); }
  t_zvr_navigator_undo_struct create_undo_snapshot() override;
  void restore_undo_snapshot(t_zvr_navigator_undo_struct snapshot) override;

  // The wheel: a step in for a positive rotation, out for a negative one.
  void on_wheel(int32_t rotation);
  int32_t receive(wxMouseEvent& event) override;

  // 10 % of the view's extent off each side (in), or onto each side (out),
  // kept within the canvas; no undo step.
  void zoom_step(bool in);
  // Zoom, offsets, the clamped and the pixel rectangle from view_rect.
  void update_derived();
  // The view's checkpoint after a release or double click: stored unless the
  // view is the one stored last, or the release ends a click without movement.
  void checkpoint_after(bool release);
  // Canvas units (0 ... 1) of a point shown at (x, y) of the zoomed canvas.
  void shown_to_canvas(double& x, double& y) const;

  uint32_t preview_texture = 0;  // GL name, written by the editor before each draw
  double preview_texture_extent[2] = {0.0, 0.0};
  bool panning = false;

 private:
  void store_checkpoint();

  zvr_addbutton zoom_in_button;
  zvr_subtractbutton zoom_out_button;
  zvr_arrowbutton right_button, left_button, up_button, down_button;
  // The pan's last pointer position (window pixels) and the view stored last.
  int32_t last_x = 0, last_y = 0;
  t_zvr_navigator_undo_struct last_stored{};
};
