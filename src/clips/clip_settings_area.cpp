/*
 * Hands pointer events of kind -2 on to the parent after normal panel handling.
 */
#include "clips/clip_settings_area.h"

void zvr_clip_settings_area::on_mouse(const t_widget_mouse_event& event) {
  zvr_panel::on_mouse(event);
  if (event.kind != -2) return;
  if (zvr_widget* p = parent.get()) p->child_changed(static_cast<float>(child_index), 0.0f, 0.0f, -2.0f);
}
