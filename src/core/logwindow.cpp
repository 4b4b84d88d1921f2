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
  if (changed_ && std::chrono::steady_clock::now() - last_flush_ >= flush_period) flush_shown();
}

wxTextCtrl* zvr_logwindow::text_control() {
  if (text_) return text_;
  if (wxFrame* frame = GetFrame())
    for (wxWindow* child : frame->GetChildren())
      if (auto* text = dynamic_cast<wxTextCtrl*>(child)) return text_ = text;
  return nullptr;
}

void zvr_logwindow::DoLogTextAtLevel(wxLogLevel level, const wxString& msg) {
  // The previous target has the record already: the chain's DoLogRecord
  // passed it on. (The base's DoLogTextAtLevel would only assert.)
  // Trace records are many and may make more of themselves while shown.
  if (level == wxLOG_Trace) return;
  wxTextCtrl* text = text_control();
  if (!text) return;
  // The window's own "Clear" empties the control behind our back: the
  // counts start afresh.
  if (static_cast<size_t>(text->GetLastPosition()) != written_length_) {
    shown_.clear();
    shown_by_key_.clear();
    written_.clear();
    written_length_ = static_cast<size_t>(text->GetLastPosition());
  }
  const wxString& key = current_key_.empty() ? msg : current_key_;
  changed_ = true;
  // The usual flood repeats the last record: counted in place.
  if (!shown_.empty() && shown_.back().key == key) {
    shown_.back().text = msg;
    ++shown_.back().count;
    return;
  }
  size_t count = 1;
  if (const auto found = shown_by_key_.find(key); found != shown_by_key_.end()) {
    // Shown already: its line leaves its place and comes back at the end, counted.
    count = found->second->count + 1;
    shown_.erase(found->second);
    shown_by_key_.erase(found);
  }
  shown_.push_back({key, msg, count});
  shown_by_key_[key] = std::prev(shown_.end());
  while (shown_.size() > record_limit_) {
    shown_by_key_.erase(shown_.front().key);
    shown_.pop_front();
  }
}

wxString zvr_logwindow::shown_record::line() const {
  if (count == 1) return text;
  return text + wxString::Format(" (repeated %zu times)", count - 1);
}

void zvr_logwindow::flush_shown() {
  if (!changed_) return;
  wxTextCtrl* text = text_control();
  if (!text) return;
  changed_ = false;
  last_flush_ = std::chrono::steady_clock::now();
  ++control_writes_;
  if (static_cast<size_t>(text->GetLastPosition()) != written_length_) {
    text->Clear();  // not what was written: written anew
    written_.clear();
    written_length_ = 0;
  }
  std::vector<wxString> lines;
  lines.reserve(shown_.size());
  for (const shown_record& r : shown_) lines.push_back(r.line());
  // Lines that went from the top (past the bound, or moved to the end)...
  size_t dropped = written_.size();
  if (!lines.empty())
    for (size_t i = 0; i < written_.size(); ++i)
      if (written_[i] == lines.front()) {
        dropped = i;
        break;
      }
  // ...then the lines still in place; the rest is written anew.
  size_t kept = 0;
  while (dropped + kept < written_.size() && kept < lines.size() && written_[dropped + kept] == lines[kept]) ++kept;
  size_t top = 0, kept_length = 0;
  for (size_t i = 0; i < dropped; ++i) top += written_[i].length() + 1;
  for (size_t i = dropped; i < dropped + kept; ++i) kept_length += written_[i].length() + 1;
  if (dropped + kept < written_.size()) text->Remove(static_cast<long>(top + kept_length), static_cast<long>(written_length_));
  if (top > 0) text->Remove(0, static_cast<long>(top));
  wxString added;
  for (size_t i = kept; i < lines.size(); ++i) added << lines[i] << '\n';
  if (!added.empty()) text->AppendText(added);
  written_.erase(written_.begin() + static_cast<std::ptrdiff_t>(dropped + kept), written_.end());
  written_.erase(written_.begin(), written_.begin() + static_cast<std::ptrdiff_t>(dropped));
  for (size_t i = kept; i < lines.size(); ++i) written_.push_back(std::move(lines[i]));
  written_length_ = kept_length + added.length();
}

void zvr_logwindow::Show(bool show) {
  if (show) flush_shown();
  wxLogWindow::Show(show);
}
