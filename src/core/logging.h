#pragma once
#include <string>
#include <vector>
#include <wx/string.h>

class wxWindow;

// Information at status level (tag "ZVR_INFO"), printf-style byte format.
void log_info(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;
// Information already formatted; never read as a format.
void log_info_text(const wxString& text);
// Information with a wide format.
void log_info_wide(const wchar_t* format, ...);
// An error report (tag "ZVR_ERROR"); the message is taken literally. Of a
// remote action (core/action_origin.h) it is logged as information: no box.
void log_error(const std::string& message);
inline void log_error(const wxString& message) { log_error(std::string(message.utf8_str())); }
inline void log_error(const char* message) { log_error(std::string(message ? message : "")); }

// Main thread: inside, error reports answer what the operator at the screen
// asked for (a save): neither the splash nor a run of the same message
// keeps them from the operator, and a splash still up closes so the box is
// not hidden under it. A remote action's reports still go to the log only.
class zvr_operator_request_scope {
 public:
  zvr_operator_request_scope();
  ~zvr_operator_request_scope();
  zvr_operator_request_scope(const zvr_operator_request_scope&) = delete;
  zvr_operator_request_scope& operator=(const zvr_operator_request_scope&) = delete;
};

// Main thread: inside, error reports are records in the log window, never a
// box: a batch of work (the effects scan) tells its failures together when
// it is done, as a count on the status line, instead of one box each while
// it runs. Nests.
class zvr_batch_report_scope {
 public:
  zvr_batch_report_scope();
  ~zvr_batch_report_scope();
  zvr_batch_report_scope(const zvr_batch_report_scope&) = delete;
  zvr_batch_report_scope& operator=(const zvr_batch_report_scope&) = delete;
};

// Main thread, around the start-up: while it lives, error reports of every
// thread are records in the log window, never a box (an unattended restart
// must not wait for a click), and are kept for the start-up to tell on the
// status line once its windows are there. One at a time.
class zvr_startup_report_scope {
 public:
  zvr_startup_report_scope();
  ~zvr_startup_report_scope();
  zvr_startup_report_scope(const zvr_startup_report_scope&) = delete;
  zvr_startup_report_scope& operator=(const zvr_startup_report_scope&) = delete;
  // The reports made so far, oldest first.
  std::vector<wxString> reports() const;
};

// Inside, the reports of the thread that made it (errors and information)
// name `shown` where their text names `path`: the private copies a show's
// members load from are told as the show they came from. Nests.
class zvr_log_path_scope {
 public:
  zvr_log_path_scope(const wxString& path, const wxString& shown);
  ~zvr_log_path_scope();
  zvr_log_path_scope(const zvr_log_path_scope&) = delete;
  zvr_log_path_scope& operator=(const zvr_log_path_scope&) = delete;
};

// Main thread: while this window lives (the splash), error reports of every
// thread are demoted to information. The main thread finds the splash by its
// window identifier anyway; other threads may not walk the window list and
// rely on this.
void log_watch_splash(wxWindow* splash);
