#pragma once
#include <chrono>
#include <cstddef>
#include <ctime>
#include <deque>
#include <list>
#include <map>
#include <mutex>
#include <vector>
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
// Records reach the text control at most every flush_period (replay_queue
// writes what changed since): a flood of thousands a second costs the
// frame a few writes a second, not one a record.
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
  // The text control is written at most this often by replay_queue.
  static constexpr std::chrono::milliseconds flush_period{250};

  // Becomes the active log target; hidden, at (50, 50), 600 x 400.
  explicit zvr_logwindow(wxWindow* parent, size_t queue_limit = default_queue_limit,
                         size_t record_limit = default_record_limit);
  ~zvr_logwindow() override;

  // Main thread, once per frame: shows up to max_replay_per_call queued
  // records, oldest first, preceded by a note when records were dropped;
  // then writes the text control if the last write is flush_period ago.
  void replay_queue();
  // Main thread: writes what changed to the text control now.
  void flush_shown();
  // Shows the window with every record so far.
  void Show(bool show = true);

  size_t queued_count() const;
  // Records the window shows (main thread).
  size_t shown_count() const { return shown_.size(); }
  // Times the text control has been written (main thread).
  size_t control_writes() const { return control_writes_; }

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
    wxString text;  // the latest record's formatted text, without the count
    size_t count = 1;
    // The line as the window shows it, without the newline.
    wxString line() const;
  };
  wxTextCtrl* text_control();

  const size_t queue_limit_;
  const size_t record_limit_;

  // Main thread only: the records shown, oldest first, and the level and
  // text of the record being shown.
  std::list<shown_record> shown_;
  std::map<wxString, std::list<shown_record>::iterator> shown_by_key_;
  wxString current_key_;
  wxTextCtrl* text_ = nullptr;
  // Main thread only: the lines the text control holds, as last written,
  // their characters with newlines, and whether shown_ has changed since.
  std::vector<wxString> written_;
  size_t written_length_ = 0;
  bool changed_ = false;
  std::chrono::steady_clock::time_point last_flush_{};
  size_t control_writes_ = 0;

  // Guarded by mutex_ (any thread queues, the main thread replays).
  mutable std::mutex mutex_;
  std::deque<log_entry> queue_;  // newest at the front, oldest at the back
  size_t dropped_ = 0;           // oldest records dropped since the last replay
};
