/*
 * Advances a test's steps from a timer, which also fires in the event loop of a modal dialog while
 * the test itself is blocked there. Once a step has failed no more steps run, and ticks only close
 * dialogs. The free functions click, spell out keys and look up windows.
 */
#include "modal_steps.h"

#include <wx/dialog.h>

#include "real_main_window.h"
#include "x11_windows.h"

namespace zvr_test {

operator_steps::operator_steps(std::vector<std::function<bool()>> steps) : steps_(std::move(steps)) {
  timer_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
    if (failed_at_ >= 0) {
      for (wxWindowList::compatibility_iterator n = wxTopLevelWindows.GetLast(); n; n = n->GetPrevious())
        if (auto* d = dynamic_cast<wxDialog*>(n->GetData()); d && d->IsModal()) {
          d->EndModal(wxID_CANCEL);
          return;
        }
      return;
    }
    // A step that runs an event loop lets the timer fire again; busy_ keeps that tick from
    // starting the step twice.
    if (busy_ || next_ >= steps_.size()) return;
    busy_ = true;
    // Tick 101 on one step gives up without running it, about four seconds at 40 ms each.
    if (++tries_ > 100) {
      failed_at_ = static_cast<int>(next_);
      next_ = steps_.size();
    } else if (steps_[next_]()) {
      ++next_;
      tries_ = 0;
    }
    busy_ = false;
  });
  timer_.Start(40);
}

bool click_at(const wxPoint& p) {
  return xdotool({"mousemove", "--sync", std::to_string(p.x), std::to_string(p.y), "click", "1"});
}
bool click_on(const wxWindow& w) { return click_at(w.GetScreenRect().GetPosition() + w.GetSize() / 2); }

std::vector<std::pair<std::string, bool>> typing(const std::string& text) {
  // true is key down, false key up: "/" becomes slash down, slash up.
  std::vector<std::pair<std::string, bool>> steps = {
      {"Control_L", true}, {"a", true}, {"a", false}, {"Control_L", false}};
  for (const char c : text) {
    const std::string key = c == '/' ? "slash" : c == '.' ? "period" : c == '-' ? "minus" : std::string(1, c);
    steps.push_back({key, true});
    steps.push_back({key, false});
  }
  return steps;
}

unsigned long x_window_titled(const std::string& title) {
  for (const x_window& w : top_level_windows())
    if (w.title == title && w.viewable) return w.id;
  return 0;
}

}  // namespace zvr_test
