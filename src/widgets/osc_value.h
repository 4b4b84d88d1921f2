#pragma once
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
