#include <stdexcept>

#include <wx/log.h>

#include "widgets/route.h"
#include "widgets/value_ramp.h"
#include "widgets/widget.h"
#include "widgets/widget_registry.h"

namespace {

void log_debug_record(const char* function, const wxString& text) {
  if (!wxLog::IsLevelEnabled(wxLOG_Debug, wxASCII_STR(wxLOG_COMPONENT))) return;
  wxLogRecordInfo info("zvr_widget", 0, function, wxLOG_COMPONENT);
  wxLog::OnLog(wxLOG_Debug, text, info);
}

}  // namespace

void zvr_widget::run_routes() {
  if (value_ramp && value_ramp->mode != 0) setValue(static_cast<float>(value_ramp->evaluate()));
  // By index, reading the list and its length each time: an evaluation may
  // attach routes (a loaded target connecting) or remove them.
  for (std::size_t i = 0; outgoing_routes && i < outgoing_routes->size(); ++i) {
    const zvr_wptr<zvr_route> entry = (*outgoing_routes)[i];
    entry->evaluate();  // "Null pointer" for an empty entry ends this update
  }
  evaluate_conditional_callback();
}

void zvr_widget::store_w(const zvr_wptr<zvr_widget>& to) {
  for (std::size_t i = 0; outgoing_routes && i < outgoing_routes->size(); ++i) {
    const zvr_wptr<zvr_route> entry = (*outgoing_routes)[i];
    if (entry->target.get() == to.get()) {
      log_debug_record("store_w", "cowardly refusing to add duplicate route");
      return;
    }
  }
  // Checked before the route exists, so that a refused call leaves nothing behind.
  zvr_widget* target_widget = to.get();
  if (!target_widget) throw std::runtime_error("Null pointer");
  auto* route = new zvr_route(zvr_wptr<zvr_widget>(this), to);
  const zvr_wptr<zvr_route> route_ptr(route);
  attach_route(route_ptr, false);
  target_widget->attach_route(route_ptr, true);
  route->register_root();
  log_debug_record("store_w", "appended route");
}
