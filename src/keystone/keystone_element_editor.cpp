// A keystone element as the keystone editor shows it: its picture, its
// construction (grid lines and outline through the evaluator maps, pivots),
// its handle and delete button, and its answers to the mouse.
#include <GL/glew.h>

#include <algorithm>
#include <array>
#include <stdexcept>

#include "controls/dropdown_choice.h"
#include "controls/spline_control.h"
#include "controls/text_buttons.h"
#include "controls/control_drawing.h"
#include "core/gl_state_cache.h"
#include "core/matrix_stack.h"
#include "keystone/keystone_editor.h"
#include "keystone/keystone_element.h"

zvr_wptr<zvr_keystone2element> zvr_keystone2element::hovered_element;
double zvr_keystone2element::hover_label_alpha = 0.0;

namespace {

constexpr t_color4f light_grey{0.75f, 0.75f, 0.75f, 1.0f};
constexpr t_color4f mid_grey{0.55f, 0.55f, 0.55f, 1.0f};
constexpr t_color4f button_grey{0.45f, 0.45f, 0.45f, 1.0f};
constexpr t_color4f orange{1.0f, 161.0f / 255.0f, 0.0f, 1.0f};
constexpr t_color4f black{0.0f, 0.0f, 0.0f, 1.0f};
constexpr t_color4f white{1.0f, 1.0f, 1.0f, 1.0f};

// Lifts taken and matrices pushed in one draw, given back on every way out.
class draw_scope {
 public:
  draw_scope() { matrix_push(); }
  ~draw_scope() {
    matrix_translate(0.0f, 0.0f, -lifted);
    matrix_pop();
  }
  draw_scope(const draw_scope&) = delete;
  draw_scope& operator=(const draw_scope&) = delete;
  // Lifts add up within a scope: two calls with the default put what follows 0.02 nearer. A nested
  // scope starts from the outer one's lift and gives back only its own.
  void lift(float z = 0.01f) {
    matrix_translate(0.0f, 0.0f, z);
    lifted += z;
  }

 private:
  float lifted = 0.0f;
};

// Null when the element has no parent or the parent is not a keystone editor; callers test for it.
zvr_keystone2* editor_of(const zvr_widget& element) { return dynamic_cast<zvr_keystone2*>(element.parent.get()); }

}  // namespace

// Draws the Bezier curve of these control points as iprecision line segments. The stride counts
// floats: 3 takes neighbouring points, 3 * n every n-th one. The caller must have GL_MAP1_VERTEX_3
// enabled, or the evaluator makes no vertices.
void zvr_keystone2element::draw_curve(const float* points, int32_t count, int32_t stride) {
  glMap1f(GL_MAP1_VERTEX_3, 0.0f, 1.0f, stride, count, points);
  glMapGrid1f(base.iprecision, 0.0f, 1.0f);
  glEvalMesh1(GL_LINE, 0, base.iprecision);
}

// Draws the picture first, then the construction over it, each layer lifted 0.01 above the last so
// that they do not fight for the same depth. The scopes give matrices and capabilities back in
// reverse order, also when a missing pivot makes this throw.
void zvr_keystone2element::draw() {
  const bool ramp = type == keystone_softedge_rising || type == keystone_softedge_falling;
  const int32_t n = base.inumpivots;
  {
    draw_scope outer;
    outer.lift();
    draw_scope placed;
    matrix_translate(transX, transY, 0.0f);

    // The picture: the output's own mesh (the same surface the evaluator
    // maps give, at a fraction of their cost), at the element's editor opacity.
    {
      const capability_scope blend(GL_BLEND, true);
      // A softedge blends by its ramp's own alpha, as on the output.
      if (ramp) {
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
      } else {
        // A constant alpha fades the whole picture evenly: 0.25 gives a quarter picture and three
        // quarters background. Types past keystone_bitmask get 1.0, which covers what is behind.
        glBlendColor(0.0f, 0.0f, 0.0f, type <= keystone_bitmask ? base.fopacity : 1.0f);
        glBlendFunc(GL_CONSTANT_ALPHA, GL_ONE_MINUS_CONSTANT_ALPHA);
      }
      const capability_scope multisample(GL_MULTISAMPLE, true);
      if (ramp) gl_set_color(white);
      draw_mesh();
      // The blend function is no capability, so the scopes above do not restore it; it is set back
      // by hand.
      glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    }
    build_evaluator_maps(true);
    if (base.bshowconstruction) {
      const capability_scope vertices(GL_MAP2_VERTEX_3, true);
      const t_color4f construction = (get_hover_time() != 0 || n == 2) ? light_grey : mid_grey;
      gl_set_color(construction);
      placed.lift();
      if (!ramp) {
        const capability_scope smooth(GL_LINE_SMOOTH, true);
        if (n >= 3) {
          placed.lift();
          gl_set_color({construction.r * 0.7f, construction.g * 0.7f, construction.b * 0.7f, construction.a * 0.7f});
          const int32_t lines = 4 * n - 4;
          // Four lines for each gap between pivots: n = 3 has two gaps and gets 8, n = 8 gets 28.
          // This replaces the grid build_evaluator_maps set from iprecision.
          glMapGrid2f(lines, 0.0f, 1.0f, lines, 0.0f, 1.0f);
          glEvalMesh2(GL_LINE, 0, lines, 0, lines);
          gl_set_color(construction);
        }
        placed.lift();
        // Room for 8 by 8 pivots, with z left at 0. A pivot that is gone is passed over, which
        // leaves k below n * n, so no outline is drawn from shifted points.
        std::array<float, 64 * 3> points{};
        int32_t k = 0;
        for (const zvr_wptr<zvr_keystone2pivot>& q : base.pivots) {
          if (!q || k >= 64) continue;
          points[static_cast<std::size_t>(k) * 3] = q->transX;
          points[static_cast<std::size_t>(k) * 3 + 1] = q->transY;
          ++k;
        }
        gl_set_color(type == keystone_bitmask ? black : is_selected() ? orange : white);
        if (k >= n * n) {
          const capability_scope curve(GL_MAP1_VERTEX_3, true);
          const auto at = [&](int32_t entry) { return points.data() + static_cast<std::size_t>(entry) * 3; };
          // Pivots lie column by column, so the calls take the first column, last column, first
          // row and last row: for n = 3 entries 0 1 2, 6 7 8, 0 3 6 and 2 5 8. The edge of a
          // Bezier surface depends on its edge control points alone, so these curves match the
          // border.
          draw_curve(at(0), n, 3);
          draw_curve(at(n * (n - 1)), n, 3);
          draw_curve(at(0), n, 3 * n);
          draw_curve(at(n - 1), n, 3 * n);
        }
      }
      placed.lift();
      for (const zvr_wptr<zvr_keystone2pivot>& q : base.pivots) {
        if (!q) throw std::runtime_error("Null pointer");
        q->draw();
      }
      placed.lift();
      if (ramp && curve_anchor && curve_choice) draw_curve_editor();
    }
  }
  draw_scope handle;
  handle.lift(0.05f);
  draw_pivots();
}

void zvr_keystone2element::draw_curve_editor() {
  draw_scope editor;
  gl_set_color(orange);
  curve_anchor->draw_pivot(false, 100.0f, 140.0f);
  matrix_translate(curve_anchor->transX, curve_anchor->transY, 0.0f);
  // A negative selection falls back to the first curve; one past the end, or a curve that is gone,
  // throws.
  const auto index = static_cast<std::size_t>(std::max(0, curve_choice->selected));
  if (index >= curves.size() || !curves[index]) throw std::runtime_error("Null pointer");
  zvr_splinecontrol& curve = *curves[index];
  {
    draw_scope shown;
    curve.scale_pixels(0.0, 0.0);
    curve.scale_to_pixels(100.0, 100.0);
    shown.lift();
    gl_set_color(mid_grey);
    curve.draw();
  }
  editor.lift();
  draw_scope chooser;
  const capability_scope depth(GL_DEPTH_TEST, false);
  curve_choice->scale_pixels(0.0, 100.0);
  curve_choice->scale_to_pixels(100.0, 20.0);
  curve_choice->draw();
}

// A bitmask shows neither handle nor delete button while its construction is off; the other types
// show the handle either way.
void zvr_keystone2element::draw_pivots() {
  if (type == keystone_bitmask && !base.bshowconstruction) return;
  draw_scope scope;
  scale_pixels(-20.0, 20.0);
  scope.lift();
  draw_pivot(true, 20.0f, 20.0f);
  if (base.deletable && delete_button) {
    scope.lift();
    matrix_push();
    matrix_translate(transX, transY, 0.0f);
    delete_button->scale_to_pixels(10.0, 10.0);
    gl_set_color(button_grey);
    delete_button->draw();
    matrix_pop();
  }
}

void zvr_keystone2element::take_hover() {
  hovered_element = zvr_wptr<zvr_keystone2element>(this);
  if (hovered_element) hover_label_alpha = 1.0;
}

// The switch runs before the test at the end, so a kind 2 event that turns the construction on
// also reaches zvr_pivot, while one that turns it off does not. With the construction off the
// handle gets no events.
void zvr_keystone2element::on_mouse(const t_widget_mouse_event& event) {
  switch (event.kind) {
    case -2:
      take_hover();
      break;
    case 2:
      toggle_geometry_display();
      select();
      show_control_page();
      break;
    case 0:
      select();
      show_control_page();
      break;
    default:
      break;
  }
  if (base.bshowconstruction) zvr_pivot::on_mouse(event);
}

// Pivots are deselected on each switch, so none stays selected while it is hidden.
void zvr_keystone2element::toggle_geometry_display() {
  base.bshowconstruction = !base.bshowconstruction;
  for (const zvr_wptr<zvr_keystone2pivot>& q : base.pivots) {
    if (!q) throw std::runtime_error("Null pointer");
    q->deselect();
  }
}

void zvr_keystone2element::show_control_page() {
  if (zvr_keystone2* editor = editor_of(*this)) editor->show_element_page();
}

void zvr_keystone2element::show_pivot_page() {
  if (zvr_keystone2* editor = editor_of(*this)) editor->show_pivot_page();
}

void zvr_keystone2element::delete_from_editor() {
  zvr_keystone2* editor = editor_of(*this);
  if (!editor) return;
  // The list's history keeps the element while an undo step can bring it
  // back; until the next frame the editor does too, since this call comes
  // from the element's own button.
  for (const auto& e : editor->elements())
    if (e.get() == this) editor->retired_elements.push_back(e);
  // The element is in retired_elements by now, so an owner remains while its own method still
  // runs. The checkpoint comes last and records the list without the element.
  editor->remove_element(this);
  editor->store_undo_checkpoint(respect_lock);
}

void zvr_keystone2element::append_pivots(std::vector<zvr_wptr<zvr_keystone2pivot>>& list) const {
  list.insert(list.end(), base.pivots.begin(), base.pivots.end());
}
