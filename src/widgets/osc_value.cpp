#include "widgets/osc_value.h"

#include <osc/OscReceivedElements.h>

namespace {

// Type tags of OSC 1.0 whose size the argument iterator knows.
bool skippable(char tag) {
  switch (tag) {
    case 'T':
    case 'F':
    case 'N':
    case 'I':
    case 'i':
    case 'f':
    case 'c':
    case 'r':
    case 'm':
    case 'h':
    case 't':
    case 'd':
    case 's':
    case 'S':
    case 'b':
      return true;
    default:
      return false;
  }
}

}  // namespace

t_osc_value_kind read_osc_value(const osc::ReceivedMessage& message, const wxString& message_id,
                                float& value) {
  if (message.ArgumentCount() == 0) return t_osc_value_kind::trigger;
  osc::ReceivedMessageArgumentIterator argument = message.ArgumentsBegin();
  if (!message_id.empty() && skippable(argument->TypeTag())) ++argument;
  if (argument == message.ArgumentsEnd()) return t_osc_value_kind::other;
  if (argument->IsFloat()) {
    value = argument->AsFloatUnchecked();
    return t_osc_value_kind::number;
  }
  if (argument->IsInt32()) {
    value = static_cast<float>(argument->AsInt32Unchecked());
    return t_osc_value_kind::number;
  }
  return t_osc_value_kind::other;
}
