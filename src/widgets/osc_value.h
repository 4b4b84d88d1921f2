#pragma once
#include <cstddef>
#include <wx/string.h>

namespace osc {
class ReceivedMessage;
}

// What an OSC message addressed to a widget carries as its value.
enum class t_osc_value_kind {
  trigger,  // no arguments: a bare address acts as the value 1
  number,   // a float or 32-bit integer argument
  other,    // no usable argument: the message is not the widget's to handle
};

// Reads the value argument: the first one, or the one after the message id
// when message_id is not empty (an id argument of an unknown type is not skipped).
t_osc_value_kind read_osc_value(const osc::ReceivedMessage& message, const wxString& message_id,
                                float& value);

// Whether a packet as it came from the network reads whole as OSC 1.0: a
// message (a NUL-padded address, then nothing or NUL-padded type tags whose
// every argument lies inside the message), or a bundle of such packets, at
// most 16 deep. oscpack 1.1 does not check that blob arguments fit their message
// and reads past its end: a receiver hands oscpack only packets that pass.
bool osc_packet_is_readable(const char* data, std::size_t size);
// Bundles nest at most this deep.
constexpr int osc_max_bundle_depth = 16;
// Whether a packet begins with the bundle mark "#bundle".
bool osc_is_bundle(const char* data, std::size_t size);
