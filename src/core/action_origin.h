#pragma once
#include <wx/string.h>

// What caused the action running now on this thread. The operator's own
// keyboard and mouse may be asked and shown a box; anything else (a network
// message, a device event, a script, a cue) runs while a show may be on and
// nobody at the screen: its errors go to the log and its questions take
// their default answer. The frame's own work (drawing, its dispatch, media
// callbacks) waits on nobody either: a box there would stop the show, and the
// frames the box's event loop runs would re-enter what opened it.
enum class zvr_action_origin { operator_input, network, device, script, cue, frame };

// Marks what runs on this thread inside the scope as caused by `origin`.
// The first remote origin of a chain stays: a cue run by an OSC message is
// still the network's doing. The frame is the one exception: what its
// dispatch runs takes the origin of its message, device, script or cue.
// Nests; restores the outer origin at its end.
class zvr_action_origin_scope {
 public:
  explicit zvr_action_origin_scope(zvr_action_origin origin);
  ~zvr_action_origin_scope();
  zvr_action_origin_scope(const zvr_action_origin_scope&) = delete;
  zvr_action_origin_scope& operator=(const zvr_action_origin_scope&) = delete;

 private:
  zvr_action_origin outer_;
  bool frame_ = false;  // a frame's scope: counted by frame_work_running
};

// The origin of what this thread runs now; operator_input outside every scope.
zvr_action_origin current_action_origin();
// Not the operator at the keyboard or mouse: no modal window may open.
bool action_is_remote();
// Inside a frame's scope on this thread, whatever origin the work in it
// carries (a queued request may bring the operator's own).
bool frame_work_running();
// "OSC", "IO device", "script", "cue", "frame"; "operator" for the operator's own input.
wxString action_origin_name(zvr_action_origin origin);

// A question that was not shown because its action is remote, in the log
// with the answer taken (ZVR_INFO): "S019: <origin> asked "<question>" with
// nobody to answer: answered <answer>". The origin is "frame" for the
// operator's own request run by a frame.
void log_remote_answer(const wxString& question, const wxString& answer);
