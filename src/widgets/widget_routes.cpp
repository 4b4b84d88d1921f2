#include "widgets/widget.h"

// Routes and conditions of the base widget; the route code fills these in.
void zvr_widget::run_routes() {}
void zvr_widget::compile_condition(const wxString&, const zvr_wptr<zvr_widget>&, int32_t, bool) {}

// No route can exist before the route class does, so nothing reaches these.
zvr_wptr<zvr_widget> zvr_route_as_widget(zvr_route&) { return zvr_wptr<zvr_widget>(); }
zvr_wptr<zvr_widget> zvr_route_source(const zvr_route&) { return zvr_wptr<zvr_widget>(); }
zvr_wptr<zvr_widget> zvr_route_target(const zvr_route&) { return zvr_wptr<zvr_widget>(); }
