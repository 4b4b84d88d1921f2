/*
 * Hands out job ids, unique across threads, from one atomic counter starting at 1, and defines the
 * encoder's event types.
 */
#include "standalone_encoder/compression_task.h"

uint64_t compressiontask_next_id() {
  static std::atomic<uint64_t> next{1};
  return next.fetch_add(1);
}

wxDEFINE_EVENT(zvrse_evt_jobs_changed, wxCommandEvent);
wxDEFINE_EVENT(zvrse_evt_remaining_text, wxCommandEvent);
wxDEFINE_EVENT(zvrse_evt_status_text, wxCommandEvent);
wxDEFINE_EVENT(zvrse_evt_job_error, wxCommandEvent);
wxDEFINE_EVENT(zvrse_evt_all_done, wxCommandEvent);
