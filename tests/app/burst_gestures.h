#pragma once
// A gesture of the real pointer at two paces: at human speed (three frames
// between its steps) and in one xdotool burst (press, moves 12 ms apart and
// release in one command, no frame between them).
#include <chrono>
#include <future>
#include <string>
#include <vector>

#include <wx/gdicmn.h>

#include "real_main_window.h"
#include "test_environment.h"
#include "widgets/widget_registry.h"

namespace zvr_test {

enum class pace { human, burst };

inline const char* name_of(pace p) { return p == pace::human ? "at human speed" : "in a burst"; }

template <class Fixture>
class with_gestures : public Fixture {
 protected:
  // A press at `from`, `steps` moves on the straight way to `to`, the
  // release, then two frames; `keys` are held down around it. The pointer
  // comes from aside unless it `rests` at `from` already. True once the
  // release has let the pressed widget go.
  bool gesture(pace p, const wxPoint& from, const wxPoint& to, int steps, const std::vector<std::string>& keys = {},
               bool rests = false) {
    if (!rests && (!this->move_to(from + wxPoint(-30, 20)) || !this->frame())) return false;
    const auto step_point = [&](int i) {
      return wxPoint(from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps);
    };
    const auto released = [] { return g_widgetregistry->active_widget.get() == nullptr; };
    if (p == pace::burst) {
      // The moves 12 ms apart, handled as they come while no frame is drawn
      // (the clock stands): the toolkit gets each one, as from a fast hand.
      std::vector<std::string> args;
      for (const std::string& k : keys) args.insert(args.end(), {"keydown", k});
      args.insert(args.end(), {"mousemove", std::to_string(from.x), std::to_string(from.y), "mousedown", "1"});
      for (int i = 1; i <= steps; ++i) {
        const wxPoint at = step_point(i);
        args.insert(args.end(), {"sleep", "0.012", "mousemove", std::to_string(at.x), std::to_string(at.y)});
      }
      args.insert(args.end(), {"sleep", "0.012", "mouseup", "1"});
      for (const std::string& k : keys) args.insert(args.end(), {"keyup", k});
      std::future<bool> sent = std::async(std::launch::async, [args] { return xdotool(args); });
      const bool ended = zvr_test::pump_until(
          [&] { return sent.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 10000);
      if (!ended || !sent.get()) return false;
      const bool ok = zvr_test::pump_until(released, 3000);
      zvr_test::pump_events(30);
      return ok && this->frame() && this->frame();
    }
    for (const std::string& k : keys)
      if (!xdotool({"keydown", k})) return false;
    bool ok = this->move_to(from) && this->frame() && this->real({"mousedown", "1"}, [] { return true; }) &&
              this->frame();
    // 120 ms a step: what a frame drew under the pointer is on the canvas for the next event.
    for (int i = 1; ok && i <= steps; ++i)
      ok = this->move_to(step_point(i)) && this->frame() && this->frame() && this->frame();
    ok = ok && this->real({"mouseup", "1"}, released);
    for (const std::string& k : keys) ok = xdotool({"keyup", k}) && ok;
    return ok && this->frame() && this->frame();
  }
};

}  // namespace zvr_test
