/*
 * Swaps itself in as the toolkit's active log target on construction and puts the earlier target
 * back on destruction, so nested captures must end in reverse order. Records arrive in
 * DoLogRecord; one mutex guards the list, and readers get copies made under it.
 */
#include "log_capture.h"

namespace zvr_test {

log_capture::log_capture() : previous_(wxLog::SetActiveTarget(this)) {}

log_capture::~log_capture() { wxLog::SetActiveTarget(previous_); }

void log_capture::DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo& info) {
  std::lock_guard<std::mutex> lock(mutex_);
  // info.func may be null, which std::string must not be built from, so null becomes an empty
  // name.
  records_.push_back({level, std::string(msg.utf8_str()), info.func ? info.func : ""});
}

std::vector<log_record> log_capture::records() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return records_;
}

std::vector<std::string> log_capture::texts(wxLogLevel level) const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<std::string> out;
  for (const auto& r : records_)
    if (r.level == level) out.push_back(r.text);
  return out;
}

bool log_capture::contains(const std::string& fragment) const {
  std::lock_guard<std::mutex> lock(mutex_);
  for (const auto& r : records_)
    if (r.text.find(fragment) != std::string::npos) return true;
  return false;
}

void log_capture::clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  records_.clear();
}

}  // namespace zvr_test
