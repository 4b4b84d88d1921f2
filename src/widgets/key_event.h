#pragma once
#include <cstdint>

#include <wx/event.h>

// A copy of a key event of the main canvas as the key receivers get it, with
// the kind of the event it came from.
class zvr_wxkeyevent : public wxKeyEvent {
 public:
  zvr_wxkeyevent(const wxKeyEvent& event, int32_t event_kind) : wxKeyEvent(event), kind(event_kind) {}
  zvr_wxkeyevent(const zvr_wxkeyevent& other) = default;
  zvr_wxkeyevent& operator=(const zvr_wxkeyevent& other) = default;

  int32_t kind = 0;  // 0 key down, 1 key up, 2 character
};
