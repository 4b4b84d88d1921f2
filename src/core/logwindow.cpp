#include "core/logwindow.h"

#include <algorithm>
#include <utility>
#include <vector>
#include <wx/frame.h>
#include <wx/thread.h>
#include <wx/translation.h>

zvr_logwindow::zvr_logwindow(wxWindow* parent, size_t queue_limit)
    : wxLogWindow(parent, _("ZVR Log Window"), false, true),
      queue_limit_(std::max<size_t>(queue_limit, 1)) {
  if (wxFrame* frame = GetFrame()) frame->SetSize(50, 50, 600, 400);
}

zvr_logwindow::~zvr_logwindow() {
  std::lock_guard<std::mutex> lock(mutex_);
  queue_.clear();  // never shown: the window is going
}

size_t zvr_logwindow::queued_count() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return queue_.size();
}

void zvr_logwindow::DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo& info) {
  log_threadsafe(level, msg, info);
}

void zvr_logwindow::log_threadsafe(wxLogLevel level, const wxString& text, const wxLogRecordInfo& info) {
  const wxThreadIdType main_id = wxThread::GetMainId();
  const bool on_main = main_id == 0 || (wxThread::IsMain() && info.threadId == main_id);
  if (on_main) {
    wxLogWindow::DoLogRecord(level, text, info);
    return;
  }
  std::lock_guard<std::mutex> lock(mutex_);
  queue_.push_front({level, text, static_cast<time_t>(info.timestampMS / 1000)});
  if (queue_.size() > queue_limit_) {
    queue_.pop_back();
    ++dropped_;
  }
}

void zvr_logwindow::replay_queue() {
  if (!wxThread::IsMain()) return;  // only the main thread may touch windows

  size_t dropped = 0;
  std::vector<log_entry> batch;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    dropped = std::exchange(dropped_, 0);
    const size_t room = max_replay_per_call - (dropped > 0 ? 1 : 0);
    const size_t n = std::min(room, queue_.size());
    batch.reserve(n);
    for (size_t i = 0; i < n; ++i) {
      batch.push_back(std::move(queue_.back()));
      queue_.pop_back();
    }
  }
  // Logged outside the lock: showing a record touches windows and may log.
  if (dropped > 0) {
    wxLog::OnLog(wxLOG_Status,
                 wxString::Format("--- log queue full, %zu older entries were dropped", dropped),
                 std::time(nullptr));
  }
  for (const log_entry& e : batch) wxLog::OnLog(e.level, e.text, e.time);
}
