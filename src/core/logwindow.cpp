#include "core/logwindow.h"

#include <algorithm>
#include <iterator>
#include <utility>
#include <vector>
#include <wx/frame.h>
#include <wx/textctrl.h>
#include <wx/thread.h>
#include <wx/translation.h>

zvr_logwindow::zvr_logwindow(wxWindow* parent, size_t queue_limit, size_t record_limit)
    : wxLogWindow(parent, _("ZVR Log Window"), false, true),
      queue_limit_(std::max<size_t>(queue_limit, 1)),
      record_limit_(std::max<size_t>(record_limit, 1)) {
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
    current_key_ = wxString::Format("%lu:", static_cast<unsigned long>(level)) + text;
    wxLogWindow::DoLogRecord(level, text, info);
    current_key_.clear();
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

wxTextCtrl* zvr_logwindow::text_control() {
  if (text_) return text_;
  if (wxFrame* frame = GetFrame())
    for (wxWindow* child : frame->GetChildren())
      if (auto* text = dynamic_cast<wxTextCtrl*>(child)) return text_ = text;
  return nullptr;
}

size_t zvr_logwindow::position_of(std::list<shown_record>::const_iterator record) const {
  size_t at = 0;
  for (auto it = shown_.cbegin(); it != record; ++it) at += it->line.length() + 1;
  return at;
}

void zvr_logwindow::DoLogTextAtLevel(wxLogLevel level, const wxString& msg) {
  // The previous target has the record already: the chain's DoLogRecord
  // passed it on. (The base's DoLogTextAtLevel would only assert.)
  // Trace records are many and may make more of themselves while shown.
  if (level == wxLOG_Trace) return;
  wxTextCtrl* text = text_control();
  if (!text) return;
  // The window's own "Clear" empties the control behind our back.
  if (static_cast<size_t>(text->GetLastPosition()) != shown_length_) {
    shown_.clear();
    shown_by_key_.clear();
    shown_length_ = static_cast<size_t>(text->GetLastPosition());
  }
  const wxString key = current_key_.empty() ? msg : current_key_;
  size_t count = 1;
  if (const auto found = shown_by_key_.find(key); found != shown_by_key_.end()) {
    // Shown already: its line leaves its place and comes back at the end, counted.
    const auto record = found->second;
    count = record->count + 1;
    const size_t length = record->line.length() + 1;
    // The usual flood repeats the last line: no walk from the top for it.
    const size_t at = std::next(record) == shown_.end() ? shown_length_ - length : position_of(record);
    text->Remove(static_cast<long>(at), static_cast<long>(at + length));
    shown_length_ -= length;
    shown_.erase(record);
    shown_by_key_.erase(found);
  }
  wxString line = msg;
  if (count > 1) line += wxString::Format(" (repeated %zu times)", count - 1);
  shown_.push_back({key, line, count});
  shown_by_key_[key] = std::prev(shown_.end());
  text->AppendText(line + "\n");
  shown_length_ += line.length() + 1;
  while (shown_.size() > record_limit_) {
    const size_t length = shown_.front().line.length() + 1;
    text->Remove(0, static_cast<long>(length));
    shown_length_ -= length;
    shown_by_key_.erase(shown_.front().key);
    shown_.pop_front();
  }
}
