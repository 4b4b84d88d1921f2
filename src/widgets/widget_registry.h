#pragma once
#include <cstdint>
#include <map>
#include <vector>

#include <wx/string.h>

#include "core/weak_pointer.h"

using zvr_widget_id = int32_t;
class zvr_widget;
struct t_widget_mouse_event;

// One registered widget's strong reference, owned by the registry.
struct t_widget_strong_ref {
  zvr_widget* widget = nullptr;
  zvr_ptrbase* ptrbase = nullptr;  // null only for a record made for a null widget
};

// The registry of live widgets: ids, the strong references that keep weak
// pointers valid, the roots drawn every frame, the per-frame update set, the
// deferred deletions, the mouse pointers and the name and loaded-id maps.
// One instance, reached through g_widgetregistry. Main thread only.
class zvr_widgetregistry {
 public:
  zvr_widgetregistry();
  // Clears (deletes the roots and the queued widgets) and forgets the rest.
  ~zvr_widgetregistry();
  zvr_widgetregistry(const zvr_widgetregistry&) = delete;
  zvr_widgetregistry& operator=(const zvr_widgetregistry&) = delete;

  // Called by the widget base constructor; also ends any mouse capture.
  zvr_widget_id register_widget(zvr_widget* w);
  // Called by the widget base destructor; empties every weak pointer to it.
  void unregister_widget(const zvr_wptr<zvr_widget>& p);

  // Empty when the id is not registered.
  zvr_wptr<zvr_widget> get_widget(zvr_widget_id id) const;
  // Moves (or appends) the widget to the end of the roots: drawn last, on top.
  void raise_root(const zvr_wptr<zvr_widget>& p);
  void remove_root(const zvr_widget* w);
  const std::vector<zvr_wptr<zvr_widget>>& root_list() const { return roots; }

  // The per-frame pass: deletions, run_routes of the update set, draw of the roots.
  // Widget errors are reported as "exception at zvr_widgetreg " + place, never thrown.
  void process_frame();
  // A press first goes as "press elsewhere" (5) to every other widget, then to the target.
  void deliver_mouse_event(const zvr_wptr<zvr_widget>& target, const t_widget_mouse_event& e);

  // Deleted at the next flush (last queued first).
  void delete_later(const zvr_wptr<zvr_widget>& p);
  void add_to_update_set(const zvr_wptr<zvr_widget>& p);
  // A member with nothing to do per frame may leave; it comes back through
  // add_to_update_set (every compiled condition adds its widget again).
  void remove_from_update_set(const zvr_widget* w);
  bool in_update_set(const zvr_widget* w) const;

  // The last widget named so wins; old names keep their entries.
  void enter_name(const wxString& widget_name, const zvr_wptr<zvr_widget>& p);
  zvr_wptr<zvr_widget> find_by_name(const wxString& widget_name) const;

  // Key: saved id + load offset + 1000000 (32-bit wrap-around).
  void map_loaded_widget(zvr_widget* w, int32_t saved_id, int32_t load_offset);
  zvr_wptr<zvr_widget> find_loaded_widget(int32_t saved_id, int32_t load_offset) const;

  // Ends the capture, deletes every root, then every queued widget.
  void clear();
  std::size_t live_widget_count() const { return widgets_by_id.size(); }
  // Raised by every registration, unregistration and name entry: what was
  // resolved by name before may have changed when it differs. Main thread.
  uint64_t change_count() const { return change_count_; }

  // Mouse interaction, read and written directly by mouse dispatch and the commands.
  zvr_wptr<zvr_widget> active_widget;   // holds the mouse
  zvr_wptr<zvr_widget> pressed_widget;  // last pressed or dragged
  zvr_wptr<zvr_widget> copy_source;     // set by Copy
  zvr_wptr<zvr_widget> drop_target;     // under the pointer during one delivery

 private:
  uint64_t change_count_ = 0;
  void flush_deletion_queue();
  void rebuild_all_widgets();
  static int32_t loaded_key(int32_t saved_id, int32_t load_offset);

  std::map<zvr_widget_id, t_widget_strong_ref> widgets_by_id;
  std::map<const zvr_widget*, zvr_widget_id> ids_by_widget;
  // Ascending id order; rebuilt lazily, read only while not dirty.
  std::vector<zvr_widget*> all_widgets;
  bool all_widgets_dirty = true;
  std::vector<zvr_widget_id> free_ids;  // stack, most recently freed last
  // Ordered by widget address; keyed by the address so an entry's place never
  // depends on whether its pointer has been emptied.
  std::map<const zvr_widget*, zvr_wptr<zvr_widget>> update_set;
  uint64_t update_set_changes = 0;  // counts insertions and removals; main thread
  std::vector<zvr_wptr<zvr_widget>> roots;  // drawing order, no duplicates, no empty entries
  std::map<int32_t, zvr_wptr<zvr_widget>> loaded_widgets;  // never pruned; gone widgets read empty
  std::vector<zvr_wptr<zvr_widget>> deletion_queue;
  std::map<wxString, zvr_wptr<zvr_widget>> widgets_by_name;  // never pruned; gone widgets read empty
};

// The one registry; set by the start-up (InitGL) and emptied when the registry goes.
extern zvr_widgetregistry* g_widgetregistry;

// Raised whenever any registry's change_count is, and when a registry is
// made: an address that resolved by name to nothing still does while this
// stays the same. Written by the main thread, read by any (the OSC receive
// thread).
uint64_t widget_name_generation();

// Keeps the mouse capture across the building of widgets (which would end it):
// the active widget of construction is written back on destruction.
class zvr_widgetregistry_active_widget_restorer {
 public:
  zvr_widgetregistry_active_widget_restorer();
  ~zvr_widgetregistry_active_widget_restorer();
  zvr_widgetregistry_active_widget_restorer(const zvr_widgetregistry_active_widget_restorer&) = delete;
  zvr_widgetregistry_active_widget_restorer& operator=(
      const zvr_widgetregistry_active_widget_restorer&) = delete;

 private:
  zvr_wptr<zvr_widget> saved_active;
};
