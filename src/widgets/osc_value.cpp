#include "widgets/osc_value.h"

#include <osc/OscReceivedElements.h>

#include <cstdint>
#include <cstring>

namespace {


uint32_t big_endian_u32(const char* p) {
  return static_cast<uint32_t>(static_cast<unsigned char>(p[0])) << 24 |
         static_cast<uint32_t>(static_cast<unsigned char>(p[1])) << 16 |
         static_cast<uint32_t>(static_cast<unsigned char>(p[2])) << 8 | static_cast<unsigned char>(p[3]);
}

// The end of the NUL-padded string at `at` (a multiple of 4), or 0 when it
// does not end inside the size or its padding is not all NUL (oscpack looks
// for the end at the last byte of each group of four, and would read the
// rest of such a string as more of it).
std::size_t padded_string_end(const char* data, std::size_t size, std::size_t at) {
  const void* nul = std::memchr(data + at, '\0', size - at);
  if (!nul) return 0;
  const auto first = static_cast<std::size_t>(static_cast<const char*>(nul) - data);
  const std::size_t end = (first + 4) & ~std::size_t{3};
  if (end > size) return 0;
  for (std::size_t i = first + 1; i < end; ++i)
    if (data[i] != '\0') return 0;
  return end;
}

// Moves `at` past the argument of the tag that starts there; false for a tag
// that is none of OSC 1.0's or an argument that does not fit.
bool argument_fits(char tag, const char* data, std::size_t size, std::size_t& at) {
  std::size_t length = 0;
  switch (tag) {
    case 'T':
    case 'F':
    case 'N':
    case 'I':
    case '[':
    case ']':
      return true;
    case 'i':
    case 'f':
    case 'c':
    case 'r':
    case 'm':
      length = 4;
      break;
    case 'h':
    case 't':
    case 'd':
      length = 8;
      break;
    case 's':
    case 'S': {
      if (at >= size) return false;
      const std::size_t end = padded_string_end(data, size, at);
      if (end == 0) return false;
      at = end;
      return true;
    }
    case 'b': {
      if (size - at < 4) return false;
      const std::size_t blob = big_endian_u32(data + at);
      at += 4;
      length = (blob + 3) & ~std::size_t{3};
      break;
    }
    default:
      return false;
  }
  if (size - at < length) return false;
  at += length;
  return true;
}

bool message_is_readable(const char* data, std::size_t size) {
  const std::size_t tags = padded_string_end(data, size, 0);
  if (tags == 0) return false;
  if (tags == size) return true;  // an address alone
  if (data[tags] != ',') return false;
  std::size_t at = padded_string_end(data, size, tags);
  if (at == 0) return false;
  for (const char* tag = data + tags + 1; *tag; ++tag)
    if (!argument_fits(*tag, data, size, at)) return false;
  return true;
}

bool packet_is_readable(const char* data, std::size_t size, int depth) {
  if (size == 0 || size % 4 != 0 || size > 0x7FFFFFFCu) return false;
  if (!osc_is_bundle(data, size)) return message_is_readable(data, size);
  if (depth >= osc_max_bundle_depth || size < 16) return false;
  for (std::size_t at = 16; at < size;) {
    if (size - at < 4) return false;
    const std::size_t element = big_endian_u32(data + at);
    at += 4;
    if (element > size - at || !packet_is_readable(data + at, element, depth + 1)) return false;
    at += element;
  }
  return true;
}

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

bool osc_packet_is_readable(const char* data, std::size_t size) {
  return data && packet_is_readable(data, size, 0);
}

bool osc_is_bundle(const char* data, std::size_t size) { return size >= 8 && std::memcmp(data, "#bundle", 8) == 0; }
