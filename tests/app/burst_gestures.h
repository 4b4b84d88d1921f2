#pragma once
// A gesture of the real pointer at two paces: at human speed (three frames
// between its steps) and in one xdotool burst (press, moves and release in
// one command, no pause and no frame between them).
#include <string>
#include <vector>

#include <wx/gdicmn.h>

#include "real_main_window.h"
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
      std::vector<std::string> args;
      for (const std::string& k : keys) args.insert(args.end(), {"keydown", k});
      args.insert(args.end(), {"mousemove", std::to_string(from.x), std::to_string(from.y), "mousedown", "1"});
      for (int i = 1; i <= steps; ++i) {
        const wxPoint at = step_point(i);
        args.insert(args.end(), {"mousemove", std::to_string(at.x), std::to_string(at.y)});
      }
      args.insert(args.end(), {"mouseup", "1"});
      for (const std::string& k : keys) args.insert(args.end(), {"keyup", k});
      return this->at_once(args, released) && this->frame() && this->frame();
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
