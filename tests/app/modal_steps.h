#pragma once
// An operator's hand inside modal dialogs: steps run one per timer tick of
// the dialogs' modal loops, with the real pointer and keys.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <wx/gdicmn.h>
#include <wx/timer.h>
#include <wx/toplevel.h>
#include <wx/window.h>

namespace zvr_test {

template <class T>
T* shown_top_level() {
  for (wxWindow* w : wxTopLevelWindows)
    if (auto* t = dynamic_cast<T*>(w); t && t->IsShownOnScreen()) return t;
  return nullptr;
}

// A step returns true when done, false to be tried again at the next tick.
// Stuck for 100 ticks: every open dialog is cancelled, innermost first, so
// the test fails instead of waiting for a hand that never comes.
class operator_steps {
 public:
  explicit operator_steps(std::vector<std::function<bool()>> steps);
  bool all_done() const { return next_ >= steps_.size() && failed_at_ < 0; }
  int failed_at() const { return failed_at_; }

 private:
  std::vector<std::function<bool()>> steps_;
  std::size_t next_ = 0;
  int tries_ = 0;
  int failed_at_ = -1;
  bool busy_ = false;
  wxTimer timer_;
};

bool click_at(const wxPoint& p);
bool click_on(const wxWindow& w);
// Ctrl+A, then key symbol names for a text of lower-case letters, digits, '/' and '.'.
std::vector<std::pair<std::string, bool>> typing(const std::string& text);
// The viewable X window of that title; 0 when none.
unsigned long x_window_titled(const std::string& title);

// The shown dialog of type T once the X server shows its window; else null.
template <class T>
T* mapped_top_level() {
  T* t = shown_top_level<T>();
  return t && x_window_titled(t->GetTitle().utf8_string()) != 0 ? t : nullptr;
}

}  // namespace zvr_test
