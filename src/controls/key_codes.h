#pragma once

class zvr_wxkeyevent;

// The key a control acts on for one key event, or 0 when the event is not
// for it. Controls act on character events. Under GTK every key arrives as a
// key-down followed by a character event, but some keys (keypad digits,
// point and Enter, the keypad arrows) carry their own codes only in the
// key-down, and a key-down can come without a character event. So editing
// and arrow keys act on their key-down and the character event that follows
// it is dropped; every other character event acts as it comes. Keypad keys
// are mapped to their main-keyboard codes.
int control_key_code(const zvr_wxkeyevent& event);
