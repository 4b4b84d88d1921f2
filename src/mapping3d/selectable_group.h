#pragma once
#include <set>
#include <wx/event.h>
#include <wx/string.h>

#include "mapping3d/selectable_object.h"
#include "widgets/mutual_exclusive_eventreceiver.h"

// A 3D thing of several pickable parts that takes the mouse as one: while
// one of its members is under the mouse it stands at the front of the
// exclusive mouse receivers. The event handler base receives the commands of
// the context menus it pops up. Main thread only.
class zvr_3D_selectable_group : public wxEvtHandler, public zvr_mutual_exclusive_eventreceiver<wxMouseEvent> {
 public:
  zvr_3D_selectable_group();
  ~zvr_3D_selectable_group() override;

  // The members for the object picking pass.
  virtual void draw_pick() = 0;
  // To the front of the exclusive mouse receivers unless it stands there.
  virtual void grab_mouse();
  // Out of the exclusive mouse receivers altogether.
  virtual void release_mouse();
  // One mouse event; true lets it go on to the next receiver.
  virtual bool on_mouse(wxMouseEvent& event);
  virtual wxString get_name() const = 0;

  int32_t receive(wxMouseEvent& event) override { return on_mouse(event) ? 1 : 0; }

  // The live groups (the editor releases them all on a tab switch).
  static std::set<zvr_3D_selectable_group*>& group_registry();
};

// A pickable part that knows its group: entering it under the mouse makes
// the group grab the mouse, leaving it makes the group release it.
class zvr_3D_selectable_group_member : public virtual zvr_3D_selectable_object {
 public:
  explicit zvr_3D_selectable_group_member(zvr_3D_selectable_group* group) : group_(group) {}
  ~zvr_3D_selectable_group_member() override = default;

  virtual void notify_enter() {
    if (group_) group_->grab_mouse();
  }
  virtual void notify_leave() {
    if (group_) group_->release_mouse();
  }
  void on_pick_enter() override { notify_enter(); }
  void on_pick_leave() override { notify_leave(); }
  zvr_3D_selectable_group* group() const { return group_; }

 private:
  zvr_3D_selectable_group* group_;  // not owned; may be none
};
