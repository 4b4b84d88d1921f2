#pragma once
#include <mutex>
#include <string>
#include <vector>
#include <wx/log.h>

namespace zvr_test {

struct log_record {
  wxLogLevel level;
  std::string text;
  std::string function;  // "ZVR_INFO", "ZVR_ERROR" or the toolkit's
};

// Makes itself the active log target for its lifetime and keeps every record.
class log_capture : public wxLog {
 public:
  log_capture();
  ~log_capture() override;
  log_capture(const log_capture&) = delete;
  log_capture& operator=(const log_capture&) = delete;

  std::vector<log_record> records() const;
  std::vector<std::string> texts(wxLogLevel level) const;
  bool contains(const std::string& fragment) const;
  void clear();

 protected:
  void DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo& info) override;

 private:
  mutable std::mutex mutex_;
  std::vector<log_record> records_;
  wxLog* previous_;
};

}  // namespace zvr_test
