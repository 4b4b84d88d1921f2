#pragma once
// The receiver base together with the key event type its key instance takes.
#include "widgets/key_event.h"
#include "widgets/mutual_exclusive_eventreceiver.h"

class wxMouseEvent;

// A control that receives both the mouse and keys becomes the front receiver
// of both, or lets go of both, in one step.
template <class T>
void take_mouse_and_key_focus(T& receiver) {
  receiver.zvr_mutual_exclusive_eventreceiver<wxMouseEvent>::mutual_receiver_register_for_receiving();
  receiver.zvr_mutual_exclusive_eventreceiver<zvr_wxkeyevent>::mutual_receiver_register_for_receiving();
}

template <class T>
void give_up_mouse_and_key_focus(T& receiver) {
  receiver.zvr_mutual_exclusive_eventreceiver<wxMouseEvent>::mutual_receiver_unregister();
  receiver.zvr_mutual_exclusive_eventreceiver<zvr_wxkeyevent>::mutual_receiver_unregister();
}
