/*
 * Keeps the page's controls and the selected keystone pivots in step, both ways.
 * update_from_selection sorts the selection into one list per field, an empty list meaning no
 * shared value, and sets the controls from them. A control's change comes through child_changed to
 * apply_to_selection, which writes the field into the pivots of the matching list, marks their
 * elements' meshes, refreshes the page and then stores undo checkpoints. Both raise
 * keystone_update_guard while they write, and apply_to_selection returns at once when it is up, so
 * a refresh is not taken for an edit.
 */
#include <GL/glew.h>

#include "keystone/keystone_pivot_control.h"

#include <cmath>
#include <functional>
#include <set>
#include <stdexcept>

#include <wx/intl.h>

#include "gl/render_output.h"
#include "core/float_compare.h"
#include "core/gl_state_cache.h"
#include "core/matrix_stack.h"
#include "keystone/keystone_element.h"
#include "keystone/keystone_pivot.h"
#include "keystone/keystone_update_guard.h"

namespace {

constexpr t_color4f grey{0.45f, 0.45f, 0.45f, 1.0f};
constexpr t_color4f dark_red{0.6f, 0.0f, 0.0f, 1.0f};

using pivot_list = zvr_keystone2pivotcontrol::pivot_list;

// The pivots when every one gives the same value, else none.
pivot_list with_common_value(const pivot_list& pivots, const std::function<double(const zvr_keystone2pivot&)>& value) {
  // No selection and differing values both end as an empty list, which means nothing to show or
  // edit. Each pivot is compared with the first one, not with its neighbour, so small differences
  // cannot add up along the list.
  if (pivots.empty()) return {};
  const double first = value(*pivots.front());
  for (const zvr_wptr<zvr_keystone2pivot>& p : pivots) {
    if (!p) throw std::runtime_error("Null pointer");
    if (!fp_eq(value(*p), first)) return {};
  }
  return pivots;
}

// The lists hold weak pointers, so a pivot can be gone by the time a list is used; that ends the
// operation with an exception instead of being skipped.
zvr_keystone2pivot& live(const zvr_wptr<zvr_keystone2pivot>& p) {
  if (!p) throw std::runtime_error("Null pointer");
  return *p;
}

void set_up_int(zvr_intcontrol& c, const char* label, const char* hover, int32_t code, const zvr_wptr<zvr_widget>& parent) {
  c.label = wxGetTranslation(label);  // shown while enabled
  c.shown_label = c.label;
  c.set_label(wxGetTranslation(hover));
  c.set_x2(7.75f);
  c.update_text(0);
  c.set_parent(parent, code);
}

// A page's two pixel fields, the second under the first, each only where the
// selection shares its value.
void draw_pixel_fields(zvr_intcontrol& first, bool first_shown, zvr_intcontrol& second, bool second_shown) {
  // The step down happens only when the first field is drawn, so a lone second field takes the
  // first one's place. The translation is not undone here; draw pushes and pops the matrix around
  // the call.
  if (first_shown) {
    gl_set_color(grey);
    first.draw();
    matrix_translate(0.0f, -0.1f - first.get_height(), 0.0f);
  }
  if (second_shown) {
    gl_set_color(grey);
    second.draw();
  }
}

}  // namespace

zvr_keystone2pivotcontrol::zvr_keystone2pivotcontrol() {
  const zvr_wptr<zvr_widget> self(this);
  set_x2(20.0f);
  set_y2(7.0f);
  // draw compares the shown text with these strings by index, so their order has to match its
  // branches: 0 positions, 1 texture coordinates, 2 colour.
  for (const char* name : {"Pos", "UV", "Color"}) page_names.Add(wxGetTranslation(name));
  page_choice.set_x2(9.75f);
  page_choice.shown_text.set_x2(8.75f);
  page_choice.set_elements(&page_names);
  page_choice.set_visible_rows(3);
  page_choice.select_index(0);
  page_choice.set_parent(self, -33);
  u_button.text = "--";
  u_button.font_size = 18;
  u_button.set_x2(1.5f);
  u_button.set_parent(self, code_u);
  v_button.text = "--";
  v_button.font_size = 18;
  v_button.set_x2(1.5f);
  v_button.set_parent(self, code_v);
  spin.set_x2(9.75f - 2.0f * u_button.get_width());
  spin.attach(zvr_wptr<zvr_widget>(), 1.0f, 0);
  spin.set_parent(self, code_spin);
  set_up_int(pixel_u, "Pixel U", "The u pixel uv", code_pixel_u, self);
  set_up_int(pixel_v, "Pixel V", "The v pixel uv", code_pixel_v, self);
  set_up_int(pixel_x, "Pixel X", "The x pixel position", code_pixel_x, self);
  set_up_int(pixel_y, "Pixel Y", "The y pixel position", code_pixel_y, self);
  colour_picker.set_parent(self, code_colour);
}

zvr_keystone2pivotcontrol::~zvr_keystone2pivotcontrol() = default;

void zvr_keystone2pivotcontrol::child_changed(float child, float, float, float kind_value) {
  const auto code = static_cast<int32_t>(child);
  const auto kind = static_cast<int32_t>(kind_value);
  // These kinds count as an edit and write to the pivots. Kind 1 matters only from the two
  // buttons, where it changes what the spin field edits and leaves the pivots alone.
  if (kind == 15 || kind == 19 || kind == 20) {
    apply_to_selection(code);
  } else if (kind == 1 && code == code_u) {
    select_spin_target(0);
  } else if (kind == 1 && code == code_v) {
    select_spin_target(1);
  }
}

void zvr_keystone2pivotcontrol::select_spin_target(int32_t target) {
  // A refused target leaves the earlier one standing, even if that is no longer shared; a spin
  // edit then walks an empty list and changes no pivot.
  if ((target == 0 ? common_u : common_v).empty()) return;
  spin_target = target;
  zvr_textbutton& b = target == 0 ? u_button : v_button;
  spin.attach(zvr_wptr<zvr_widget>(&b), 1.0f, 0);
  // The field shows the shared coordinate as it is, also outside 0 ... 1.
  spin.text = wxString::FromCDouble(target == 0 ? shared_u : shared_v, 6);
}

void zvr_keystone2pivotcontrol::set_int(zvr_intcontrol& c, int32_t v) {
  c.value = v;
  c.update_text(19);
}

void zvr_keystone2pivotcontrol::update_from_selection() {
  const keystone_update_scope guard;
  const pivot_list selection = zvr_selectablepivot<zvr_keystone2pivot>::get_selection();
  common_x = with_common_value(selection, [](const zvr_keystone2pivot& p) { return p.get_absolute_x(); });
  common_y = with_common_value(selection, [](const zvr_keystone2pivot& p) { return p.get_absolute_y(); });
  common_u = with_common_value(selection, [](const zvr_keystone2pivot& p) { return p.get_u(); });
  common_v = with_common_value(selection, [](const zvr_keystone2pivot& p) { return p.get_v(); });
  all_selected = selection;

  int32_t w = 1, h = 1;
  zvr_get_render_size(w, h);
  const auto range = [](zvr_intcontrol& c, int32_t lo, int32_t hi) {
    c.min_value = lo;
    c.max_value = hi;
    c.step = 1;
    c.update_text(19);
  };
  // Positions may lie a fifth of the picture outside on each side: with w = 1000 the field runs
  // from -200 to 1200. The texture pixels below stay within 0 ... w and 0 ... h.
  range(pixel_x, static_cast<int32_t>(-0.2 * w), static_cast<int32_t>(1.2 * w));
  range(pixel_y, static_cast<int32_t>(-0.2 * h), static_cast<int32_t>(1.2 * h));
  range(pixel_u, 0, w);
  range(pixel_v, 0, h);

  u_button.set_enabled(!common_u.empty());
  v_button.set_enabled(!common_v.empty());
  pixel_x.set_enabled(!common_x.empty());
  pixel_y.set_enabled(!common_y.empty());
  colour_picker.set_enabled(!all_selected.empty());
  u_button.text = "--";
  v_button.text = "--";

  if (!common_u.empty()) {
    shared_u = live(common_u.back()).get_u();
    u_button.text = wxGetTranslation("U");
    u_button.setValue(static_cast<float>(shared_u));
    select_spin_target(0);
    set_int(pixel_u, static_cast<int32_t>(std::lround(static_cast<float>(w) * static_cast<float>(shared_u))));
  }
  if (!common_v.empty()) {
    shared_v = live(common_v.back()).get_v();
    v_button.text = wxGetTranslation("V");
    v_button.setValue(static_cast<float>(shared_v));
    // Runs after the U block, so the spin field ends on V whenever V is shared, and moves to U
    // only when U alone is.
    select_spin_target(1);
    set_int(pixel_v, static_cast<int32_t>(std::lround(static_cast<float>(h) * static_cast<float>(shared_v))));
  }
  if (!common_x.empty())
    set_int(pixel_x, static_cast<int32_t>(std::lround(static_cast<double>(w) * live(common_x.back()).get_absolute_x())));
  if (!common_y.empty())
    set_int(pixel_y, static_cast<int32_t>(std::lround(static_cast<double>(h) * live(common_y.back()).get_absolute_y())));
  // Colour has no shared list: the picker takes the tint of the last selected pivot even when the
  // others differ, and an edit then gives all of them the picker's tint.
  if (!all_selected.empty()) {
    const zvr_keystone2pivot& p = live(all_selected.back());
    colour_picker.set_colour(p.colour[0], p.colour[1], p.colour[2], p.colour[3]);
  }
}

void zvr_keystone2pivotcontrol::apply_to_selection(int32_t code) {
  if (keystone_update_guard > 0) return;
  std::set<zvr_keystone2pivot*> changed;
  {
    const keystone_update_scope guard;
    int32_t w = 1, h = 1;
    zvr_get_render_size(w, h);
    const auto moved = [&](zvr_keystone2pivot& p) {
      changed.insert(&p);
      p.notify_changed();
    };
    switch (code) {
      case code_pixel_x:
        for (const auto& q : common_x) {
          zvr_keystone2pivot& p = live(q);
          // The field is an absolute pixel, the pivot keeps a fraction relative to its element:
          // 600 at a width of 1000, with the element's transX at 0.1, stores 0.5.
          p.transX = static_cast<float>(pixel_x.value) / static_cast<float>(w) - (p.owner ? p.owner->transX : 0.0f);
          moved(p);
        }
        break;
      case code_pixel_y:
        for (const auto& q : common_y) {
          zvr_keystone2pivot& p = live(q);
          p.transY = static_cast<float>(pixel_y.value) / static_cast<float>(h) - (p.owner ? p.owner->transY : 0.0f);
          moved(p);
        }
        break;
      case code_spin:
      case code_pixel_u:
      case code_pixel_v: {
        // Only the coordinate edited: the other keeps its value, also outside 0 ... 1.
        const bool edits_u = code == code_pixel_u || (code == code_spin && spin_target == 0);
        double value = 0.0;
        if (code == code_spin) {
          // The text is read in C notation, as select_spin_target wrote it, with a decimal point
          // whatever the locale; text that is no number counts as 0.
          if (!spin.text.ToCDouble(&value)) value = 0.0;
        } else if (code == code_pixel_u) {
          value = static_cast<double>(static_cast<float>(pixel_u.value) / static_cast<float>(w));
        } else {
          value = static_cast<double>(static_cast<float>(pixel_v.value) / static_cast<float>(h));
        }
        for (const auto& q : edits_u ? common_u : common_v) {
          zvr_keystone2pivot& p = live(q);
          (edits_u ? p.u_coord : p.v_coord) = value;
          moved(p);
        }
        break;
      }
      case code_colour:
        for (const auto& q : all_selected) {
          zvr_keystone2pivot& p = live(q);
          for (int i = 0; i < 4; ++i) p.colour[i] = colour_picker.colour[i];
          moved(p);
        }
        break;
      default:
        break;
    }
  }
  // Marked directly, so the rebuild does not hang on a notification sent while the guard was up.
  for (zvr_keystone2pivot* p : changed)
    if (p->owner) p->owner->mesh_dirty = true;
  update_from_selection();
  // The refresh leaves the spin field on V when both coordinates are shared; this brings back the
  // one whose pixel field was edited.
  if (code == code_pixel_u) select_spin_target(0);
  if (code == code_pixel_v) select_spin_target(1);
  for (zvr_keystone2pivot* p : changed) p->store_undo_checkpoint(respect_lock);
}

void zvr_keystone2pivotcontrol::draw() {
  matrix_push();
  // Pops the matrix on the early return for an open list as well as at the end.
  struct pop_on_exit {
    ~pop_on_exit() { matrix_pop(); }
  } pop;
  matrix_translate(0.2f, -0.2f, 0.0f);
  matrix_translate(0.0f, 0.0f, 0.01f);
  matrix_translate(0.0f, -page_choice.get_height(), 0.0f);
  gl_set_color(grey);
  page_choice.draw();
  if (page_choice.open) return;
  const wxString& page = page_choice.shown_text.text;
  const float column = page_choice.get_width() + 0.1f;
  if (page == page_names[0]) {
    matrix_push();
    matrix_translate(column, 0.0f, 0.0f);
    draw_pixel_fields(pixel_x, !common_x.empty(), pixel_y, !common_y.empty());
    matrix_pop();
  } else if (page == page_names[1]) {
    matrix_push();
    matrix_translate(column, 0.0f, 0.0f);
    gl_set_color(grey);
    spin.draw();
    spin.draw_outline();
    matrix_push();
    matrix_translate(spin.get_width(), 0.0f, 0.0f);
    gl_set_color(spin_target == 0 ? dark_red : grey);
    u_button.draw();
    matrix_translate(u_button.get_width(), 0.0f, 0.0f);
    gl_set_color(spin_target == 1 ? dark_red : grey);
    v_button.draw();
    matrix_pop();
    matrix_translate(0.0f, -0.1f - u_button.get_height(), 0.0f);
    draw_pixel_fields(pixel_u, !common_u.empty(), pixel_v, !common_v.empty());
    matrix_pop();
  } else if (page == page_names[2]) {
    colour_picker.set_x2(get_width() - 1.6f);
    matrix_push();
    // A scroll_value of 1 puts the picker a full height below the origin, 0 lifts it by that
    // height: for a height of 10 the offsets are -10.1 and -0.1.
    matrix_translate(0.0f, -0.1f - scroll_value * colour_picker.get_height(), 0.0f);
    colour_picker.draw();
    matrix_pop();
  }
}
