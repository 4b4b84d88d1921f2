#pragma once
#include <cstdint>

class wxKeyEvent;

// What the main canvas's key handlers call. Main thread.

// Key down and up: a letter code 'A' ... 'Z' becomes 'a' ... 'z' in the
// toolkit event itself, so the receivers (and the toolkit, when the event is
// skipped) see lower-case letters. Character events are left as they are.
void zvr_lower_letter_key_code(wxKeyEvent& event);

// Hands a zvr_wxkeyevent copy with `kind` (0 key down, 1 key up, 2 character)
// to the key receivers.
void zvr_dispatch_key_event(const wxKeyEvent& event, int32_t kind);
