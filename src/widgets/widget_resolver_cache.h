#pragma once
#include <cstddef>
#include <cstdint>

#include <wx/string.h>

#include "core/weak_pointer.h"
#include "widgets/widget_resolver.h"

class zvr_widget;
class zvr_widgetregistry;

// One caller's receiver address and the widget it resolved to, kept while
// the answer cannot have changed, so a caller that drives the same address
// every frame (an IO map line) resolves it once:
// - an address that can never resolve is never looked up again;
// - an address of the registry's name map keeps its widget until the widget
//   goes or the registry changes (a widget made, destroyed or given a name,
//   the registry replaced); one that found nothing is looked up again after
//   miss_retry_ms, or at once when the registry changed;
// - a fixed address or a branch of the grammar follows the show's
//   selection and is resolved on every call.
// Only a weak pointer is held: a destroyed widget is never handed out.
// Main thread only. A copy starts empty and resolves on first use.
class zvr_resolved_receiver {
 public:
  // A renamed widget's new name is found at the latest after this long.
  static constexpr double miss_retry_ms = 500.0;

  zvr_resolved_receiver() = default;
  zvr_resolved_receiver(const zvr_resolved_receiver&) {}
  zvr_resolved_receiver& operator=(const zvr_resolved_receiver&) {
    forget();
    return *this;
  }
  ~zvr_resolved_receiver() = default;

  // The widget the address denotes; resolve(address) is called only when
  // the kept answer may be stale. now_ms is the frame time.
  template <class Resolve>
  const zvr_wptr<zvr_widget>& get(const wxString& address, double now_ms, Resolve&& resolve) {
    if (!holds(address, now_ms)) keep(address, now_ms, resolve(address));
    return widget_;
  }
  // The same for a caller that changes address_stamp whenever the address
  // it passes may have changed: while the stamp is that of the last call,
  // the address is taken as the same without comparing the text.
  template <class Resolve>
  const zvr_wptr<zvr_widget>& get(const wxString& address, uint64_t address_stamp, double now_ms,
                                  Resolve&& resolve) {
    if (!stamped_ || address_stamp != address_stamp_) {
      stamped_ = false;
      if (!holds(address, now_ms)) keep(address, now_ms, resolve(address));
      stamped_ = true;
      address_stamp_ = address_stamp;
    } else if (!holds_kept(now_ms)) {
      keep(address, now_ms, resolve(address));
    }
    return widget_;
  }
  void forget();

 private:
  struct t_registry_stamp {
    const zvr_widgetregistry* registry = nullptr;
    uint64_t changes = 0;
    bool operator==(const t_registry_stamp& o) const { return registry == o.registry && changes == o.changes; }
  };
  static t_registry_stamp registry_stamp();
  bool holds(const wxString& address, double now_ms) const;
  // holds for the kept address.
  bool holds_kept(double now_ms) const;
  void keep(const wxString& address, double now_ms, const zvr_wptr<zvr_widget>& widget);

  bool kept_ = false;
  bool stamped_ = false;  // address_stamp_ holds the stamp of the kept address
  uint64_t address_stamp_ = 0;
  bool found_ = false;  // the kept answer was a widget (which may have gone since)
  zvr_widgetresolver::t_address_kind kind_ = zvr_widgetresolver::t_address_kind::live;
  wxString address_;
  zvr_wptr<zvr_widget> widget_;
  t_registry_stamp stamp_;
  double resolved_ms_ = 0.0;
};
