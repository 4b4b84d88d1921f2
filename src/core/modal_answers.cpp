#include "core/modal_answers.h"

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

bool take_result(int& modal_result) {
  std::lock_guard<std::mutex> lock(q().mutex);
  if (q().results.empty()) return false;
  modal_result = q().results.front();
  q().results.pop_front();
  return true;
}

bool take_file(wxString& path) {
  std::lock_guard<std::mutex> lock(q().mutex);
  if (q().files.empty()) return false;
  path = q().files.front();
  q().files.pop_front();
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
