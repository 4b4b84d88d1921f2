#include "widgets/undo_group.h"

#include <wx/log.h>

#include "core/undoable.h"
#include "widgets/widget.h"

namespace {

void log_stack_empty() {
  if (!wxLog::IsLevelEnabled(wxLOG_Debug, wxASCII_STR(wxLOG_COMPONENT))) return;
  wxLogRecordInfo info("zvr_undoable", 0, "undo_redo_group", wxLOG_COMPONENT);
  wxLog::OnLog(wxLOG_Debug, "undo warning: stack empty!", info);
}

// Main thread, as the groups: open zvr_undo_baseline_scope objects.
int g_baseline_depth = 0;

// Every stored checkpoint joins the present action's group, and a new
// change makes the undone groups unreachable.
void collect_checkpoint(const zvr_wptr<zvr_widget>& owner) {
  t_undo_group& group = current_undo_group();
  group.add(owner);
  if (g_baseline_depth == 0) group.changes = true;
  redo_groups().clear();
}

const bool hook_installed = (zvr_set_undo_checkpoint_hook(&collect_checkpoint), true);

}  // namespace

void t_undo_group::add(const zvr_wptr<zvr_widget>& w) {
  const zvr_widget* key = w.get();
  if (!key) return;  // nobody to undo
  auto range = widgets.equal_range(key);
  for (auto it = range.first; it != range.second; ++it)
    if (it->second.get() == key) return;
  widgets.emplace(key, w);
}

bool t_undo_group::lost_a_member() const {
  for (const auto& entry : widgets)
    if (!entry.second) return true;
  return false;
}

t_undo_group& current_undo_group() {
  (void)hook_installed;
  static t_undo_group group;
  return group;
}

t_undo_group_queue& undo_groups() {
  static t_undo_group_queue queue;
  return queue;
}

t_undo_group_queue& redo_groups() {
  static t_undo_group_queue queue;
  return queue;
}

namespace {
// Main thread, as the groups.
uint64_t g_closed_groups = 0;
}  // namespace

uint64_t closed_undo_group_count() { return g_closed_groups; }

void close_undo_group() {
  t_undo_group& current = current_undo_group();
  if (current.empty()) return;
  undo_groups().push_back(current);
  current.widgets.clear();
  if (current.changes) ++g_closed_groups;
  current.changes = false;
}

zvr_undo_baseline_scope::zvr_undo_baseline_scope() { ++g_baseline_depth; }
zvr_undo_baseline_scope::~zvr_undo_baseline_scope() { --g_baseline_depth; }

void undo_redo_group(t_undo_group_queue& destination, t_undo_group_queue& source,
                     void (zvr_widget::*op)()) {
  try {
    for (;;) {
      if (source.empty()) {
        log_stack_empty();
        return;
      }
      t_undo_group group = source.back();
      source.pop_back();
      if (group.apply_to_survivors != 1 && group.lost_a_member()) continue;
      // A copy of each pointer: op may delete other members of the group.
      for (const auto& entry : group.widgets) {
        const zvr_wptr<zvr_widget> member = entry.second;
        if (zvr_widget* w = member.get()) (w->*op)();
      }
      destination.push_back(group);
      return;
    }
  } catch (...) {
    // A failing undo ends the command; the group taken is lost.
  }
}

void undo_last_group() { undo_redo_group(redo_groups(), undo_groups(), &zvr_widget::undo); }
void redo_last_group() { undo_redo_group(undo_groups(), redo_groups(), &zvr_widget::redo); }

void clear_undo_groups() {
  // The action under way too: a load's own checkpoints are no user change.
  current_undo_group().widgets.clear();
  current_undo_group().changes = false;
  undo_groups().clear();
  redo_groups().clear();
}

zvr_undo_group_scope::zvr_undo_group_scope(int32_t apply_to_survivors) : flag(apply_to_survivors) {
  close_undo_group();
}

zvr_undo_group_scope::~zvr_undo_group_scope() {
  try {
    current_undo_group().apply_to_survivors = flag;
    close_undo_group();
  } catch (...) {
    // Copying a group can only fail for want of memory; nothing to save then.
  }
}
