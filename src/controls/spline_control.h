#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include <wx/event.h>
#include <wx/gdicmn.h>
#include <wx/string.h>

#include "controls/spline_curve.h"
#include "core/rect4f.h"
#include "core/weak_pointer.h"
#include "widgets/widget.h"
#include "controls/zoom_pan_control.h"

class wxMenu;
class zvr_pivot;

// The curve editor widget: a curve y(x) on [0, 1] through pivots that are
// dragged with the mouse and edited from a context menu, with an optional
// marker line, axis labels and zoom/pan view, saved as "SplineCurve". Much
// of the program reads values through get_value, usually once per frame;
// values are memoised until the curve changes. Main thread only.
class zvr_splinecontrol : public wxEvtHandler, public virtual zvr_widget {
 public:
  // Context-menu item ids.
  enum : int {
    id_remove_selected = 20000,
    id_reset_curve = 20001,
    id_set_values = 20002,
    id_set_akima = 20003,
    id_set_bezier = 20004,
    id_set_catmull = 20005,
    id_set_linear = 20006,
    id_set_flat = 20007,
    id_insert_pivot = 20008,
  };
  // Child ids of the pivots and of the zoom/pan control.
  static constexpr int32_t k_pivot_child_id = 45;
  static constexpr int32_t k_zoompan_child_id = 48;

  // The diagonal through (0, 0), (0.25, 0.25), ... (1, 1), not repeating.
  zvr_splinecontrol();
  explicit zvr_splinecontrol(const std::vector<wxRealPoint>& points);
  ~zvr_splinecontrol() override;

  int32_t get_type_id() const override { return 40; }
  void draw() override { draw_curve(true); }
  void on_mouse(const t_widget_mouse_event& event) override;
  void child_changed(float child_index, float value, float extra, float kind) override;
  // Appends "SplineCurve" with "Curvetype" and one "Pivot" per point.
  void save_xml(TiXmlElement* parent) override;
  // Reads the first "SplineCurve" child of `parent`; on any error, also a
  // point whose x or y is not finite (V005), the previous points and type
  // stay. The offset goes on to the pivots.
  void load_xml(const TiXmlElement* parent, int32_t offset) override;

  // ---- the curve (evaluation) ----
  // (x, y) with x as given and y the curve value in [0, 1].
  // Throws std::runtime_error("Null pointer") for a vanished pivot.
  wxRealPoint get_value(double x);
  // The present points and repeat mode become what "Reset curve" returns to.
  void snapshot_points();
  // Replaces the curve: new pivots, catmull, no marker, view zoom 0.8.
  void set_points(const std::vector<wxRealPoint>& points, int32_t repeat);
  // What every change of the curve does: dirty, empty cache, labels stale.
  // Owners that set repeat_mode or curve_type directly call it.
  void mark_curve_changed();

  // ---- drawing ----
  // Nothing with fewer than two pivots.
  void draw_curve(bool show_pivots);

  // ---- context menu and its commands ----
  std::unique_ptr<wxMenu> build_context_menu() const;
  void show_context_menu();
  void on_insert_pivot(wxCommandEvent& event);
  void on_remove_selected_pivots(wxCommandEvent& event);
  void on_set_pivot_values(wxCommandEvent& event);
  void on_reset_curve(wxCommandEvent& event);
  void on_set_curve_type(wxCommandEvent& event);
  // Moves the selected pivots of this curve so their mean lands on the
  // entered values (in the time and value ranges); a text that is no number
  // leaves its axis alone. False when no pivot of this curve is selected.
  bool apply_pivot_values(const wxString& x_text, const wxString& y_text);
  // A flat curve that wraps or bounces keeps level ends: the selected end
  // pivot's y goes to its unselected partner.
  void keep_flat_ends();

  // ---- label texts ----
  static wxString format_value_label(double v);
  static wxString format_time_label(double ms);
  // The six label texts from the ranges, the view and the selected pivot.
  void update_labels();
  // One selected pivot of this curve: its position in the ranges.
  void read_selected_pivot();

  // ---- the control's state; owners read and write the marked fields ----
  bool show_zoompan = false;  // owners
  zvr_zoompanctrl zoompan;
  t_rect4f curve_area_rect{0.0f, 0.0f, 0.0f, 0.0f};  // window pixels of the box as zoomed and panned

  int32_t repeat_mode = repeat_none;  // owners (then mark_curve_changed)
  int32_t curve_type = curve_catmull;  // owners (then mark_curve_changed)
  bool dirty = true;
  std::vector<zvr_wptr<zvr_pivot>> pivots;  // curve order; x normally ascends
  std::vector<float> vertices;  // the sampled line: x, y, red, green, blue per sample
  zvr_spline_value_cache value_cache;
  struct t_snapshot {
    std::vector<wxRealPoint> points;
    int32_t repeat_mode = 0;
  } snapshot;

  float marker_x = 0.0f;  // owners; -33 for none
  double time_min = 0.0, time_max = 1.0;    // owners; milliseconds over x
  double value_min = 0.0, value_max = 1.0;  // owners
  double selected_value = 0.0, selected_time = 0.0;
  bool one_pivot_selected = false;
  bool labels_stale = true;
  bool show_time_labels = false;   // owners; a 12-pixel strip at the bottom
  bool show_value_labels = false;  // owners; a 24-pixel strip at the left
  wxString value_labels[3];  // low, selected, high
  wxString time_labels[3];
  double menu_x = 0.0, menu_y = 0.0;  // where the context menu was opened, in [0, 1]

 private:
  void drop_pivots();
  zvr_pivot* make_pivot(float x, float y);
  // Checked access: "Null pointer" for a vanished pivot.
  zvr_pivot& pivot_at(std::size_t i) const;
  std::vector<zvr_pivot*> selected_pivots_of_curve() const;
  void enforce_order();
  void resample();
  void notify_parent_code(int32_t code);
  void set_view_zoom(double zoom);

  // Kept between evaluations so a cache miss allocates nothing.
  std::vector<t_spline_point> point_scratch_;
  std::vector<float> evaluator_scratch_;

  wxDECLARE_EVENT_TABLE();
};
