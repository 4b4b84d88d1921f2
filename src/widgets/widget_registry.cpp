/*
 * Gives widgets their ids, holds the strong reference behind each registered one, and drives the
 * per-frame pass and the mouse delivery. Registering and unregistering keep the id map and its
 * reverse in step and mark the flat widget list stale, which deliver_mouse_event then rebuilds. A
 * frame runs in a fixed order: queued deletions, route updates, the snapshot of viewport and
 * projection, then the roots, whose drawing reads that snapshot. Exceptions from updates, draws
 * and mouse handlers are caught widget by widget and logged, so one failing widget does not stop
 * the rest.
 */
#include "widgets/widget_registry.h"

#include <atomic>
#include <stdexcept>
#include <GL/glew.h>

#include <algorithm>
#include <wx/log.h>

#include "core/gl_viewport_state.h"
#include "core/logging.h"
#include "core/matrix_stack.h"
#include "core/modal_dialog_guard.h"
#include "core/process_state.h"
#include "widgets/pick_list.h"
#include "widgets/widget.h"

zvr_widgetregistry* g_widgetregistry = nullptr;

namespace {
// Kept outside the class, so the count goes on rising when one registry replaces another and can
// be read without a registry pointer.
std::atomic<uint64_t> name_generation{0};  // written by the main thread, read by any
}  // namespace

uint64_t widget_name_generation() { return name_generation.load(std::memory_order_acquire); }

namespace {

// Each catch block passes its own number, so the log tells the place: 254 is one member's update,
// 274 one root's draw.
void report(int place) {
  log_info_text(wxString::Format("exception at zvr_widgetreg %d", place));
}

void log_debug_record(const char* function, const wxString& text) {
  if (!wxLog::IsLevelEnabled(wxLOG_Debug, wxASCII_STR(wxLOG_COMPONENT))) return;
  wxLogRecordInfo info("zvr_widgetregistry", 0, function, wxLOG_COMPONENT);
  wxLog::OnLog(wxLOG_Debug, text, info);
}

}  // namespace

zvr_widgetregistry::zvr_widgetregistry() {
  name_generation.fetch_add(1, std::memory_order_release);
  // The hook captures this, so the destructor has to take it off again.
  zvr_set_clear_active_widget_hook([this] { active_widget.release(); });
  clear();
}

zvr_widgetregistry::~zvr_widgetregistry() {
  // Widgets go first, while the maps still stand, because their destructors call back into
  // unregister_widget.
  clear();
  zvr_set_clear_active_widget_hook(nullptr);
  if (g_widgetregistry == this) g_widgetregistry = nullptr;
}

zvr_widget_id zvr_widgetregistry::register_widget(zvr_widget* w) {
  ++change_count_;
  name_generation.fetch_add(1, std::memory_order_release);
  zvr_widget_id id;
  if (!free_ids.empty()) {
    id = free_ids.back();
    free_ids.pop_back();
  } else {
    // With no freed id left, the ids in use are exactly 0 to size - 1, so size is the next new
    // one. With 0, 1 and 2 registered and 1 freed, the next widgets get 1, then 3.
    id = static_cast<zvr_widget_id>(widgets_by_id.size());
  }
  t_widget_strong_ref ref;
  ref.widget = w;
  if (w) {
    ref.ptrbase = w;
    ref.ptrbase->add_strong_reference();
  }
  widgets_by_id[id] = ref;
  ids_by_widget[w] = id;
  all_widgets_dirty = true;
  active_widget.release();
  return id;
}

void zvr_widgetregistry::unregister_widget(const zvr_wptr<zvr_widget>& p) {
  ++change_count_;
  name_generation.fetch_add(1, std::memory_order_release);
  zvr_widget* w = p.get();
  if (w && active_widget == w) {
    log_debug_record("unregister_widget", "WARN DELETE WIDGET WHILE WIDGET ACTIVE!");
    active_widget.release();
  }
  if (w && drop_target == w) drop_target.release();
  remove_root(w);
  // The raised count tells a running update loop in process_frame that its iterator may be gone.
  if (update_set.erase(w)) ++update_set_changes;
  auto at = ids_by_widget.find(w);
  // A record made for a null widget sits under the null key; the check on w keeps it from being
  // taken out here.
  if (w && at != ids_by_widget.end()) {
    const zvr_widget_id id = at->second;
    auto ref = widgets_by_id.find(id);
    if (ref != widgets_by_id.end()) {
      if (ref->second.ptrbase) ref->second.ptrbase->drop_strong_reference();
      widgets_by_id.erase(ref);
    }
    ids_by_widget.erase(at);
    // The next registration takes this id, so an id kept from earlier may come to name another
    // widget.
    free_ids.push_back(id);
  }
  all_widgets_dirty = true;
}

zvr_wptr<zvr_widget> zvr_widgetregistry::get_widget(zvr_widget_id id) const {
  auto at = widgets_by_id.find(id);
  if (at == widgets_by_id.end() || !at->second.widget) return zvr_wptr<zvr_widget>();
  return zvr_wptr<zvr_widget>(at->second.widget);
}

void zvr_widgetregistry::raise_root(const zvr_wptr<zvr_widget>& p) {
  zvr_widget* w = p.get();
  if (!w) return;  // the root list never holds an empty entry
  auto at = std::find(roots.begin(), roots.end(), w);
  if (at != roots.end()) {
    if (at + 1 == roots.end()) return;
    roots.erase(at);
  }
  roots.push_back(p);
}

void zvr_widgetregistry::remove_root(const zvr_widget* w) {
  if (!w) return;
  auto at = std::find_if(roots.begin(), roots.end(),
                         [w](const zvr_wptr<zvr_widget>& r) { return r.get() == w; });
  if (at != roots.end()) roots.erase(at);
}

void zvr_widgetregistry::flush_deletion_queue() {
  while (!deletion_queue.empty()) {
    zvr_wptr<zvr_widget> doomed = deletion_queue.back();
    // Popped before the delete, so a destructor may queue further widgets, which this same loop
    // then deletes. A widget queued twice reads empty the second time and is skipped.
    deletion_queue.pop_back();
    zvr_widget* w = doomed.get();
    remove_root(w);
    if (w) {
      doomed.release();
      delete w;
    }
  }
}

void zvr_widgetregistry::process_frame() {
  try {
    // The frames run on under the operator's dialog, and what opened it may
    // be a widget queued meanwhile: the queue waits until it is closed.
    if (zvr_modal_dialog_guard::operator_dialogs_up() == 0) flush_deletion_queue();
  } catch (...) {
    report(242);
  }

  // By key, so that updates may add or remove members (a route attaching its target).
  try {
    for (auto it = update_set.begin(); it != update_set.end();) {
      // Copied out because run_routes may remove this member and its iterator with it; upper_bound
      // then goes on from the address alone. A member added at a lower address waits for the next
      // frame.
      const zvr_widget* key = it->first;
      const uint64_t changes = update_set_changes;
      try {
        // Through the entry, not a copy of it: a copy's link costs a lock
        // per member and frame, and keeps nothing alive either.
        zvr_widget* member = it->second.get();
        if (!member) throw std::runtime_error("Null pointer");
        member->run_routes();
      } catch (...) {
        report(254);
      }
      // The next entry while the set is as it was; else the first after the key.
      it = update_set_changes == changes ? std::next(it) : update_set.upper_bound(key);
    }
  } catch (...) {
    // Logging can throw as well, and nothing may leave the frame pass.
    try {
      report(257);
    } catch (...) {
    }
  }

  // Taken once per frame, after the updates and before any root draws; draw() combines it with the
  // modelview current at that moment.
  t_frame_snapshot snapshot;
  const t_viewport4f& vp = canvas_viewport();
  snapshot.viewport[0] = static_cast<int>(vp.x);
  snapshot.viewport[1] = static_cast<int>(vp.y);
  snapshot.viewport[2] = static_cast<int>(vp.width);
  snapshot.viewport[3] = static_cast<int>(vp.height);
  snapshot.projection = matrix_get(GL_PROJECTION_MATRIX);
  set_frame_snapshot(snapshot);

  // By index, reading the length each time: a draw may raise or add roots.
  try {
    for (std::size_t i = 0; i < roots.size(); ++i) {
      try {
        // Copied, because a draw that adds a root may move the vector's storage.
        zvr_wptr<zvr_widget> root = roots[i];
        root->draw();
      } catch (...) {
        report(274);
      }
    }
  } catch (...) {
    try {
      report(277);
    } catch (...) {
    }
  }
}

void zvr_widgetregistry::rebuild_all_widgets() {
  all_widgets.clear();
  all_widgets.reserve(widgets_by_id.size());
  for (const auto& entry : widgets_by_id)
    if (entry.second.widget) all_widgets.push_back(entry.second.widget);
  all_widgets_dirty = false;
}

void zvr_widgetregistry::deliver_mouse_event(const zvr_wptr<zvr_widget>& target,
                                             const t_widget_mouse_event& e) {
  if (all_widgets_dirty) rebuild_all_widgets();

  if (e.kind == 0 || e.kind == 6) {
    t_widget_mouse_event elsewhere = e;
    elsewhere.kind = 5;
    // A copy, so that a rebuild of all_widgets from inside a handler cannot change the list being
    // walked.
    const std::vector<zvr_widget*> receivers = all_widgets;
    for (zvr_widget* w : receivers) {
      if (w == target.get()) continue;
      // A receiver may have deleted widgets: once the set has changed, call
      // only those still registered.
      if (all_widgets_dirty && ids_by_widget.find(w) == ids_by_widget.end()) continue;
      try {
        w->on_mouse(elsewhere);
      } catch (...) {
        report(323);
      }
    }
  }

  try {
    zvr_wptr<zvr_widget> t = target;
    t->on_mouse(e);
  } catch (...) {
    report(334);
  }
}

void zvr_widgetregistry::delete_later(const zvr_wptr<zvr_widget>& p) { deletion_queue.push_back(p); }

void zvr_widgetregistry::add_to_update_set(const zvr_wptr<zvr_widget>& p) {
  zvr_widget* w = p.get();
  // Adding a present member inserts nothing and leaves the count alone, so a running update loop
  // keeps its iterator.
  if (w && update_set.try_emplace(w, p).second) ++update_set_changes;
}

void zvr_widgetregistry::remove_from_update_set(const zvr_widget* w) {
  if (update_set.erase(w)) ++update_set_changes;
}

bool zvr_widgetregistry::in_update_set(const zvr_widget* w) const {
  return update_set.find(w) != update_set.end();
}

void zvr_widgetregistry::enter_name(const wxString& widget_name, const zvr_wptr<zvr_widget>& p) {
  ++change_count_;
  name_generation.fetch_add(1, std::memory_order_release);
  widgets_by_name[widget_name] = p;
}

// An unknown name and the name of a gone widget both give a pointer that reads empty.
zvr_wptr<zvr_widget> zvr_widgetregistry::find_by_name(const wxString& widget_name) const {
  auto at = widgets_by_name.find(widget_name);
  return at == widgets_by_name.end() ? zvr_wptr<zvr_widget>() : at->second;
}

// Saved id 5 with offset 200 gives 1000205, and so does 105 with 100: the offsets must keep
// separate loads apart. Saved id 2147483647 with offset 0 wraps to -2146483649.
int32_t zvr_widgetregistry::loaded_key(int32_t saved_id, int32_t load_offset) {
  // 32-bit wrap-around, without signed overflow.
  return static_cast<int32_t>(static_cast<uint32_t>(saved_id) + static_cast<uint32_t>(load_offset) +
                              1000000u);
}

void zvr_widgetregistry::map_loaded_widget(zvr_widget* w, int32_t saved_id, int32_t load_offset) {
  loaded_widgets[loaded_key(saved_id, load_offset)] = zvr_wptr<zvr_widget>(w);
}

zvr_wptr<zvr_widget> zvr_widgetregistry::find_loaded_widget(int32_t saved_id,
                                                            int32_t load_offset) const {
  auto at = loaded_widgets.find(loaded_key(saved_id, load_offset));
  return at == loaded_widgets.end() ? zvr_wptr<zvr_widget>() : at->second;
}

void zvr_widgetregistry::clear() {
  drop_target.release();
  active_widget.release();
  while (!roots.empty()) {
    zvr_widget* w = roots.back().get();
    // Off the list first, so the loop ends even if the destructor cannot unregister.
    roots.pop_back();
    delete w;
  }
  // Comes after the roots, so widgets their destructors queue are deleted too.
  flush_deletion_queue();
}

zvr_widgetregistry_active_widget_restorer::zvr_widgetregistry_active_widget_restorer() {
  // A weak pointer: if the widget is deleted meanwhile, an empty one is written back.
  if (g_widgetregistry) saved_active = g_widgetregistry->active_widget;
}

zvr_widgetregistry_active_widget_restorer::~zvr_widgetregistry_active_widget_restorer() {
  // Also overrides a capture that began during the scope.
  if (g_widgetregistry) g_widgetregistry->active_widget = saved_active;
  saved_active.release();
}
