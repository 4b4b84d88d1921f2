/*
 * Keeps every live group in one registry and moves a group into and out of the exclusive mouse
 * receivers.
 */
#include "mapping3d/selectable_group.h"

#include <wx/event.h>

zvr_3D_selectable_group::zvr_3D_selectable_group() { group_registry().insert(this); }

zvr_3D_selectable_group::~zvr_3D_selectable_group() {
  group_registry().erase(this);
  // Without this the receiver list would keep a pointer to a destroyed group.
  mutual_receiver_unregister();
}

void zvr_3D_selectable_group::grab_mouse() { mutual_receiver_register_for_receiving(); }

void zvr_3D_selectable_group::release_mouse() { mutual_receiver_unregister(); }

// False becomes 0 in receive, so a group that doesn't override this stops the event from reaching
// later receivers.
bool zvr_3D_selectable_group::on_mouse(wxMouseEvent&) { return false; }

std::set<zvr_3D_selectable_group*>& zvr_3D_selectable_group::group_registry() {
  static std::set<zvr_3D_selectable_group*> groups;
  return groups;
}
