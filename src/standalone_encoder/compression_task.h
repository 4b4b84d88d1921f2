#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

#include <wx/event.h>
#include <wx/string.h>

// A job identity never handed out before (any thread).
uint64_t compressiontask_next_id();

// One encoding job; a plain value, copied freely (the window's list holds
// them in grid row order, the job thread works on copies).
struct compressiontask {
  enum state_value : int32_t { waiting = 0, running = 1, disabled = 2, ready = 3, error = 4 };
  enum quality_value : int32_t { fast = 0, good = 1, high_quality = 2, ultra_quality = 3, lossless = 4 };  // Fast, Quality, High, Ultra, Lossless

  compressiontask() = default;
  // A new job of a path: Fast, Waiting, 30 frames per second, no overwrite.
  explicit compressiontask(const wxString& path) : filename(path) {}

  wxString filename;       // a movie, or one picture of an image sequence
  int32_t quality = fast;  // 0 .. 4
  int32_t state = waiting;
  int32_t fps_index = 1;   // into 25, 30, 50, 60, 75, 100 (image sequences only)
  bool overwrite = false;  // existing chunk files are written again
  int32_t estimated_ms = 0;
  int32_t remaining_ms = 0;
  // Which job a copy is of: fresh for every job made, kept by its copies, so
  // the job thread finds its job again after the window changed the list.
  uint64_t id = compressiontask_next_id();
};

// What the main window and the job thread share. The window owns it; the
// job thread reads `running` without the lock and everything else under
// `job_mutex`.
struct zvrse_job_state {
  std::atomic<bool> running{false};  // written by Run, Pause and the all-done event (main thread); read by the job thread
  std::recursive_mutex job_mutex;    // guards jobs, current_job, last_error (and the window's probe cache)
  std::vector<compressiontask> jobs;
  int32_t current_job = -1;
  wxString last_error;
};

// The five event types, made once at start-up in this order.
wxDECLARE_EVENT(zvrse_evt_jobs_changed, wxCommandEvent);
wxDECLARE_EVENT(zvrse_evt_remaining_text, wxCommandEvent);
wxDECLARE_EVENT(zvrse_evt_status_text, wxCommandEvent);
wxDECLARE_EVENT(zvrse_evt_job_error, wxCommandEvent);
wxDECLARE_EVENT(zvrse_evt_all_done, wxCommandEvent);

// The frame-rate table of image sequences.
inline constexpr int32_t zvrse_frame_rates[6] = {25, 30, 50, 60, 75, 100};
