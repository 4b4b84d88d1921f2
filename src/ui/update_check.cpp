/*
 * Fetches a short version text on a worker thread, compares it with the program's own version and
 * shows the outcome on the main thread. start launches the worker, run does the request with its
 * retries and posts the answer through CallAfter, and finish joins the worker, clears running_ and
 * shows the message. abort_ is shared with the request and the pauses, so destruction can cut both
 * short. The posted call holds a weak pointer, which is why the object must be owned by a
 * shared_ptr.
 */
#include "ui/update_check.h"

#include <chrono>
#include <algorithm>

#include <wx/app.h>
#include <wx/intl.h>
#include <wx/tokenzr.h>

#include "core/config.h"
#include "core/logging.h"
#include "core/messagebox.h"
#include "core/process_state.h"
#include "core/singleton.h"
#include "ui/program_version.h"

namespace {

constexpr std::size_t max_version_bytes = 256;

bool version_fields(const wxString& text, long fields[3]) {
  wxString t = text;
  t.Trim(true);
  const wxArrayString parts = wxSplit(t, '.', '\0');
  if (parts.size() != 3) return false;
  for (std::size_t i = 0; i < 3; ++i) {
    const wxString& p = parts[i];
    // At most nine digits: 999999999 still fits a 32-bit long, so ToLong cannot overflow. Signs,
    // blanks and empty fields fail too.
    if (p.empty() || p.size() > 9) return false;
    for (const wxUniChar ch : p)
      if (ch < '0' || ch > '9') return false;
    p.ToLong(&fields[i]);
  }
  return true;
}

}  // namespace

bool compare_versions(const wxString& web, const wxString& own, int& result) {
  long w[3] = {0, 0, 0}, o[3] = {0, 0, 0};
  result = 0;
  if (!version_fields(web, w) || !version_fields(own, o)) return false;
  for (int i = 0; i < 3; ++i) {
    // The first differing field decides, compared as a number: web 5.10.0 against own 5.9.3 is
    // equal at 5, then 10 is above 9, so the result is -1. As text "10" would sort before "9".
    if (w[i] > o[i]) {
      result = -1;
      return true;
    }
    if (w[i] < o[i]) {
      result = 1;
      return true;
    }
  }
  return true;
}

wxString update_check_message(const t_http_answer& answer, const wxString& own_version, const wxString& website) {
  // Category 3 is the same outcome that run retries, so this message means that the last attempt
  // failed that way as well.
  if (answer.category == 3) return "Error: Unable to connect!";
  const wxString could_not = wxGetTranslation("S070: Could not check for an update");
  if (!answer.ok()) return could_not + ": " + wxString::FromUTF8(answer.detail.c_str());
  wxString web = wxString::FromUTF8(answer.body.data(), answer.body.size());
  web.Trim(true);
  int result = 0;
  // An error page or a portal's login page is no answer at all.
  if (!compare_versions(web, own_version, result))
    return could_not + ": " + wxGetTranslation("the server's answer is not a version");
  if (result == 0) return wxGetTranslation("This is the latest version") + " (web:" + web + " this:" + own_version + ")";
  if (result == 1) return wxGetTranslation("This is a newer version") + " (web:" + web + " this:" + own_version + ")";
  return wxGetTranslation("There is a newer version ( ") + web + wxGetTranslation(" ) at ") + website;
}

t_update_settings t_update_settings::from_config() {
  SingletonAccessor<zvr_config> cfg;
  t_update_settings s;
  s.host = cfg->get_string("/update/", "host", "https://updates.zorvander.org");
  s.website = cfg->get_string("/update/", "website", "https://zorvander.org/download");
  // At least one attempt: with 0 or less the loop in run would make no request at all.
  s.connect_attempts = std::max(1, cfg->get_int("/update/", "connect_attempts", 5));
  return s;
}

zvr_update_check::zvr_update_check(std::function<void(const wxString&)> show) : show_(std::move(show)) {
  if (!show_)
    show_ = [](const wxString& message) {
      zvr_messagebox box(zvr_main_window(), message, "", wxOK);
      box.ShowModal();
    };
}

zvr_update_check::~zvr_update_check() {
  // The flag must be raised before the join, or the join would wait through the remaining attempts
  // and pauses.
  abort_ = true;
  if (worker_.joinable()) worker_.join();
}

bool zvr_update_check::start(const t_update_settings& settings) {
  if (running_) return false;
  if (worker_.joinable()) worker_.join();  // the last one has ended: its message is shown
  abort_ = false;
  running_ = true;
  website_ = settings.website;
  // The worker gets bytes and numbers only.
  worker_ = std::thread([this, host = std::string(settings.host.utf8_str()), attempts = settings.connect_attempts,
                         pause = settings.pause_ms] { run(host, attempts, pause); });
  return true;
}

void zvr_update_check::run(const std::string& host, int attempts, int pause_ms) {
  t_http_request request;
  request.url = http_base_address(host) + "/mac50.txt";
  request.max_bytes = max_version_bytes;
  request.timeout_seconds = 10;
  request.abort = &abort_;
  t_http_answer answer;
  // The pause is cut into naps of 50 ms, 5000 ms being 100 of them, so an abort is noticed within
  // about one nap. Any answer other than category 3 ends the attempts, even a failed one.
  for (int attempt = 0; attempt < attempts && !abort_; ++attempt) {
    answer = http_get(request);
    if (answer.category != 3) break;
    // A pause that the shut-down does not wait for.
    for (int waited = 0; waited < pause_ms && !abort_; waited += 50)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  if (abort_) return;
  // The worker holds no reference: a check gone by then shows nothing. The
  // texts are made on the main thread, where the translations live.
  const std::weak_ptr<zvr_update_check> self = weak_from_this();
  if (wxTheApp)
    wxTheApp->CallAfter([self, answer] {
      if (auto check = self.lock()) check->finish(update_check_message(answer, zvr_program::version, check->website_));
    });
}

void zvr_update_check::finish(const wxString& message) {
  // Posting this call was the worker's last act, so the join is short. running_ is cleared before
  // show_ because a message box may stay open for long, and a new check may start meanwhile.
  if (worker_.joinable()) worker_.join();
  running_ = false;
  log_info_text(message);
  show_(message);
}
