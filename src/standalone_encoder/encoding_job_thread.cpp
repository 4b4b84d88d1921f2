#include "standalone_encoder/encoding_job_thread.h"

#include <algorithm>

#include <wx/utils.h>

namespace {

constexpr int k_poll_ms = 200;
constexpr int k_event_id = 13000;

// The job's place in the list, found by identity: rows may have been added,
// removed or moved while it ran. -1 when it is gone.
int32_t find_job(const std::vector<compressiontask>& jobs, uint64_t id) {
  const auto it = std::find_if(jobs.begin(), jobs.end(), [id](const compressiontask& j) { return j.id == id; });
  return it == jobs.end() ? -1 : static_cast<int32_t>(it - jobs.begin());
}

}  // namespace

zvrse_compressthread::zvrse_compressthread(wxEvtHandler* window, zvrse_job_state& state)
    : wxThread(wxTHREAD_JOINABLE), frame(window), state_(state) {}

bool zvrse_compressthread::can_start_worker() {
  const int processors = std::max(1, wxThread::GetCPUCount());
  std::lock_guard<std::recursive_mutex> lock(inflight_mutex);
  return inflight < processors;
}

bool zvrse_compressthread::cancel_requested() {
  // TestDestroy belongs to the thread itself; called from elsewhere only the run flag counts.
  if (wxThread::This() == this && TestDestroy()) return true;
  return !state_.running.load();
}

void zvrse_compressthread::post(const wxCommandEvent& event) {
  if (frame) wxPostEvent(frame, event);
}

wxThread::ExitCode zvrse_compressthread::Entry() {
  const wxCommandEvent jobs_changed(zvrse_evt_jobs_changed, k_event_id);
  const wxCommandEvent job_error(zvrse_evt_job_error, k_event_id);
  const wxCommandEvent all_done(zvrse_evt_all_done, k_event_id);
  while (!TestDestroy()) {
    wxMilliSleep(k_poll_ms);
    if (!state_.running.load()) continue;
    run_next_job(jobs_changed, job_error, all_done);
  }
  return nullptr;
}

void zvrse_compressthread::run_next_job(const wxCommandEvent& jobs_changed, const wxCommandEvent& job_error,
                                        const wxCommandEvent& all_done) {
  compressiontask job;
  {
    // Taken and marked in one hold of the lock, on the window's own list: no
    // snapshot that could later overwrite what the window changed meanwhile.
    std::lock_guard<std::recursive_mutex> lock(state_.job_mutex);
    const auto it = std::find_if(state_.jobs.begin(), state_.jobs.end(),
                                 [](const compressiontask& j) { return j.state == compressiontask::waiting; });
    if (it == state_.jobs.end()) {
      post(all_done);
      return;
    }
    it->state = compressiontask::running;
    job = *it;
    state_.current_job = static_cast<int32_t>(it - state_.jobs.begin());
  }
  post(jobs_changed);

  const wxString result = compress_video(job);

  if (result != zvrse_result::no_error) {
    std::lock_guard<std::recursive_mutex> lock(state_.job_mutex);
    state_.last_error = result;
    post(job_error);
  }
  {
    // Only the job's state goes back, into the row that is still that job;
    // every other row and field stays as the window left it.
    std::lock_guard<std::recursive_mutex> lock(state_.job_mutex);
    const int32_t index = find_job(state_.jobs, job.id);
    if (index >= 0) {
      state_.jobs[static_cast<std::size_t>(index)].state = job.state;
      state_.current_job = index;
    }
  }
  post(jobs_changed);
}
