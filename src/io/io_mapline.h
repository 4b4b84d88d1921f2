#pragma once
#include <cstdint>
#include <memory>

#include <wx/string.h>

class TiXmlElement;

// Either key of a pair when there is none.
constexpr int32_t io_no_key = -33;

// The context a map line's script runs in; made and ended by the script engine.
struct zvr_script_context;

// Map-line action types.
enum t_ioaction : int32_t {
  io_action_nothing = 0,
  io_action_pass = 1,
  io_action_pass_opposite = 2,
  io_action_go_to = 3,
  io_action_reserved_4 = 4,
  io_action_reserved_5 = 5,
  io_action_go_for_stop = 6,
  io_action_go_for_loop = 7,
  io_action_go_for_bounce = 8,
  io_action_go_to_jitter = 9,
  io_action_random = 10,
  io_action_pass_double = 11,
  io_action_trigger_press = 12,
  io_action_trigger_release = 13,
};
constexpr int32_t io_action_count = 14;

// The names the settings dialog shows for types 0 to 13 (untranslated keys);
// empty for any other type.
wxString io_action_name(int32_t type);

// One line of a device's map: a key pair drives a receiver address. Copies
// share the script context; only zvr_iobase::release_script ends it.
struct t_eventmap {
  int32_t keyA = io_no_key;
  int32_t keyB = io_no_key;
  wxString receiver = "[no receiver]";
  double delta = 0.0;  // step or target of the action
  double time = 0.0;   // ms
  int32_t type = io_action_pass;
  wxString script;  // unpacked text; empty for none
  zvr_script_context* script_context = nullptr;  // holds the compiled script and its global
  bool has_on_trigger = false;
  bool has_on_repeat = false;
  bool has_on_always = false;
};

// keyA, keyB, type, delta and time of an "iomapline" element; an attribute
// that is missing or does not read keeps the line's value.
void read_mapline_numbers(const TiXmlElement& element, t_eventmap& line);
// Reads one "iomapline" element; missing or unreadable attributes keep the
// new-line values, and the pass types lose delta and time. A type outside
// 0 to 13 or a delta or time that is not finite refuses the line (false);
// a script that does not unpack leaves the line without one. Either way
// `refusal` says why.
bool read_mapline(const TiXmlElement& element, t_eventmap& line, wxString& refusal);
// Writes the line as an "iomapline" child of parent, attributes in the
// dialog's order (keyA, keyB, receiver, script, delta, time, type).
TiXmlElement* write_mapline(const t_eventmap& line, TiXmlElement& parent);

// The packed form of the "script" attribute: multibyte text and a NUL,
// LZF-compressed, Base64 with padding. Corrupt or oversized data gives "".
wxString decode_script_text(const wxString& packed);
wxString encode_script_text(const wxString& script);
