#pragma once
// The receiver base together with the key event type its key instance takes.
#include "widgets/key_event.h"
#include "widgets/mutual_exclusive_eventreceiver.h"
