/*
 * Remembers one resolved address and decides whether the answer still holds. keep records the
 * widget together with the address kind, the registry's state and the time; holds and holds_kept
 * compare these with the present before get hands the widget out again.
 */
#include "widgets/widget_resolver_cache.h"

#include "widgets/widget_registry.h"

void zvr_resolved_receiver::forget() {
  kept_ = false;
  stamped_ = false;
  found_ = false;
  address_.clear();
  widget_.release();
}

zvr_resolved_receiver::t_registry_stamp zvr_resolved_receiver::registry_stamp() {
  t_registry_stamp stamp;
  stamp.registry = g_widgetregistry;
  stamp.changes = g_widgetregistry ? g_widgetregistry->change_count() : 0;
  return stamp;
}

bool zvr_resolved_receiver::holds(const wxString& address, double now_ms) const {
  return kept_ && address == address_ && holds_kept(now_ms);
}

bool zvr_resolved_receiver::holds_kept(double now_ms) const {
  if (!kept_) return false;
  switch (kind_) {
    case zvr_widgetresolver::t_address_kind::never:
      return true;
    case zvr_widgetresolver::t_address_kind::name:
      // The stamp is compared first, since a registry change can outdate both a found widget and a
      // miss.
      if (!(stamp_ == registry_stamp())) return false;
      if (found_) return static_cast<bool>(widget_);
      // A clock that went back counts as time up.
      return now_ms >= resolved_ms_ && now_ms - resolved_ms_ < miss_retry_ms;
    case zvr_widgetresolver::t_address_kind::live:
      break;
  }
  return false;
}

void zvr_resolved_receiver::keep(const wxString& address, double now_ms, const zvr_wptr<zvr_widget>& widget) {
  if (!kept_ || address != address_) {
    address_ = address;
    // The kind depends on the text alone, so it is worked out again only for a new address.
    kind_ = zvr_widgetresolver::address_kind(address);
  }
  kept_ = true;
  widget_ = widget;
  found_ = static_cast<bool>(widget_);
  stamp_ = registry_stamp();
  resolved_ms_ = now_ms;
}
