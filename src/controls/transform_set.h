#pragma once
#include <map>
#include <set>

#include "core/weak_pointer.h"
#include "widgets/widget.h"

class zvr_widget_transformset_member;
using t_transformset = std::set<zvr_wptr<zvr_widget_transformset_member>>;

// A widget that can be linked with others of its kind: when the value of one
// member changes, every other member of its set moves by the same difference.
class zvr_widget_transformset_member : public zvr_widget {
 public:
  // Leaves the sets of the members it is linked with, so they go on without it.
  ~zvr_widget_transformset_member() override;

  // Moves the linked members by the change (while linking is on and no
  // propagation runs), then stores the value.
  void setValue(float v) override;

  // Replaces the links by the given set without this member itself; an empty set unlinks.
  void set_transformset(const t_transformset& members);
  // The linked members, in address order.
  t_transformset get_transformset() const;

  float transform_value = 0.0f;      // the value last asked for, before clamping
  bool keep_unclamped_value = true;  // false: transform_value follows the clamped value

 private:
  // Keyed by the member's address as linked, so an entry keeps its place
  // even when its weak pointer has emptied.
  std::map<const zvr_widget_transformset_member*, zvr_wptr<zvr_widget_transformset_member>> transformset;
};

// Propagation to linked members happens only while this is true; the GL
// canvas clears it while Alt is held, the renderer during its XML load.
extern bool transformset_linking_enabled;
// True while a member moves its linked members.
extern bool transformset_update_running;
