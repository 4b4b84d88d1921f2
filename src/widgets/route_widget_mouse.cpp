// How the user handles a route: dragging its box, deleting it over the
// lower-left panel, its buttons and the expression editor.
#include <wx/app.h>
#include <wx/combobox.h>
#include <wx/intl.h>

#include "core/config.h"
#include "core/dialog_position.h"
#include "core/modal_answers.h"
#include "core/process_state.h"
#include "core/singleton.h"
#include "widgets/route.h"
#include "widgets/route_expression_editor.h"
#include "widgets/widget_registry.h"

namespace {

constexpr int32_t lower_left_panel_type = 3;

}  // namespace

void zvr_route::on_mouse(const t_widget_mouse_event& event) {
  zvr_widget::on_mouse(event);
  const float ex = static_cast<float>(event.x), ey = static_cast<float>(event.y);
  switch (event.kind) {
    case 0:
      press_position[0] = ex;
      press_position[1] = ey;
      break;
    case -1: {
      const zvr_widget* under = g_widgetregistry ? g_widgetregistry->drop_target.get() : nullptr;
      if (under && under != this && under->get_type_id() == lower_left_panel_type) {
        remove();
        return;
      }
      drag_delta[0] = ex - press_position[0];
      drag_delta[1] = ey - press_position[1];
      break;
    }
    case 1:
      offset[0] += drag_delta[0];
      offset[1] += drag_delta[1];
      drag_delta[0] = drag_delta[1] = 0.0f;
      break;
    case 2:
      edit_formula();
      break;
    default:
      break;
  }
}

void zvr_route::child_changed(float child, float /*value*/, float /*extra*/, float kind) {
  if (static_cast<int32_t>(kind) != 1) return;
  switch (static_cast<int32_t>(child)) {
    case 0:
      remove();
      break;
    case 1:
      // Hides every route drawn only because of these two ends.
      if (zvr_widget* w = source.get()) w->toggled = false;
      if (zvr_widget* w = target.get()) w->toggled = false;
      break;
    case 2:
      edit_formula();
      break;
    default:
      break;
  }
}

void zvr_route::edit_formula() {
  SingletonAccessor<zvr_config> cfg;
  wxWindow* top = zvr_main_window();
  if (!top && wxTheApp) top = wxTheApp->GetTopWindow();
  // Frames go on while the editor is up; one of them may delete the route.
  const zvr_wptr<zvr_route> self(this);
  int result = wxID_CANCEL;
  wxString accepted;
  {
    zvr_routedialog dialog(top, _("Expression Editor"), *this);
    dialog.Move(dialog_position("route"));
    if (zvr_modal_answers::take_result(result, wxID_CANCEL, dialog.GetTitle())) {
      // A queued answer is the operator's: OK with the text typed, if any.
      wxString typed;
      if (result == wxID_OK && zvr_modal_answers::take_file(typed)) dialog.expression_box->SetValue(typed);
    } else {
      result = dialog.ShowModal();
    }
    if (result == wxID_OK) {
      const wxPoint place = dialog.GetPosition();
      cfg->set_int("/dialogroute/", "posx", place.x);
      cfg->set_int("/dialogroute/", "posy", place.y);
      accepted = dialog.expression_box->GetValue();
    }
  }
  if (result == wxID_OK && self.get()) set_formula(accepted);
}
