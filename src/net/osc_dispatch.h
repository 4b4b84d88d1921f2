#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <osc/OscReceivedElements.h>
#include <wx/string.h>

class TiXmlDocument;
class TiXmlElement;

// The steps of the dispatch of received OSC messages that stand on their
// own: how a message's arguments start, where its address goes, and the
// readers of the fixed commands' arguments.

// Where a received address goes; the first test that holds wins.
enum class osc_route {
  tuio,         // contains "/tuio"
  log_command,  // contains "/zvr/log"
  simulate,     // contains "/zvr/io/simulate"
  time_signal,  // equals "/zvr/broadcast"
  midi,         // equals "/zvr/midi"
  sync,         // equals "/zvr/sync"
  master,       // contains "/zvr/master"
  widget,       // anything else
};
osc_route osc_route_of(const std::string& address);

// The caller string: a first argument "MSGID" followed by a base-10 integer
// (MSGID17), which answers repeat first; empty when the first argument is
// anything else. `cursor` is the first argument after it.
struct osc_arguments {
  wxString caller;
  osc::ReceivedMessageArgumentIterator cursor;
};
osc_arguments osc_read_caller(const osc::ReceivedMessage& message);

// "/zvr/io/simulate /addr tok tok ...": a bundle holding the message /addr
// with one argument per token, a float for a token that reads whole as a
// decimal number (x 1/65535 when translate_int is on and the address lacks
// "set"), a string otherwise. An oscpack error when it does not fit.
std::vector<char> osc_simulated_packet(const std::string& text, bool translate_int);

// The four words of a "/zvr/midi" message as MIDI quarter-frame data bytes.
struct osc_midi_timecode {
  int rate = 0;  // 0 24, 1 25, 2 29.97, 3 30 frames per second
  uint8_t frames = 0, seconds = 0, minutes = 0;
  uint8_t hours = 0;  // with the rate in bits 5 and 6
};
osc_midi_timecode osc_midi_quarter_frames(const uint32_t words[4]);
// The words when the message has exactly four arguments each carrying at
// least four bytes; false otherwise (zero-size arguments have no word).
bool osc_midi_words(const osc::ReceivedMessage& message, uint32_t words[4]);

// The "/zvr/sync" value at the cursor: a float truncated toward zero (a
// value beyond 32 bits or not a number is refused), a 32-bit integer; then
// 0 for anything not positive, a missing or other argument.
int32_t osc_sync_value(const osc_arguments& arguments, const osc::ReceivedMessage& message);
// "/zvr/reply": [caller], the received address, the time tag 1, local - v.
std::vector<char> osc_sync_reply_packet(const wxString& caller, const char* address, int32_t difference);

// A track snapshot blob unpacks to at most this many bytes.
constexpr std::size_t osc_snapshot_capacity = 32768;
// The "Track" element of a snapshot blob: LZF-packed XML whose top element
// "ZorvanderPatch_V2_0" holds it. Null when the blob does not unpack within
// osc_snapshot_capacity, does not parse or lacks the elements; the element
// lives in `document`.
const TiXmlElement* osc_snapshot_track(const void* blob, std::size_t size, TiXmlDocument& document);

// Whether a path from the network names an existing regular file whose
// extension (after the last dot, case as written) is one of `extensions`.
bool osc_loadable_file(const wxString& path, const std::vector<std::string>& extensions);
// What the loaders take: a show archive, a set, an XML showfile; a keystone file.
const std::vector<std::string>& osc_showfile_extensions();
const std::vector<std::string>& osc_keystone_extensions();
