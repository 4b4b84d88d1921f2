// The MIDI time code chase of the playlist: cues whose row comment holds a
// time code are made current, and played, when the incoming time reaches them.
#include <map>
#include <mutex>

#include <wx/regex.h>

#include "controls/text_buttons.h"
#include "playlist/playlist.h"

namespace {
const wxString no_timecode = "XX:XX:XX:XX";
}

void zvr_playlist::reset_timecode_display() {
  std::lock_guard<std::recursive_mutex> lock(timecode_mutex);
  start_timecode = no_timecode;
  processed_timecode = start_timecode;
  incoming_timecode = start_timecode;
}

bool zvr_playlist::is_timecode(const wxString& text) {
  // Compiled once and kept; only the main thread matches (wxRegEx keeps its
  // match state in the object).
  static const wxRegEx pattern("[0-9][0-9]:[0-5][0-9]:[0-5][0-9]:[0-3][0-9]", wxRE_EXTENDED);
  return pattern.IsValid() && pattern.Matches(text);
}

int32_t zvr_playlist::compare_timecodes(const wxString& a, const wxString& b) {
  if (!is_timecode(a)) return -1;
  if (!is_timecode(b)) return 1;
  return a.compare(b);
}

void zvr_playlist::set_incoming_timecode(const wxString& text) {
  std::lock_guard<std::recursive_mutex> lock(timecode_mutex);
  incoming_timecode = text;
}

void zvr_playlist::locate_timecode(const wxString& start) {
  // The request goes with the located texts, under the same lock: a frame
  // sees both or neither, never a rewind with the old times still chasing.
  std::lock_guard<std::recursive_mutex> lock(timecode_mutex);
  reset_timecode_display();
  start_timecode = start;
  rewind_requested = true;
}

void zvr_playlist::chase_timecode() {
  wxString processed, start;
  bool located = false, reached = false;
  {
    std::lock_guard<std::recursive_mutex> lock(timecode_mutex);
    located = rewind_requested.exchange(false);
    if (compare_timecodes(incoming_timecode, processed_timecode) >= 0) {
      processed_timecode = incoming_timecode;
      processed = processed_timecode;
      start = start_timecode;
      reached = true;
    }
  }
  // The rewind of a locate comes before the times read with it are chased,
  // or it would take back the cue they reached and the go would play cue 0.
  if (located) rewind();
  if (!reached) return;
  for (const auto& owned : containers) {
    zvr_playlistcontainer& c = *owned;
    std::map<wxString, int32_t> coded;  // comment text -> row; the later of equal texts wins
    for (std::size_t row = 0; row < c.row_comments.size(); ++row) {
      const zvr_editabletextbutton* comment = c.row_comments[row].get();
      if (comment && is_timecode(comment->text)) coded[comment->text] = static_cast<int32_t>(row);
    }
    for (auto it = coded.rbegin(); it != coded.rend(); ++it) {
      const wxString& time = it->first;
      if (compare_timecodes(start, time) >= 1 || compare_timecodes(processed, time) < 0) continue;
      const std::wstring key = time.ToStdWstring();
      if (c.chased_timecodes.count(key) == 0 && c.current_cue != it->second + 1) {
        c.set_current_cue(it->second, true);
        go_requested = true;
      }
      c.chased_timecodes.insert(key);
      break;
    }
  }
}
