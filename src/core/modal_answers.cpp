/*
 * Keeps two independent first-in, first-out queues, one of button results and one of file paths,
 * behind a single mutex. The take functions try their queue first, then ask zvr_modal_dialog_guard
 * whether anybody can answer, and return false when the caller must show its dialog. Queued
 * answers therefore win even for remote actions, and are not logged.
 */
#include "core/modal_answers.h"

#include "core/action_origin.h"
#include "core/modal_dialog_guard.h"

#include <deque>
#include <mutex>

namespace zvr_modal_answers {

namespace {
struct queues {
  std::mutex mutex;
  std::deque<int> results;
  std::deque<wxString> files;
};
queues& q() {
  static queues instance;
  return instance;
}
}  // namespace

void queue_result(int modal_result) {
  std::lock_guard<std::mutex> lock(q().mutex);
  q().results.push_back(modal_result);
}

void queue_file(const wxString& path) {
  std::lock_guard<std::mutex> lock(q().mutex);
  q().files.push_back(path);
}

void clear() {
  std::lock_guard<std::mutex> lock(q().mutex);
  q().results.clear();
  q().files.clear();
}

namespace {

// Used for the log text only; an id outside these four appears as its number.
wxString answer_text(int result) {
  switch (result) {
    case wxID_OK:
      return "OK";
    case wxID_YES:
      return "Yes";
    case wxID_NO:
      return "No";
    case wxID_CANCEL:
      return "Cancel";
    default:
      return wxString::Format("%d", result);
  }
}

}  // namespace

bool take_result(int& modal_result, int remote_default, const wxString& question) {
  return take_result(modal_result, remote_default, question, answer_text(remote_default));
}

bool take_result(int& modal_result, int remote_default, const wxString& question, const wxString& answer_name) {
  {
    // The inner block releases the mutex before the guard is asked and the log written. With Yes
    // and No queued, the first call gives Yes, the second No, and the third goes on to the guard.
    std::lock_guard<std::mutex> lock(q().mutex);
    if (!q().results.empty()) {
      modal_result = q().results.front();
      q().results.pop_front();
      return true;
    }
  }
  // On false modal_result is left untouched, so the caller must not read it as an answer.
  if (!zvr_modal_dialog_guard::nobody_to_ask()) return false;
  modal_result = remote_default;
  log_remote_answer(question.empty() ? wxString("a dialog") : question, answer_name);
  return true;
}

bool take_file(wxString& path, const wxString& question) {
  {
    std::lock_guard<std::mutex> lock(q().mutex);
    if (!q().files.empty()) {
      path = q().files.front();
      q().files.pop_front();
      return true;
    }
  }
  if (!zvr_modal_dialog_guard::nobody_to_ask()) return false;
  // Cleared so that a path the caller had already filled in is not mistaken for a choice.
  path.clear();
  log_remote_answer(question.empty() ? wxString("a file dialog") : question, "Cancel");
  return true;
}

size_t pending_results() {
  std::lock_guard<std::mutex> lock(q().mutex);
  return q().results.size();
}

size_t pending_files() {
  std::lock_guard<std::mutex> lock(q().mutex);
  return q().files.size();
}

}  // namespace zvr_modal_answers
