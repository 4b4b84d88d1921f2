/*
 * Debounces values for a parent widget. setValue stores the latest value with its frame time, and
 * run_routes, reached through the registry's update set, applies it later and tells the parent.
 */
#include "widgets/ioreceiver_widget.h"

#include "core/process_state.h"
#include "widgets/osc_value.h"
#include "widgets/widget_registry.h"

zvr_ioreceiver_widget::zvr_ioreceiver_widget(int32_t delay) : delay_ms(delay) {
  g_widgetregistry->add_to_update_set(zvr_wptr<zvr_widget>(this));
}

zvr_ioreceiver_widget::~zvr_ioreceiver_widget() = default;

void zvr_ioreceiver_widget::draw() {}

void zvr_ioreceiver_widget::setValue(float v) {
  // A new value restarts the wait and replaces the one before.
  pending_time = frame_time_ms;
  pending_value = v;
  pending = true;
}

void zvr_ioreceiver_widget::run_routes() {
  // In 64 bits, so that the difference of two frame times cannot overflow.
  if (pending && static_cast<int64_t>(frame_time_ms) - pending_time > delay_ms) {
    // Cleared before the calls below, so a value they send back here stays pending.
    pending = false;
    zvr_widget::setValue(pending_value);
    const zvr_wptr<zvr_widget> owner = parent;
    if (zvr_widget* p = owner.get()) p->child_changed(static_cast<float>(child_index), pending_value, 0, 4);
  }
  zvr_widget::run_routes();
}

bool zvr_ioreceiver_widget::receive_osc(const osc::ReceivedMessage& message, const wxString& message_id) {
  return set_value_from_osc(message, message_id) != t_osc_value_kind::other;
}
