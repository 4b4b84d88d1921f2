/*
 * Passes canvas key events to the receiver queue and folds letter codes.
 */
#include "widgets/key_dispatch.h"

#include "widgets/key_event.h"
#include "widgets/mutual_exclusive_eventreceiver.h"

void zvr_lower_letter_key_code(wxKeyEvent& event) {
  // 'A' is 65 and becomes 97, 'a'; digits are untouched.
  if (event.m_keyCode >= 'A' && event.m_keyCode <= 'Z') event.m_keyCode += 32;
}

void zvr_dispatch_key_event(const wxKeyEvent& event, int32_t kind) {
  const zvr_wxkeyevent copy(event, kind);
  zvr_mutual_exclusive_eventreceiver<zvr_wxkeyevent>::dispatch(copy);
}
