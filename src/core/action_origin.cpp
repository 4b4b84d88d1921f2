#include "core/action_origin.h"

#include "core/logging.h"

namespace {

// Per thread, so no lock: written by the scopes of this thread alone, read by
// the error reports and dialog helpers on the same thread.
thread_local zvr_action_origin t_origin = zvr_action_origin::operator_input;
// Frame scopes open on this thread (they nest when a frame's work runs a frame).
thread_local int t_frame_depth = 0;

}  // namespace

zvr_action_origin_scope::zvr_action_origin_scope(zvr_action_origin origin)
    : outer_(t_origin), frame_(origin == zvr_action_origin::frame) {
  if (frame_) ++t_frame_depth;
  if (outer_ == zvr_action_origin::operator_input ||
      (outer_ == zvr_action_origin::frame && origin != zvr_action_origin::operator_input))
    t_origin = origin;
}

zvr_action_origin_scope::~zvr_action_origin_scope() {
  t_origin = outer_;
  if (frame_) --t_frame_depth;
}

zvr_action_origin current_action_origin() { return t_origin; }

bool action_is_remote() { return t_origin != zvr_action_origin::operator_input; }

bool frame_work_running() { return t_frame_depth > 0; }

wxString action_origin_name(zvr_action_origin origin) {
  switch (origin) {
    case zvr_action_origin::network:
      return "OSC";
    case zvr_action_origin::device:
      return "IO device";
    case zvr_action_origin::script:
      return "script";
    case zvr_action_origin::cue:
      return "cue";
    case zvr_action_origin::frame:
      return "frame";
    case zvr_action_origin::operator_input:
      break;
  }
  return "operator";
}

void log_remote_answer(const wxString& question, const wxString& answer) {
  wxString shown = question;
  shown.Replace("\n", " ");
  const zvr_action_origin who = (current_action_origin() == zvr_action_origin::operator_input && frame_work_running())
                                    ? zvr_action_origin::frame
                                    : current_action_origin();
  log_info_text("S019: " + action_origin_name(who) + " asked \"" + shown +
                "\" with nobody to answer: answered " + answer);
}
