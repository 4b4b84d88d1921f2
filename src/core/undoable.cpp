#include "core/undoable.h"

#include <wx/log.h>

#include "core/config.h"
#include "core/singleton.h"

int32_t undo_in_progress = 0;

namespace {
// Constant-initialised, so installing it during static initialisation is safe.
t_undo_checkpoint_hook checkpoint_hook = nullptr;
}  // namespace

void zvr_set_undo_checkpoint_hook(t_undo_checkpoint_hook hook) { checkpoint_hook = hook; }

namespace zvr_undo_detail {

uint32_t undo_steps_setting() {
  SingletonAccessor<zvr_config> cfg;
  // Compared unsigned: a negative setting keeps every snapshot.
  return static_cast<uint32_t>(cfg->get_int("/performance/", "undo_steps", 25));
}

void report_checkpoint(const zvr_wptr<zvr_widget>& owner) {
  if (checkpoint_hook) checkpoint_hook(owner);
}

void log_redo_beyond_history() {
  if (!wxLog::IsLevelEnabled(wxLOG_Debug, wxASCII_STR(wxLOG_COMPONENT))) return;
  wxLogRecordInfo info("zvr_undoable", 0, "redo", wxLOG_COMPONENT);
  wxLog::OnLog(wxLOG_Debug, "Warning: template <class T> class zvr_undoable::redo() - redo beyond history",
               info);
}

}  // namespace zvr_undo_detail
