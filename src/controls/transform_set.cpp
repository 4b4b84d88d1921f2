/*
 * Moves linked widgets together by passing on the difference, not the value. Links are held per
 * member, so set_transformset has to be called on each one for changes to travel both ways. The
 * global running flag keeps a moved member from passing the change on again.
 */
#include "controls/transform_set.h"

#include <vector>

bool transformset_linking_enabled = true;
bool transformset_update_running = false;

namespace {
// Clears the running flag on every way out, errors included.
struct update_running_scope {
  update_running_scope() { transformset_update_running = true; }
  ~update_running_scope() { transformset_update_running = false; }
};
}  // namespace

zvr_widget_transformset_member::~zvr_widget_transformset_member() {
  for (auto& entry : transformset)
    if (zvr_widget_transformset_member* other = entry.second.get()) other->transformset.erase(this);
}

void zvr_widget_transformset_member::set_transformset(const t_transformset& members) {
  transformset.clear();
  for (const zvr_wptr<zvr_widget_transformset_member>& m : members) {
    const zvr_widget_transformset_member* p = m.get();
    if (p && p != this) transformset.emplace(p, m);
  }
}

t_transformset zvr_widget_transformset_member::get_transformset() const {
  t_transformset out;
  for (const auto& entry : transformset)
    if (entry.second) out.insert(entry.second);
  return out;
}

void zvr_widget_transformset_member::setValue(float v) {
  if (!transformset.empty() && !transformset_update_running && transformset_linking_enabled) {
    // Taken before the new value is stored, since afterwards the difference would be lost.
    const float d = v - getValue();
    // A copy: a member's own setValue may relink.
    std::vector<zvr_wptr<zvr_widget_transformset_member>> members;
    members.reserve(transformset.size());
    for (auto it = transformset.begin(); it != transformset.end();) {
      if (it->second) {
        members.push_back(it->second);
        ++it;
      } else {
        it = transformset.erase(it);  // a member gone without leaving: the others go on
      }
    }
    update_running_scope running;
    for (const zvr_wptr<zvr_widget_transformset_member>& m : members)
      if (zvr_widget_transformset_member* other = m.get()) other->setValue(other->transform_value + d);
  }
  transform_value = v;
  zvr_widget::setValue(v);
  // With an upper limit of 1, a member at 0.9 moved by 0.2 keeps 1.1 here, so moving back by 0.2
  // returns it to 0.9, not 0.8.
  if (!keep_unclamped_value) transform_value = getValue();
}
