#pragma once
#include <cstdint>
#include <wx/string.h>

// Times as the number controls, the playlist, cue timers and the timers show
// and accept them. Functions that need the show's frame rate read "framerate"
// under "/performance/" (default 25) on every call.

// Notation 0: plain milliseconds; 1: units ("1h 2m 3s 4ms"); 2: timecode
// hours:minutes:seconds:frames. Any other notation gives an empty text.
wxString format_time(int milliseconds, int notation);

// A four-field timecode, or numbers each with an optional unit ("h", "m",
// "s", "ms"; none means milliseconds), summed. Unreadable parts count 0.
int parse_time(const wxString& text);

// A text typed as a time in one notation, read strictly: 0 a whole number
// of milliseconds; 1 numbers each with a unit ("h", "m", "s", "ms", none
// for milliseconds), a unit also as the word after its number; 2 four
// timecode fields of digits. Blanks around are allowed. False, with
// `milliseconds` untouched, for anything else or a time beyond the int range.
bool read_time(const wxString& text, int notation, int& milliseconds);

// hours:minutes:seconds (missing fields 0) in milliseconds.
int64_t parse_clock_time(const wxString& text);

// "%H:%M:%S:" then the frame within the second; empty for a frame duration
// that is zero, negative or not a number.
wxString format_frame_timecode(int frames, float frame_duration_ms);

// [[[[days:]hours:]minutes:]seconds:]frames as a frame count; 0 for an empty
// text, -1 for a text that is no such timecode or is beyond the int range.
int parse_timecode(const wxString& text, float frame_duration_ms);
