/*
 * Draws and edits a curve through pivot widgets whose positions are the curve's points in a unit
 * square. Points arrive through set_points or load_xml, and child_changed reacts when a pivot
 * reports an event. These paths end in mark_curve_changed, which drops cached values and makes the
 * next draw_curve order the pivots and sample the curve again through get_value. draw_curve also
 * records the screen rectangle that on_mouse needs to place the marker, so the marker refers to
 * the last drawn frame. Events are passed on to the parent as numeric codes.
 */
#include "controls/spline_control.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <stdexcept>

#include <GL/glew.h>
#include <tinyxml.h>

#include "controls/control_drawing.h"
#include "controls/pivot.h"
#include "core/gl_state_cache.h"
#include "core/logging.h"
#include "core/matrix_stack.h"
#include "core/process_state.h"
#include "core/scissor_state.h"
#include "widgets/pick_list.h"
#include "widgets/text_renderer.h"
#include "widgets/widget_registry.h"

namespace {

constexpr float k_pivot_box = 0.04f;
constexpr float k_layer_step = 0.01f;
constexpr float k_handle_px = 7.0f;
constexpr double k_value_margin_px = 24.0;
constexpr double k_time_margin_px = 12.0;
constexpr double k_inset_px = 5.0;
constexpr int k_label_px = 14;
constexpr double k_view_zoom = 0.8;

const std::vector<wxRealPoint>& diagonal() {
  static const std::vector<wxRealPoint> points = {{0.0, 0.0}, {0.25, 0.25}, {0.5, 0.5}, {0.75, 0.75}, {1.0, 1.0}};
  return points;
}

// NaN fails both comparisons and comes out as 0, so a division of zero by zero in a caller still
// gives a usable position.
double clamp01(double v) { return v > 1.0 ? 1.0 : (v > 0.0 ? v : 0.0); }

// Pixels per unit of the current model-view along x and y.
double pixels_per_unit_x() { return matrix_get(GL_MODELVIEW_MATRIX)[0][0] * canvas_width / 17.0; }
// Both axes use canvas_width, since 17 units span the canvas width and a unit is as tall as it is
// wide. The diagonal entries are the scale only while the matrix holds no rotation.
double pixels_per_unit_y() { return matrix_get(GL_MODELVIEW_MATRIX)[1][1] * canvas_width / 17.0; }

// A translation by pixels at the current scale.
void translate_px(double x, double y) {
  const double ux = pixels_per_unit_x(), uy = pixels_per_unit_y();
  matrix_translate(static_cast<float>(ux == 0.0 ? 0.0 : x / ux), static_cast<float>(uy == 0.0 ? 0.0 : y / uy), 0.0f);
}

// Scales so that `units` of the current frame span `px` pixels (none when degenerate).
void scale_span_to_px(double units_x, double px_x, double units_y, double px_y) {
  // With 100 pixels per unit, a span of 4 units covers 400 pixels; asking for 376 gives the factor
  // 0.94.
  const double ux = pixels_per_unit_x(), uy = pixels_per_unit_y();
  const double sx = (ux == 0.0 || units_x == 0.0) ? 1.0 : px_x / (ux * units_x);
  const double sy = (uy == 0.0 || units_y == 0.0) ? 1.0 : px_y / (uy * units_y);
  matrix_scale(static_cast<float>(sx), static_cast<float>(sy), 1.0f);
}

// The handle's offset along one axis: 3.5 pixels back from the point, not
// at all near the low edge, a whole handle back near the high edge.
double handle_shift(double pos_px, double span_px) {
  // On a span of 200 pixels a point at 2 gets 0, one at 100 gets -3.5 and one at 198 gets -7, so
  // the 7 pixel handle stays within the span.
  const double half = k_handle_px * 0.5;
  if (pos_px < half) return 0.0;
  if (pos_px + half > span_px) return -k_handle_px;
  return -half;
}

void draw_line(float x1, float y1, float x2, float y2) {
  const GLfloat v[4] = {x1, y1, x2, y2};
  glVertexPointer(2, GL_FLOAT, 0, v);
  glDrawArrays(GL_LINES, 0, 2);
}

// Narrows the scissor to a window rectangle and restores it on every way out.
class scissor_scope {
 public:
  explicit scissor_scope(const t_rect4f& r) { push_scissor(saved_, r.x1, r.y1, r.x2, r.y2); }
  ~scissor_scope() { pop_scissor(saved_); }
  scissor_scope(const scissor_scope&) = delete;
  scissor_scope& operator=(const scissor_scope&) = delete;

 private:
  zvr_scissorstate saved_;
};

void draw_label(const wxString& text, double x, double y) {
  if (g_glfont) g_glfont->draw_string(k_label_px, std::string(text.mb_str(wxConvISO8859_1)), x, y + 4.0);
}

}  // namespace

zvr_splinecontrol::zvr_splinecontrol() : zvr_splinecontrol(diagonal()) {}

zvr_splinecontrol::zvr_splinecontrol(const std::vector<wxRealPoint>& points) {
  zoompan.set_parent(zvr_wptr<zvr_widget>(this), k_zoompan_child_id);
  set_points(points, repeat_none);
}

zvr_splinecontrol::~zvr_splinecontrol() { drop_pivots(); }

// Vertices, cached values and labels all derive from the pivots and go stale together. Code that
// moves a pivot without this call can keep getting old values from get_value.
void zvr_splinecontrol::mark_curve_changed() {
  dirty = true;
  value_cache.clear();
  labels_stale = true;
}

zvr_pivot& zvr_splinecontrol::pivot_at(std::size_t i) const {
  zvr_pivot* p = pivots.at(i).get();
  if (!p) throw std::runtime_error("Null pointer");
  return *p;
}

void zvr_splinecontrol::drop_pivots() {
  for (const zvr_wptr<zvr_pivot>& p : pivots) {
    if (!p) continue;
    if (g_widgetregistry)
      g_widgetregistry->delete_later(zvr_wptr<zvr_widget>(static_cast<zvr_widget*>(p.get())));
  }
  pivots.clear();
}

// The new pivot is not yet part of the curve: set_points adds it to pivots at once, while load_xml
// gathers it in a list of its own until the whole element has been read.
zvr_pivot* zvr_splinecontrol::make_pivot(float x, float y) {
  zvr_pivot* p = new zvr_pivot(false);
  p->set_x2(k_pivot_box);
  p->set_y2(k_pivot_box);
  p->clamp_to_unit = true;
  p->set_parent(zvr_wptr<zvr_widget>(this), k_pivot_child_id);
  p->transX = x;
  p->transY = y;
  return p;
}

void zvr_splinecontrol::set_view_zoom(double zoom) {
  zoompan.zoom_x = zoompan.zoom_y = zoom;
  zoompan.home_zoom_x = zoompan.home_zoom_y = zoom;
  zvr_intcontrol& percent = zoompan.percent_control;
  percent.value = std::clamp(static_cast<int32_t>(zoom * 100.0 + 0.5), percent.min_value, percent.max_value);
  percent.update_text(19);
  labels_stale = true;
}

void zvr_splinecontrol::set_points(const std::vector<wxRealPoint>& points, int32_t repeat) {
  drop_pivots();
  repeat_mode = repeat;
  mark_curve_changed();
  // A position outside 0 to 1 hides the marker in draw_curve, until a mouse event of kind -1 sets
  // it again.
  marker_x = -33.0f;
  for (const wxRealPoint& point : points) {
    zvr_pivot* p = make_pivot(static_cast<float>(point.x), static_cast<float>(point.y));
    pivots.emplace_back(p);
    p->store_undo_checkpoint(ignore_lock);
  }
  curve_type = curve_catmull;
  mark_curve_changed();
  snapshot_points();
  mark_curve_changed();
  set_view_zoom(k_view_zoom);
}

void zvr_splinecontrol::snapshot_points() {
  std::vector<wxRealPoint> points;
  points.reserve(pivots.size());
  for (std::size_t i = 0; i < pivots.size(); ++i) {
    const zvr_pivot& p = pivot_at(i);
    points.emplace_back(static_cast<double>(p.transX), static_cast<double>(p.transY));
  }
  snapshot.points = std::move(points);
  snapshot.repeat_mode = repeat_mode;
}

// Returns the asked x together with the curve's y there, and (0, 0) for a curve without pivots.
// The cache is keyed by x alone, so a change of pivots, curve type or repeat mode has to clear it.
// On a miss the positions are copied into member buffers, which keep their memory from one sample
// to the next.
wxRealPoint zvr_splinecontrol::get_value(double x) {
  if (pivots.empty()) return wxRealPoint(0.0, 0.0);
  if (!pivots.front() || !pivots.back()) throw std::runtime_error("Null pointer");
  if (const wxRealPoint* hit = value_cache.find(x)) return *hit;
  point_scratch_.resize(pivots.size());
  for (std::size_t i = 0; i < pivots.size(); ++i) {
    const zvr_pivot& p = pivot_at(i);
    point_scratch_[i] = {p.transX, p.transY};
  }
  const wxRealPoint result(x, spline_curve_y(point_scratch_, curve_type, repeat_mode, x, evaluator_scratch_));
  value_cache.store(x, result);
  return result;
}

// ---- drawing ----

void zvr_splinecontrol::enforce_order() {
  const std::size_t n = pivots.size();
  if (n < 2) return;
  zvr_pivot& first = pivot_at(0);
  const float second_x = pivot_at(1).transX;
  if (first.transX > second_x)
    first.transX = second_x;
  else if (first.transX < 0.0f)
    first.transX = 0.0f;
  // Only the pivot being dragged is kept between its neighbours.
  for (std::size_t i = 1; i < n; ++i) {
    zvr_pivot& p = pivot_at(i);
    if (!p.get_flag()) continue;
    // With neighbours at 0.40 and 0.60 a pivot dragged to 0.65 ends at 0.59. The right limit is
    // applied last and wins where the neighbours are less than 0.02 apart.
    p.transX = std::max(p.transX, pivot_at(i - 1).transX + 0.01f);
    if (i + 1 < n) p.transX = std::min(pivot_at(i + 1).transX - 0.01f, p.transX);
  }
}

void zvr_splinecontrol::resample() {
  const float first_x = pivot_at(0).transX;
  const float last_x = pivot_at(pivots.size() - 1).transX;
  // Takes a sample for every two pixels of width, cut to a multiple of 15: 400 pixels give 200 and
  // then 195 samples. Below 30 pixels n is 0, vertices stays empty and no curve line is drawn.
  const int32_t m = std::max(5, static_cast<int32_t>((screen_rect.x2 - screen_rect.x1) * 0.5f));
  const int32_t n = 15 * (m / 15);
  vertices.clear();
  vertices.reserve(static_cast<std::size_t>(5 * std::max(n, 0)));
  const float step = n > 0 ? 1.0f / static_cast<float>(n) : 0.0f;
  float x = 0.0f;
  for (int32_t i = 0; i < n; ++i, x += step) {
    const wxRealPoint v = get_value(x);
    const bool inside = first_x <= x && x <= last_x;
    // A vertex is x, y, red, green, blue, the layout draw_curve gives to GL. The curve is yellow
    // between the first and the last pivot and white beyond them.
    vertices.insert(vertices.end(), {static_cast<float>(v.x), static_cast<float>(v.y), 1.0f, 1.0f, inside ? 0.0f : 1.0f});
  }
}

// The work is nested in model-view scopes: what is drawn inside area follows zoom and pan, while
// the zoom control and the labels come after it has closed and keep their place on the box. A
// curve with fewer than two pivots draws nothing, not even its background.
void zvr_splinecontrol::draw_curve(bool show_pivots) {
  if (pivots.size() < 2) return;
  const float bw = box.x2 - box.x1, bh = box.y2 - box.y1;
  modelview_scope outer;
  matrix_translate(0.0f, 0.0f, k_layer_step);
  zvr_widget::draw();
  const double width_px = screen_rect.x2 - screen_rect.x1;
  const double height_px = screen_rect.y2 - screen_rect.y1;
  const double left_px = show_value_labels ? k_value_margin_px : 0.0;
  const double bottom_px = show_time_labels ? k_time_margin_px : 0.0;

  const scissor_scope clip(screen_rect);
  {
    // The box less the margins is the drawing area.
    modelview_scope area;
    matrix_translate(box.x1, box.y1, 0.0f);
    translate_px(left_px, bottom_px);
    scale_span_to_px(bw, width_px - left_px, bh, height_px - bottom_px);
    matrix_translate(-box.x1, -box.y1, 0.0f);

    // The view: zoom about the box centre, then pan.
    const float cx = (box.x1 + box.x2) * 0.5f, cy = (box.y1 + box.y2) * 0.5f;
    // The calls act on a point in reverse order: it is centred, panned, zoomed and moved back. Pan
    // is thus in box units before the zoom, so a pan of 0.1 at zoom 2 shifts the picture by 0.2.
    // update_labels relies on this.
    matrix_translate(cx, cy, 0.0f);
    matrix_scale(static_cast<float>(zoompan.zoom_x), static_cast<float>(zoompan.zoom_y), 1.0f);
    matrix_translate(static_cast<float>(zoompan.pan_x), static_cast<float>(zoompan.pan_y), 0.0f);
    matrix_translate(-cx, -cy, 0.0f);

    matrix_translate(0.0f, 0.0f, k_layer_step);
    {
      // The curve area's screen rectangle follows zoom and pan; the marker maps through it.
      const glm::mat4 mv = matrix_get(GL_MODELVIEW_MATRIX);
      const t_window_point a = project_to_window(mv, frame_snapshot(), box.x1, box.y1);
      const t_window_point b = project_to_window(mv, frame_snapshot(), box.x2, box.y2);
      curve_area_rect = {a.x, a.y, b.x, b.y};
    }
    gl_set_color(0.0f, 0.0f, 0.0f, 1.0f);
    outline_rect(box.x1, box.y1, box.x2, box.y2);

    // The unit square of the curve: the box inset by 5 pixels on every side.
    matrix_translate(box.x1, box.y1, 0.0f);
    translate_px(k_inset_px, k_inset_px);
    // The pixel sizes have to be taken before the next scaling changes the matrix. A box of 300
    // pixels leaves 290 for the unit square; after the scaling, pivot positions are drawing
    // coordinates.
    const double area_w_px = bw * pixels_per_unit_x() - 2.0 * k_inset_px;
    const double area_h_px = bh * pixels_per_unit_y() - 2.0 * k_inset_px;
    scale_span_to_px(1.0, area_w_px, 1.0, area_h_px);

    pivot_at(0).transX = static_cast<float>(clamp01(pivot_at(0).transX));
    zvr_pivot& last = pivot_at(pivots.size() - 1);
    last.transX = static_cast<float>(clamp01(last.transX));

    if (dirty) {
      // The cache is emptied once more because get_value may have been called since the change,
      // while a dragged pivot was still out of order. Ordering has to precede sampling, which
      // reads the final positions.
      dirty = false;
      if (pivots.size() >= 2) {
        value_cache.clear();
        enforce_order();
        resample();
      }
    }

    matrix_translate(0.0f, 0.0f, k_layer_step);
    if (!vertices.empty()) {
      capability_scope smooth(GL_LINE_SMOOTH, true);
      glEnableClientState(GL_COLOR_ARRAY);
      glVertexPointer(2, GL_FLOAT, 5 * sizeof(float), vertices.data());
      glColorPointer(3, GL_FLOAT, 5 * sizeof(float), vertices.data() + 2);
      glDrawArrays(GL_LINE_STRIP, 0, static_cast<GLsizei>(vertices.size() / 5));
      glDisableClientState(GL_COLOR_ARRAY);
      // The colour array left GL's current colour undefined: give GL the cached one back.
      const t_color4f c = gl_current_color();
      glColor4f(c.r, c.g, c.b, c.a);
    }

    matrix_translate(0.0f, 0.0f, k_layer_step);
    if (show_pivots) {
      for (std::size_t i = 0; i < pivots.size(); ++i) {
        zvr_pivot& p = pivot_at(i);
        modelview_scope handle;
        translate_px(handle_shift(p.transX * area_w_px, area_w_px), handle_shift(p.transY * area_h_px, area_h_px));
        p.draw_pivot(false, k_handle_px, k_handle_px);
      }
      if (marker_x >= 0.0f && marker_x <= 1.0f) {
        capability_scope smooth(GL_LINE_SMOOTH, true);
        gl_set_color(1.0f, 1.0f, 0.0f, 1.0f);
        draw_line(marker_x, 0.0f, marker_x, 1.0f);
      }
    }
  }

  if (show_zoompan) {
    modelview_scope corner;
    // This is the top right corner of the box. The curve's layers rise by three steps, so the
    // fourth puts this control above them and the fifth puts the labels above both.
    matrix_translate(box.x1 + bw - zoompan.get_width(), box.y1 + bh - zoompan.get_height(), 4.0f * k_layer_step);
    gl_set_color(0.15f, 0.15f, 0.15f, 1.0f);
    zoompan.draw();
  }

  if (labels_stale) {
    labels_stale = false;
    update_labels();
  }
  if (show_time_labels || show_value_labels) {
    modelview_scope labels;
    matrix_translate(box.x1, box.y1, 5.0f * k_layer_step);
    const double ux = pixels_per_unit_x(), uy = pixels_per_unit_y();
    const float left_u = static_cast<float>(ux == 0.0 ? 0.0 : left_px / ux);
    const float bottom_u = static_cast<float>(uy == 0.0 ? 0.0 : bottom_px / uy);
    gl_set_color(0.5f, 0.5f, 0.5f, 0.75f);
    if (show_time_labels) fill_rect(0.0f, 0.0f, left_u, bh);
    if (show_value_labels) fill_rect(left_u, 0.0f, bw, bottom_u);
    gl_set_color(1.0f, 1.0f, 1.0f, 1.0f);
    if (show_value_labels) {
      // Bottom, middle and top row: 200 pixels of height with a 12 pixel margin give a step of 87
      // and rows at 12, 99 and 186, the last ending at 200.
      const double step = (height_px - bottom_px - k_label_px) / 2.0;
      draw_label(value_labels[0], 0.0, bottom_px);
      if (one_pivot_selected) draw_label(value_labels[1], 0.0, bottom_px + step);
      draw_label(value_labels[2], 0.0, bottom_px + 2.0 * step);
    }
    if (show_time_labels) {
      const double step = (width_px - left_px - 84.0) / 2.0;
      draw_label(time_labels[0], left_px, 0.0);
      if (one_pivot_selected) draw_label(time_labels[1], left_px + step, 0.0);
      draw_label(time_labels[2], left_px + 2.0 * step, 0.0);
    }
  }
}

// ---- labels ----

wxString zvr_splinecontrol::format_value_label(double v) {
  // The sign column is always filled, so positive and negative figures line up. Decimals shrink as
  // the value grows: 5 gives " 5.00", -12.34 gives "-12.3" and 250 gives " 250".
  wxString text = v >= 0.0 ? " " : "-";
  const double a = std::fabs(v);
  const char* format = a >= 1000.0 ? "%4.0f" : (a >= 100.0 ? "%3.0f" : (a >= 10.0 ? "%2.1f" : "%1.2f"));
  return text + wxString::Format(format, a);
}

wxString zvr_splinecontrol::format_time_label(double ms) {
  wxString text;
  if (ms < 0.0) {
    text = "-";
    ms = -ms;
  }
  // The fraction of a millisecond is cut off: 3723004.9 becomes 01:02:03.004.
  const long t = static_cast<long>(ms);
  return text + wxString::Format("%02li:%02li:%02li.%03li", t / 3600000, (t % 3600000) / 60000, (t % 60000) / 1000,
                                 t % 1000);
}

void zvr_splinecontrol::update_labels() {
  const double bw = box.x2 - box.x1, bh = box.y2 - box.y1;
  const double value_range = value_max - value_min;
  // The labels show what the view shows, which may exceed the value range. For 0 to 100 without
  // pan at zoom 0.8 the centre is 50 and the half height 62.5, so the outer labels stand for -12.5
  // and 112.5.
  const double value_centre = value_min + (0.5 - (bh != 0.0 ? zoompan.pan_y / bh : 0.0)) * value_range;
  const double value_half = value_range / zoompan.zoom_y * 0.5;
  value_labels[0] = format_value_label(value_centre - value_half);
  value_labels[1] = format_value_label(selected_value);
  value_labels[2] = format_value_label(value_centre + value_half);

  const double time_range = time_max - time_min;
  const double time_centre = time_min + (0.5 - (bw != 0.0 ? zoompan.pan_x / bw : 0.0)) * time_range;
  const double time_half = time_range / zoompan.zoom_x * 0.5;
  time_labels[0] = format_time_label(time_centre - time_half);
  time_labels[1] = format_time_label(selected_time);
  time_labels[2] = format_time_label(time_centre + time_half);
}

// The selection is shared between curves, so this picks out the pivots belonging to this one. The
// returned pointers hold only while those pivots live.
std::vector<zvr_pivot*> zvr_splinecontrol::selected_pivots_of_curve() const {
  std::vector<zvr_pivot*> selected;
  for (std::size_t i = 0; i < pivots.size(); ++i) {
    zvr_pivot& p = pivot_at(i);
    if (p.is_in_selection()) selected.push_back(&p);
  }
  return selected;
}

void zvr_splinecontrol::read_selected_pivot() {
  const std::vector<zvr_pivot*> selected = selected_pivots_of_curve();
  one_pivot_selected = selected.size() == 1;
  if (!one_pivot_selected) return;
  selected_value = selected.front()->transY * (value_max - value_min) + value_min;
  selected_time = selected.front()->transX * (time_max - time_min) + time_min;
}

// ---- events ----

void zvr_splinecontrol::notify_parent_code(int32_t code) {
  if (zvr_widget* p = parent.get()) p->child_changed(static_cast<float>(child_index), 0.0f, 0.0f, static_cast<float>(code));
}

void zvr_splinecontrol::on_mouse(const t_widget_mouse_event& event) {
  zvr_widget::on_mouse(event);
  // The parent hears the raw event before the switch below acts on it, so during that call it
  // still sees the old view and marker.
  if (zvr_widget* p = parent.get())
    p->child_changed(static_cast<float>(child_index), getValue(), 0.0f, static_cast<float>(event.kind));
  switch (event.kind) {
    case 1:
      zvr_pivot::selected_pivots.clear();
      break;
    case 2: {
      zoompan.pan_x = zoompan.pan_y = 0.0;
      zoompan.zoom_x = zoompan.home_zoom_x;
      zoompan.zoom_y = zoompan.home_zoom_y;
      zvr_intcontrol& percent = zoompan.percent_control;
      percent.value = std::clamp(static_cast<int32_t>(zoompan.zoom_x * 100.0), percent.min_value, percent.max_value);
      percent.update_text(19);
      break;
    }
    case 7:
      // The label margins of 24 and 12 pixels are taken off first: on a width of 424 a click at
      // 224 gives 200 / 400 = 0.5. The position is set before the menu opens.
      menu_x = clamp01((event.x - event.rect_x1 - 24.0) / (event.rect_x2 - event.rect_x1 - 24.0));
      menu_y = clamp01((event.y - event.rect_y1 - 12.0) / (event.rect_y2 - event.rect_y1 - 12.0));
      show_context_menu();
      break;
    case -1: {
      const double w = curve_area_rect.x2 - curve_area_rect.x1;
      if (w != 0.0) marker_x = static_cast<float>(clamp01((event.x - curve_area_rect.x1) / w));
      break;
    }
    default:
      break;
  }
}

void zvr_splinecontrol::child_changed(float child_id, float, float, float kind_value) {
  const int32_t id = static_cast<int32_t>(child_id);
  const int32_t kind = static_cast<int32_t>(kind_value);
  int32_t code = kind;
  if (id == k_zoompan_child_id) {
    labels_stale = true;
  } else if (id == k_pivot_child_id) {
    // These three kinds count as a change of the curve: the parent gets 46 for kind -1 and 47 for
    // the other two, while other kinds are passed on as they are.
    if (kind == 1 || kind == 44 || kind == -1) {
      read_selected_pivot();
      keep_flat_ends();
      mark_curve_changed();
      code = kind == -1 ? 46 : 47;
    } else if (kind == 7) {
      show_context_menu();
    }
  }
  if (id != k_pivot_child_id && kind == 1) read_selected_pivot();
  notify_parent_code(code);
}

// ---- XML ----

void zvr_splinecontrol::save_xml(TiXmlElement* parent_element) {
  if (!parent_element) return;
  TiXmlElement element("SplineCurve");
  element.SetAttribute("Curvetype", curve_type);
  for (std::size_t i = 0; i < pivots.size(); ++i) pivot_at(i).save_xml(&element);
  // InsertEndChild stores a copy, so the local element may go out of scope here.
  parent_element->InsertEndChild(element);
}

void zvr_splinecontrol::load_xml(const TiXmlElement* parent_element, int32_t offset) {
  if (!parent_element) return;
  const TiXmlElement* curve = parent_element->FirstChildElement("SplineCurve");
  if (!curve) return;
  // The old pivots go only once the new ones stand, so a failed load keeps
  // a curve whose pivots still live.
  std::vector<zvr_wptr<zvr_pivot>> loaded;
  const auto discard = [](std::vector<zvr_wptr<zvr_pivot>>& list) {
    for (const zvr_wptr<zvr_pivot>& p : list)
      if (p && g_widgetregistry) g_widgetregistry->delete_later(zvr_wptr<zvr_widget>(static_cast<zvr_widget*>(p.get())));
    list.clear();
  };
  try {
    for (const TiXmlElement* e = curve->FirstChildElement("Pivot"); e; e = e->NextSiblingElement("Pivot")) {
      zvr_pivot* p = make_pivot(0.0f, 0.0f);
      // Listed before load_xml runs, so discard also finds this pivot if reading it throws.
      loaded.emplace_back(p);
      p->load_xml(e, offset);
      // Infinity or NaN (or a number past float's range, which the pivot
      // stores as infinity) has no place on a curve: damaged input.
      if (!std::isfinite(p->transX) || !std::isfinite(p->transY)) {
        log_error("V005: Curve point is not a finite number, the curve was not loaded.");
        discard(loaded);
        return;
      }
    }
    // Read after all pivots, so a failure among them keeps the old type too. Without the attribute
    // the current type stays.
    if (const char* type = curve->Attribute("Curvetype"))
      curve_type = std::atoi(type);
    else
      log_info("V003: Importing curve from previous file format. Curve type was not saved. Using default curve type.");
  } catch (const std::exception& e) {
    log_error(std::string(e.what()));
    discard(loaded);
    return;
  } catch (...) {
    log_error("Cannot load animation curve");
    discard(loaded);
    return;
  }
  // After the swap loaded holds the old pivots, and discard hands those over for deletion. An
  // element without pivots leaves an empty curve, for which get_value gives (0, 0).
  pivots.swap(loaded);
  discard(loaded);
  mark_curve_changed();
}

// Context menu item ids to handlers; the handlers live with the menu.
wxBEGIN_EVENT_TABLE(zvr_splinecontrol, wxEvtHandler)
  EVT_MENU(zvr_splinecontrol::id_reset_curve, zvr_splinecontrol::on_reset_curve)
  EVT_MENU(zvr_splinecontrol::id_insert_pivot, zvr_splinecontrol::on_insert_pivot)
  EVT_MENU(zvr_splinecontrol::id_remove_selected, zvr_splinecontrol::on_remove_selected_pivots)
  EVT_MENU(zvr_splinecontrol::id_set_values, zvr_splinecontrol::on_set_pivot_values)
  EVT_MENU(zvr_splinecontrol::id_set_bezier, zvr_splinecontrol::on_set_curve_type)
  EVT_MENU(zvr_splinecontrol::id_set_akima, zvr_splinecontrol::on_set_curve_type)
  EVT_MENU(zvr_splinecontrol::id_set_catmull, zvr_splinecontrol::on_set_curve_type)
  EVT_MENU(zvr_splinecontrol::id_set_linear, zvr_splinecontrol::on_set_curve_type)
  EVT_MENU(zvr_splinecontrol::id_set_flat, zvr_splinecontrol::on_set_curve_type)
wxEND_EVENT_TABLE()
