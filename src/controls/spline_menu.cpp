// The spline control's context menu and the commands behind it.
#include <wx/menu.h>
#include <wx/translation.h>

#include "controls/pivot.h"
#include "controls/spline_control.h"
#include "controls/spline_value_dialog.h"
#include "core/context_menu.h"
#include "core/modal_answers.h"
#include "core/process_state.h"
#include "widgets/widget_registry.h"

namespace {

// Codes handed to notify_parent_code. Insert, remove, reset and value entry report 47 even when
// they left the curve as it was, for example after a cancelled dialog; a type choice reports 49.
constexpr int32_t k_code_edited = 47;
constexpr int32_t k_code_type_changed = 49;

struct t_type_item {
  int id;
  const char* label;
  const char* short_name;
};

// Each id lies as far above id_set_akima as its type's number in t_curvetype, so one subtraction
// turns an id into a curve type: id_set_linear gives 20006 - 20003 = 3, curve_linear. The check
// mark and on_set_curve_type both rely on this.
constexpr t_type_item k_type_items[] = {
    {zvr_splinecontrol::id_set_akima, "Set akima", "akima"},
    {zvr_splinecontrol::id_set_bezier, "Set bezier", "bezier"},
    {zvr_splinecontrol::id_set_catmull, "Set catmull", "catmull"},
    {zvr_splinecontrol::id_set_linear, "Set linear", "linear"},
    {zvr_splinecontrol::id_set_flat, "Set flat", "flat"},
};

// Also takes a NaN to 0, so an empty range cannot leave a pivot undefined.
float clamp_unit(float v) { return v > 1.0f ? 1.0f : (v > 0.0f ? v : 0.0f); }

// (value - min) / (max - min) of a field that reads as a number, else `fallback`.
float field_target(const wxString& text, double min, double max, float fallback) {
  double v = 0.0;
  // The whole text has to be a number: "12ms" or an empty field gives the fallback.
  if (!text.ToDouble(&v)) return fallback;
  // With a range of 0 to 2000 the text "500" becomes 0.25. The result may lie outside [0, 1];
  // apply_pivot_values clamps after adding it.
  return static_cast<float>((v - min) / (max - min));
}

// The mean translation of the pivots, in single precision; not empty.
void mean_position(const std::vector<zvr_pivot*>& pivots, float& mean_x, float& mean_y) {
  float sum_x = 0.0f, sum_y = 0.0f;
  for (const zvr_pivot* p : pivots) {
    sum_x += p->transX;
    sum_y += p->transY;
  }
  mean_x = sum_x / static_cast<float>(pivots.size());
  mean_y = sum_y / static_cast<float>(pivots.size());
}

}  // namespace

std::unique_ptr<wxMenu> zvr_splinecontrol::build_context_menu() const {
  auto menu = std::make_unique<wxMenu>();
  menu->Append(id_insert_pivot, wxGetTranslation("Insert pivot here"), wxGetTranslation("Use this to insert a pivot"));
  menu->Append(id_remove_selected, wxGetTranslation("Remove selected pivots"),
               wxGetTranslation("Use this to remove selected pivots"));
  menu->Append(id_set_values, wxGetTranslation("Set pivot values"), wxGetTranslation("Use this to set pivot values"));
  menu->Append(id_reset_curve, wxGetTranslation("Reset curve"), wxGetTranslation("Reset curve to original state"));
  // A raw pointer, because AppendSubMenu below hands the submenu to the parent menu, which deletes
  // it.
  auto* types = new wxMenu;
  for (const t_type_item& item : k_type_items) {
    types->AppendCheckItem(item.id, wxGetTranslation(item.label),
                           wxGetTranslation("Use this for the curve type") + item.short_name);
    // A curve type outside 0 ... 4, which a file can bring in, leaves all five items unchecked.
    if (item.id - id_set_akima == curve_type) types->Check(item.id, true);
  }
  menu->AppendSubMenu(types, wxGetTranslation("Curve type"), wxGetTranslation("Select different curve types"));
  return menu;
}

void zvr_splinecontrol::show_context_menu() {
  const std::unique_ptr<wxMenu> menu = build_context_menu();
  popup_context_menu(this, menu.get());
}

// Puts the new pivot into the first segment whose x range holds the click, so the list stays in
// curve order. With pivots at 0, 0.25 and 0.5 a click at 0.3 matches i = 1 and inserts at index 2.
// A click beyond the end pivots inserts nothing.
void zvr_splinecontrol::on_insert_pivot(wxCommandEvent&) {
  if (pivots.size() >= 2) {
    const float c = static_cast<float>(menu_x);
    for (std::size_t i = 0; i + 1 < pivots.size(); ++i) {
      const float a = pivot_at(i).transX, b = pivot_at(i + 1).transX;
      // Tested both ways round, since neighbouring pivots may also run from right to left.
      if ((a <= c && c <= b) || (b <= c && c <= a)) {
        zvr_pivot* p = make_pivot(static_cast<float>(menu_x), static_cast<float>(menu_y));
        pivots.insert(pivots.begin() + static_cast<std::ptrdiff_t>(i + 1), zvr_wptr<zvr_pivot>(p));
        mark_curve_changed();
        // Insertion has lengthened the list, and the next segment would begin at the new pivot and
        // match the same x again, so the search has to end here.
        break;
      }
    }
  }
  notify_parent_code(k_code_edited);
}

// Collects the survivors in a second list and swaps it in at the end, so the indices used by
// pivot_at stay valid during the loop. With exactly two pivots nothing is removed.
void zvr_splinecontrol::on_remove_selected_pivots(wxCommandEvent&) {
  if (pivots.size() >= 2) {
    // The first and the last pivot stay, selected or not.
    std::vector<zvr_wptr<zvr_pivot>> kept{pivots.front()};
    for (std::size_t i = 1; i + 1 < pivots.size(); ++i) {
      zvr_pivot& p = pivot_at(i);
      if (p.is_in_selection()) {
        // Deselected first, because the widget itself is only handed over for later deletion and
        // should not count as selected until then.
        p.set_selected(false);
        if (g_widgetregistry) g_widgetregistry->delete_later(zvr_wptr<zvr_widget>(static_cast<zvr_widget*>(&p)));
      } else {
        kept.push_back(pivots[i]);
      }
    }
    kept.push_back(pivots.back());
    pivots.swap(kept);
    mark_curve_changed();
  }
  notify_parent_code(k_code_edited);
}

bool zvr_splinecontrol::apply_pivot_values(const wxString& x_text, const wxString& y_text) {
  const std::vector<zvr_pivot*> selected = selected_pivots_of_curve();
  if (selected.empty()) return false;
  float mean_x = 0.0f, mean_y = 0.0f;
  mean_position(selected, mean_x, mean_y);
  const float target_x = field_target(x_text, time_min, time_max, mean_x);
  const float target_y = field_target(y_text, value_min, value_max, mean_y);
  for (zvr_pivot* p : selected) {
    // Every pivot moves by the same amount, which keeps their spacing: 0.2 and 0.4 (mean 0.3) with
    // target 0.5 become 0.4 and 0.6. Clamping works per pivot, so at target 1.0 they become 0.9
    // and 1.0 and the mean stops at 0.95.
    p->transX = clamp_unit(p->transX - mean_x + target_x);
    p->transY = clamp_unit(p->transY - mean_y + target_y);
  }
  // Needs the moved positions, and has to come before mark_curve_changed so that the levelled end
  // is part of the announced change.
  keep_flat_ends();
  mark_curve_changed();
  return true;
}

void zvr_splinecontrol::on_set_pivot_values(wxCommandEvent&) {
  const std::vector<zvr_pivot*> selected = selected_pivots_of_curve();
  if (selected.empty()) return;
  float mean_x = 0.0f, mean_y = 0.0f;
  mean_position(selected, mean_x, mean_y);
  // The inverse of field_target: a mean of 0.25 in a range of 0 to 2000 is shown as 500.
  const double shown_x = mean_x * (time_max - time_min) + time_min;
  const double shown_y = mean_y * (value_max - value_min) + value_min;

  zvr_dialog_enterrealvalue dialog(zvr_main_window());
  dialog.set_values(shown_x, time_min, time_max, shown_y, value_min, value_max);
  int result = wxID_CANCEL;
  // When take_result supplies the answer the dialog is never shown, and an OK then applies the
  // values that set_values filled in.
  if (!zvr_modal_answers::take_result(result, wxID_CANCEL, dialog.GetTitle())) result = dialog.ShowModal();
  // apply_pivot_values gathers the selection afresh, so the pointers collected above are not used
  // after the dialog has run.
  if (result == wxID_OK) apply_pivot_values(dialog.x_text(), dialog.y_text());
  notify_parent_code(k_code_edited);
}

void zvr_splinecontrol::on_reset_curve(wxCommandEvent&) {
  // A copy, because set_points takes the points by reference and rebuilds the control's state
  // while reading them. The reset also brings back catmull, whatever type was chosen since.
  const t_snapshot saved = snapshot;
  set_points(saved.points, saved.repeat_mode);
  notify_parent_code(k_code_edited);
}

void zvr_splinecontrol::on_set_curve_type(wxCommandEvent& event) {
  curve_type = event.GetId() - id_set_akima;
  mark_curve_changed();
  notify_parent_code(k_code_type_changed);
}

void zvr_splinecontrol::keep_flat_ends() {
  if (curve_type != curve_flat || pivots.size() < 2) return;
  zvr_pivot* a = nullptr;
  zvr_pivot* b = nullptr;
  // Bounce levels the last two pivots, wrap the first and the last; with two pivots in all both
  // pick the same pair.
  if (repeat_mode == repeat_bounce) {
    a = &pivot_at(pivots.size() - 2);
    b = &pivot_at(pivots.size() - 1);
  } else if (repeat_mode == repeat_wrap) {
    a = &pivot_at(0);
    b = &pivot_at(pivots.size() - 1);
  } else {
    return;
  }
  // If both or neither are selected there is no leading end, and both heights stay. In wrap mode a
  // selected first pivot at 0.7 sets an unselected last one to 0.7.
  const bool a_selected = a->is_in_selection(), b_selected = b->is_in_selection();
  if (a_selected && !b_selected)
    b->transY = a->transY;
  else if (b_selected && !a_selected)
    a->transY = b->transY;
}
