#include "core/logging.h"

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cwchar>
#include <mutex>
#include <utility>
#include <vector>
#include <wx/log.h>
#include <wx/time.h>
#include <wx/thread.h>
#include <wx/window.h>

#include "core/action_origin.h"
#include "core/config.h"
#include "core/singleton.h"
#include "core/text_codec.h"

namespace {

constexpr int k_splash_window_id = 6012;

void emit(wxLogLevel level, const wxString& text, const char* tag) {
  if (!wxLog::IsLevelEnabled(level, wxASCII_STR(wxLOG_COMPONENT))) return;
  wxLogRecordInfo info("zvr_utils", 0, tag, wxLOG_COMPONENT);
  info.timestampMS = wxGetUTCTimeMillis().GetValue();
  if (level == wxLOG_Status) info.StoreValue("wx.frame", wxUIntPtr(0));
  wxLog::OnLog(level, text, info);
}

// The renames of this thread's zvr_log_path_scope, innermost last.
thread_local std::vector<std::pair<wxString, wxString>> t_path_names;

wxString with_shown_paths(wxString text) {
  for (auto it = t_path_names.rbegin(); it != t_path_names.rend(); ++it)
    if (!it->first.empty()) text.Replace(it->first, it->second);
  return text;
}

void emit_info(const wxString& text) { emit(wxLOG_Status, with_shown_paths(text), "ZVR_INFO"); }

// Whether a start-up report scope is open, and what it kept. Opened and
// closed by the main thread, read and added to by error reports of any thread.
std::atomic<bool> g_starting{false};
std::mutex& startup_reports_mutex() {
  static std::mutex m;
  return m;
}
std::vector<wxString>& startup_reports() {  // under startup_reports_mutex
  static std::vector<wxString> reports;
  return reports;
}

// Watched splash windows still alive. Written on the main thread (watching,
// and the windows' destruction), read by error reports of any thread.
std::atomic<int> g_live_splashes{0};

// The watched windows themselves; main thread only.
std::vector<wxWindow*>& watched_splashes() {
  static std::vector<wxWindow*> windows;
  return windows;
}

// Depth of zvr_operator_request_scope on this thread; only its own scopes touch it.
thread_local int t_operator_requests = 0;

// Depth of zvr_batch_report_scope on this thread; only its own scopes touch it.
thread_local int t_batch_reports = 0;

bool operator_request() { return t_operator_requests > 0 && wxThread::IsMain() && !action_is_remote(); }

bool splash_on_screen() {
  // The window list belongs to the main thread; other threads go by the
  // windows the main thread watches.
  if (!wxThread::IsMain()) return g_live_splashes.load() > 0;
  wxWindow* splash = wxWindow::FindWindowById(k_splash_window_id);
  if (!splash) return false;
  log_watch_splash(splash);  // one put up without a watch: the others follow from now on
  return true;
}

}  // namespace

void log_info(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list copy;
  va_copy(copy, args);
  const int n = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::string text;
  if (n > 0) {
    std::vector<char> buf(static_cast<size_t>(n) + 1);
    std::vsnprintf(buf.data(), buf.size(), format, args);
    text.assign(buf.data(), static_cast<size_t>(n));
  }
  va_end(args);
  emit_info(from_bytes(text));
}

void log_info_text(const wxString& text) { emit_info(text); }

void log_info_wide(const wchar_t* format, ...) {
  std::vector<wchar_t> buf(1024);
  while (true) {
    va_list args;
    va_start(args, format);
    const int n = std::vswprintf(buf.data(), buf.size(), format, args);
    va_end(args);
    if (n >= 0) {
      emit_info(wxString(buf.data(), static_cast<size_t>(n)));
      return;
    }
    if (buf.size() >= (1u << 20)) return;  // not a size problem: a bad format
    buf.resize(buf.size() * 4);
  }
}

zvr_operator_request_scope::zvr_operator_request_scope() { ++t_operator_requests; }
zvr_operator_request_scope::~zvr_operator_request_scope() { --t_operator_requests; }

zvr_batch_report_scope::zvr_batch_report_scope() { ++t_batch_reports; }
zvr_batch_report_scope::~zvr_batch_report_scope() { --t_batch_reports; }

zvr_startup_report_scope::zvr_startup_report_scope() {
  {
    std::lock_guard<std::mutex> lock(startup_reports_mutex());
    startup_reports().clear();
  }
  g_starting = true;
}
zvr_startup_report_scope::~zvr_startup_report_scope() {
  g_starting = false;
  std::lock_guard<std::mutex> lock(startup_reports_mutex());
  startup_reports().clear();
}
std::vector<wxString> zvr_startup_report_scope::reports() const {
  std::lock_guard<std::mutex> lock(startup_reports_mutex());
  return startup_reports();
}
zvr_log_path_scope::zvr_log_path_scope(const wxString& path, const wxString& shown) {
  t_path_names.emplace_back(path, shown);
}
zvr_log_path_scope::~zvr_log_path_scope() { t_path_names.pop_back(); }

void log_error(const std::string& message) {
  const wxString text = with_shown_paths(from_bytes(message));
  if (t_batch_reports > 0) {
    emit_info(text);
    return;
  }
  if (g_starting.load() && !operator_request()) {
    {
      std::lock_guard<std::mutex> lock(startup_reports_mutex());
      startup_reports().push_back(text);
    }
    emit_info(text);
    return;
  }
  const bool asked = operator_request();
  if (splash_on_screen()) {
    if (!asked) {
      emit_info(text);
      return;
    }
    if (wxWindow* splash = wxWindow::FindWindowById(k_splash_window_id)) {
      splash->Hide();
      splash->Destroy();
    }
  }
  SingletonAccessor<zvr_config> cfg;
  int count = 0;
  int session_max = 0;
  bool demoted = false;
  {
    // Reading, raising and storing the repetition count is one step, so
    // errors raised by several threads at once are all counted. Nothing is
    // shown under the lock: the error dialog below may stay up for long.
    static std::mutex count_mutex;
    const std::lock_guard<std::mutex> lock(count_mutex);
    if (cfg->get_int("/stability/", "loglevel", 1) == 0) return;
    // What a peer, a device, a script or a cue caused goes to the log only:
    // the error box would stop the show until someone at the screen clicks.
    demoted = action_is_remote() || cfg->get_bool("/windows/misc/", "kiosk_mode", false) ||
              cfg->get_bool("/io/", "translate_active_to_fixture_mode", false);
    if (!demoted) {
      session_max = cfg->get_int("/stability/", "session_error_count_max", 100);
      const wxString last = cfg->get_string("/stability/", "lasterror", "noerror");
      const int last_count = cfg->get_int("/stability/", "lasterrcount", 0);
      count = (last == text) ? last_count + 1 : 0;
      cfg->set_string("/stability/", "lasterror", text);
      cfg->set_int("/stability/", "lasterrcount", count);
    }
  }
  if (demoted) {
    emit_info(text);
    return;
  }
  if (count >= 5 && !asked) return;

  wxString shown = text;
  if (count == 4 && !asked) shown += " (last message repeated more than 4 times)";
  if (session_max > 0) {
    emit(wxLOG_Error, shown, "ZVR_ERROR");
  } else if (session_max == 0) {
    emit(wxLOG_Error,
         wxString::Format("%s %s %i %s", shown, " / reported max. session errors (", 0,
                          ") errors, stop reporting in this session"),
         "ZVR_ERROR");
  }
  if (wxThread::IsMain()) wxLog::FlushActive();
}

void log_watch_splash(wxWindow* splash) {
  if (!splash || !wxThread::IsMain()) return;
  auto& windows = watched_splashes();
  if (std::find(windows.begin(), windows.end(), splash) != windows.end()) return;
  windows.push_back(splash);
  ++g_live_splashes;
  splash->Bind(wxEVT_DESTROY, [splash](wxWindowDestroyEvent& event) {
    event.Skip();
    if (event.GetEventObject() != splash) return;  // one of its children
    auto& live = watched_splashes();
    const auto it = std::find(live.begin(), live.end(), splash);
    if (it == live.end()) return;
    live.erase(it);
    --g_live_splashes;
  });
}
