#pragma once
#include <cstddef>
#include <ctime>
#include <deque>
#include <list>
#include <map>
#include <mutex>
#include <wx/log.h>
#include <wx/string.h>

class wxTextCtrl;
class wxWindow;

// The program's log target: a hidden log window that shows every record and
// passes it on to the previous target (status bar, error dialog). Records
// made on other threads are queued and shown on the main thread, a bounded
// number per frame, by replay_queue.
//
// The window keeps at most its bound of records, the oldest going first, so
// a flood of distinct records (a peer sending unknown addresses) costs a
// fixed amount of memory. A text it already shows is not stored again: its
// line moves to the end and counts the repeats ("(repeated 3 times)").
class zvr_logwindow : public wxLogWindow {
 public:
  struct log_entry {
    wxLogLevel level;
    wxString text;  // already formatted
    time_t time;    // seconds since the epoch
  };

  // Records shown per replay_queue call; the rest wait for later calls.
  static constexpr size_t max_replay_per_call = 1000;
  // Beyond this many waiting records the oldest are dropped (and counted),
  // so a thread that floods the log cannot exhaust memory.
  static constexpr size_t default_queue_limit = 100000;
  // Records the window shows at most.
  static constexpr size_t default_record_limit = 2000;

  // Becomes the active log target; hidden, at (50, 50), 600 x 400.
  explicit zvr_logwindow(wxWindow* parent, size_t queue_limit = default_queue_limit,
                         size_t record_limit = default_record_limit);
  ~zvr_logwindow() override;

  // Main thread, once per frame: shows up to max_replay_per_call queued
  // records, oldest first, preceded by a note when records were dropped.
  void replay_queue();

  size_t queued_count() const;
  // Records the window shows (main thread).
  size_t shown_count() const { return shown_.size(); }

 protected:
  void DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo& info) override;
  // Per-record hook: a record made on the main thread is shown at once; one
  // made on any other thread is queued. The toolkit hands records of other
  // threads to the main thread itself, so the record's own thread decides.
  virtual void log_threadsafe(wxLogLevel level, const wxString& text, const wxLogRecordInfo& info);
  // The formatted line of a record: passed on, then kept in the window.
  void DoLogTextAtLevel(wxLogLevel level, const wxString& msg) override;

 private:
  struct shown_record {
    wxString key;   // level and text as logged, without the time
    wxString line;  // the line as the window shows it, without the newline
    size_t count = 1;
  };
  wxTextCtrl* text_control();
  // Characters in front of the record's line in the text control.
  size_t position_of(std::list<shown_record>::const_iterator record) const;

  const size_t queue_limit_;
  const size_t record_limit_;

  // Main thread only: what the text control shows, oldest first, and the
  // level and text of the record being shown.
  std::list<shown_record> shown_;
  std::map<wxString, std::list<shown_record>::iterator> shown_by_key_;
  size_t shown_length_ = 0;  // characters of all lines with their newlines
  wxString current_key_;
  wxTextCtrl* text_ = nullptr;

  // Guarded by mutex_ (any thread queues, the main thread replays).
  mutable std::mutex mutex_;
  std::deque<log_entry> queue_;  // newest at the front, oldest at the back
  size_t dropped_ = 0;           // oldest records dropped since the last replay
};
