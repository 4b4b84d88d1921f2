#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zvr_platform {
namespace swf {

// One frame action the player carries out, on the timeline that holds it.
struct action {
  enum class kind : uint8_t { stop, play, go_to, next_frame, previous_frame, set_variable };
  kind what = kind::stop;
  // go_to: a frame index (from 0) or, when `label` is set, a frame label;
  // the timeline stops there unless `then_play`.
  int frame = 0;
  std::string label;  // set_variable: the variable's path
  bool then_play = false;
  std::string value;  // set_variable: the value as text
};

// Actions of one DoAction body, and whether it held others the player does not carry out.
struct action_list {
  std::vector<action> actions;
  bool skipped_some = false;
};

// Actions one DoAction may give; the rest is not read.
constexpr std::size_t max_actions = 256;

// Reads ActionStop, ActionPlay, ActionNextFrame, ActionPrevFrame,
// ActionGotoFrame, ActionGotoLabel, and ActionGotoFrame2 and ActionSetVariable
// on pushed constants (with ActionPush and ActionConstantPool). A record cut
// short ends the list.
action_list parse_actions(const uint8_t* body, std::size_t size);

}  // namespace swf
}  // namespace zvr_platform
