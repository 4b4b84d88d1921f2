#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "controls/selectable_pivot.h"
#include "core/weak_pointer.h"

class zvr_keystone2element;
class TiXmlElement;

// One recorded animation state of a keystone pivot.
struct t_keystone_pivot_animateable {
  double transX = 0.0;
  double transY = 0.0;
  float r = 1.0f, g = 1.0f, b = 1.0f, a = 1.0f;
};

// Undo snapshot of a keystone pivot.
struct t_keystone_pivot_undoable {
  double u = 0.0, v = 0.0, transX = 0.0, transY = 0.0;
  float r = 1.0f, g = 1.0f, b = 1.0f, a = 1.0f;
};

// One control point of a keystone element's warp grid: where it lies
// (transX, transY relative to the element's own translation), which point of
// the source picture lands there (u, v), its place in the grid and the tint
// of the picture there. Saved as "Keystone2Pivot". Its element holds its
// owner; undo snapshots of the element hold it too, so a replaced grid lives
// exactly as long as an undo step can bring it back. Main thread only.
class zvr_keystone2pivot : public zvr_selectablepivot<zvr_keystone2pivot> {
 public:
  explicit zvr_keystone2pivot(zvr_keystone2element* owner);
  ~zvr_keystone2pivot() override;

  int32_t get_type_id() const override { return 30; }
  // A press or release selects the pivot and shows the editor's "Pivot"
  // page; then the drag of every selected pivot.
  void on_mouse(const t_widget_mouse_event& event) override;
  void draw() override;
  void save_xml(TiXmlElement* parent) override;
  void load_xml(const TiXmlElement* element, int32_t offset) override;
  // An address ending in "xposition" or "yposition" with a number sets that
  // coordinate, clamped to -0.5 ... 1.5, and tells the element (whose output
  // mesh follows); anything else as any widget takes it.
  bool receive_osc(const osc::ReceivedMessage& message, const wxString& message_id) override;
  std::shared_ptr<void> create_undo_snapshot() override;
  void restore_undo_snapshot(std::shared_ptr<void> snapshot) override;
  // The element's child_changed with kind 44, unless keystone_update_guard is raised.
  void notify_changed() override;

  double get_u() const { return u_coord; }
  double get_v() const { return v_coord; }
  double get_absolute_x() const;
  double get_absolute_y() const;

  // ---- animation states ----
  t_keystone_pivot_animateable get_state() const;
  // Grows the list with copies of the present state up to index, then sets that entry.
  void store_state(int32_t index);
  void clear_states() { states.clear(); }
  // Between the states lo = floor(position) and hi = min(n - 1, ceil(position));
  // nothing for a negative position, no states, or a position at or past n.
  void apply_state(float position);
  void save_states_xml(TiXmlElement* parent) const;
  void load_states_xml(const TiXmlElement* element);

  zvr_keystone2element* const owner;  // not owning; set once
  double u_coord = 0.0;
  double v_coord = 0.0;
  double grid_s = 0.0, grid_t = 0.0;  // column and row over (pivots per side - 1)
  float colour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  std::vector<t_keystone_pivot_animateable> states;
};
