#include "widgets/widget.h"

// The base widget ignores mouse events; mouse dispatch fills this in.
void zvr_widget::on_mouse(const t_widget_mouse_event&) {}
