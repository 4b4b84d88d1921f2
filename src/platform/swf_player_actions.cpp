// Frame actions: the timeline controls of a DoAction body.
#include "platform/swf_player_actions.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <utility>

#include "platform/swf_player_bytes.h"

namespace zvr_platform {
namespace swf {

namespace {

enum : uint8_t {
  k_end = 0x00,
  k_next_frame = 0x04,
  k_previous_frame = 0x05,
  k_play = 0x06,
  k_stop = 0x07,
  k_set_variable = 0x1D,
  k_goto_frame = 0x81,
  k_constant_pool = 0x88,
  k_goto_label = 0x8C,
  k_push = 0x96,
  k_goto_frame2 = 0x9F,
};

// A constant a Push left. A word (null, undefined, a boolean) reads as its
// text for a variable but names no frame.
struct pushed {
  enum class kind : uint8_t { none, number, text, word } what = kind::none;
  double number = 0.0;
  std::string text;
};

// Values the parser follows on the stack; deeper ones are let go.
constexpr std::size_t k_stack_depth = 16;

// A value as ActionScript turns it into text.
std::string as_text(const pushed& value) {
  if (value.what != pushed::kind::number) return value.text;
  if (std::isnan(value.number)) return "NaN";
  if (std::isinf(value.number)) return value.number > 0 ? "Infinity" : "-Infinity";
  // to_chars: a decimal point whatever the process's locale.
  char text[32];
  const std::to_chars_result end = std::to_chars(text, text + sizeof text, value.number, std::chars_format::general, 15);
  return std::string(text, end.ptr);
}

// Appends the constants of one Push to the stack; false when a record is
// not understood (the stack is then unknown).
bool read_push(const uint8_t* data, std::size_t size, const std::vector<std::string>& pool,
               std::vector<pushed>& stack) {
  byte_reader reader(data, size);
  while (reader.ok() && reader.remaining() > 0) {
    const uint8_t type = reader.u8();
    pushed value;
    switch (type) {
      case 0:  // string
        value.what = pushed::kind::text;
        value.text = reader.string();
        break;
      case 1: {  // float
        const uint32_t bits = reader.u32();
        float f = 0.0f;
        std::memcpy(&f, &bits, sizeof f);
        value = {pushed::kind::number, static_cast<double>(f), {}};
        break;
      }
      case 2:  // null
        value = {pushed::kind::word, 0.0, "null"};
        break;
      case 3:  // undefined
        value = {pushed::kind::word, 0.0, "undefined"};
        break;
      case 4:  // register: its content is not followed
        reader.u8();
        break;
      case 5:  // boolean
        value = {pushed::kind::word, 0.0, reader.u8() != 0 ? "true" : "false"};
        break;
      case 6: {  // double: the high word first
        const uint64_t high = reader.u32();
        const uint64_t low = reader.u32();
        const uint64_t bits = (high << 32) | low;
        double d = 0.0;
        std::memcpy(&d, &bits, sizeof d);
        value = {pushed::kind::number, d, {}};
        break;
      }
      case 7:  // integer
        value = {pushed::kind::number, static_cast<double>(static_cast<int32_t>(reader.u32())), {}};
        break;
      case 8:
      case 9: {  // constant
        const std::size_t index = type == 8 ? reader.u8() : reader.u16();
        if (index < pool.size()) value = {pushed::kind::text, 0.0, pool[index]};
        break;
      }
      default:
        return false;
    }
    if (!reader.ok()) return false;
    if (stack.size() == k_stack_depth) stack.erase(stack.begin());
    stack.push_back(std::move(value));
  }
  return true;
}

pushed pop(std::vector<pushed>& stack) {
  if (stack.empty()) return {};
  pushed top = std::move(stack.back());
  stack.pop_back();
  return top;
}

action simple(action::kind what) {
  action a;
  a.what = what;
  return a;
}

}  // namespace

action_list parse_actions(const uint8_t* body, std::size_t size) {
  action_list out;
  byte_reader reader(body, size);
  std::vector<std::string> pool;
  // What Pushes left, known only while nothing but Pushes and the actions
  // read here ran since.
  std::vector<pushed> stack;
  while (reader.remaining() > 0 && out.actions.size() < max_actions) {
    const uint8_t code = reader.u8();
    if (code == k_end) break;
    const uint8_t* data = nullptr;
    std::size_t length = 0;
    if (code >= 0x80) {
      length = reader.u16();
      data = reader.here();
      if (length > reader.remaining()) break;
      reader.skip(length);
    }
    byte_reader fields(data ? data : body, data ? length : 0);
    action a;
    switch (code) {
      case k_stop:
        out.actions.push_back(simple(action::kind::stop));
        break;
      case k_play:
        out.actions.push_back(simple(action::kind::play));
        break;
      case k_next_frame:
        out.actions.push_back(simple(action::kind::next_frame));
        break;
      case k_previous_frame:
        out.actions.push_back(simple(action::kind::previous_frame));
        break;
      case k_goto_frame:
        a.what = action::kind::go_to;
        a.frame = fields.u16();
        if (fields.ok()) out.actions.push_back(a);
        break;
      case k_goto_label:
        a.what = action::kind::go_to;
        a.label = fields.string();
        if (!a.label.empty()) out.actions.push_back(a);
        break;
      case k_constant_pool: {
        pool.clear();
        const unsigned count = fields.u16();
        for (unsigned i = 0; i < count && fields.ok() && fields.remaining() > 0; ++i) pool.push_back(fields.string());
        break;
      }
      case k_push:
        if (!read_push(data, length, pool, stack)) stack.clear();
        break;
      case k_set_variable: {
        const pushed value = pop(stack);
        const pushed name = pop(stack);
        a.what = action::kind::set_variable;
        a.label = as_text(name);
        a.value = as_text(value);
        if (name.what != pushed::kind::none && value.what != pushed::kind::none && !a.label.empty()) {
          out.actions.push_back(a);
        } else {
          out.skipped_some = true;
        }
        break;
      }
      case k_goto_frame2: {
        const uint8_t flags = fields.u8();
        const int bias = (flags & 0x02) ? fields.u16() : 0;
        const pushed last = pop(stack);
        a.what = action::kind::go_to;
        a.then_play = (flags & 0x01) != 0;
        // A frame number counts from 1 here; a string names a label.
        if (last.what == pushed::kind::number && std::isfinite(last.number) && last.number >= 1.0 &&
            last.number < 65536.0) {
          a.frame = static_cast<int>(last.number) - 1 + bias;
          out.actions.push_back(a);
        } else if (last.what == pushed::kind::text && !last.text.empty()) {
          a.label = last.text;
          out.actions.push_back(a);
        } else {
          out.skipped_some = true;
        }
        break;
      }
      default:
        out.skipped_some = true;
        stack.clear();  // what it did to the stack is not known
        break;
    }
  }
  return out;
}

}  // namespace swf
}  // namespace zvr_platform
