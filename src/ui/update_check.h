#pragma once
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include <wx/string.h>

#include "ui/http_get.h"

class wxWindow;

// The version text's comparison: -1 when the web version is higher, 1 when
// the own one is, 0 when they are equal. Each text must be three dot-separated
// decimal numbers (trailing white space removed first); false otherwise.
bool compare_versions(const wxString& web, const wxString& own, int& result);

// The operator's message for an answer of the update server: the latest,
// a newer or an older version, "Error: Unable to connect!" without a
// connection, and S070 ("could not check") for anything else.
wxString update_check_message(const t_http_answer& answer, const wxString& own_version,
                              const wxString& website);

// The update settings, all under "/update/": "host" (the update server; an
// address or a host name, https unless it is this machine), "website" (where
// new versions are published), "connect_attempts" (5) with a 5 s pause after
// each failed one.
struct t_update_settings {
  wxString host;
  wxString website;
  int connect_attempts = 5;
  int pause_ms = 5000;
  static t_update_settings from_config();
};

// "Check for update": the request runs on a thread of its own so that the
// output never waits for the network; the message is shown on the main
// thread when the answer is in. One check at a time. Held by a shared_ptr
// (the answer reaches the main thread through a weak one). The destructor stops
// a running check and joins its thread.
class zvr_update_check : public std::enable_shared_from_this<zvr_update_check> {
 public:
  // show: shows the message on the main thread (the message box by default).
  explicit zvr_update_check(std::function<void(const wxString&)> show = {});
  ~zvr_update_check();
  zvr_update_check(const zvr_update_check&) = delete;
  zvr_update_check& operator=(const zvr_update_check&) = delete;

  // Main thread. False while a check runs (nothing is started).
  bool start(const t_update_settings& settings);
  bool running() const { return running_.load(); }

 private:
  void run(const std::string& host, int attempts, int pause_ms);
  // Main thread, after the worker has ended.
  void finish(const wxString& message);

  std::function<void(const wxString&)> show_;
  wxString website_;  // main thread: set by start, read by finish
  // Written by the main thread (start, destructor), read by the worker.
  std::atomic<bool> abort_{false};
  // Set by start, cleared by finish (main thread); read anywhere.
  std::atomic<bool> running_{false};
  // Main thread only: started by start, joined by the next start or the destructor.
  std::thread worker_;
};
