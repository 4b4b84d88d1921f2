// The global functions every line script can call: device values, feedback
// sends, OSC packets, the shorthand constructors and the screenshot request.
#include "io/script_bindings.h"  // first: it sets up the engine header
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <js/Array.h>
#include <js/CallAndConstruct.h>
#include <js/Conversions.h>
#include <js/Object.h>
#include <js/PropertyAndElement.h>
#include <jsapi.h>
#include <osc/OscOutboundPacketStream.h>

#include "io/io_dmx.h"
#include "io/io_keyboard.h"
#include "io/io_midi.h"
#include "io/script_globals.h"
#include "io/script_host.h"
#include "net/osc_module.h"

namespace {

// One send_osc packet, bundle and message headers included, has to fit here; a blob of 8192 bytes
// already overflows it and ends in the catch below.
constexpr std::size_t osc_buffer_bytes = 8192;
const char* const not_enough = "send_osc error: not enough arguments (host/port/adresspattern/typetags + values)";

// Every argument to a number first, left to right, as the engine converts.
bool numbers(JSContext* cx, const JS::CallArgs& args, double* out, unsigned count) {
  // Callers check the argument count first, so args[i] exists. An object's valueOf may run script
  // code here, and a conversion that throws leaves its exception pending for the script.
  for (unsigned i = 0; i < count; ++i)
    if (!JS::ToNumber(cx, args[i], &out[i])) return false;
  return true;
}

int32_t key_of(double d) { return JS::ToInt32(d); }

// The value query of dmx, dmx2, midi and keyboard.
double device_value(zvr_iobase* device, int32_t keyA, int32_t keyB) {
  // A missing device and a key without a value both read as 0, so a script cannot tell them from a
  // real 0.
  if (!device) return 0.0;
  const float first = device->get_value(keyA, keyB);
  if (std::fabs(first - io_no_value) <= std::numeric_limits<float>::epsilon()) return 0.0;
  const float second = device->get_value(keyA, keyB);
  // The engine packs type tags into NaN bit patterns, so a device's NaN must be made canonical
  // before it becomes a script value.
  return JS::CanonicalizeNaN(static_cast<double>(second));
}

// `expected` must be 1 or 2, the size of `v`. With one argument it is keyB and keyA stays 0:
// dmx(5) reads the same value as dmx2(0, 5).
bool query(JSContext* cx, unsigned argc, JS::Value* vp, unsigned expected, zvr_iobase* device) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  // False without a pending exception stops the script in a way its own try/catch cannot
  // intercept. The other fixed-count functions here do the same.
  if (args.length() != expected) return false;
  double v[2] = {0.0, 0.0};
  if (!numbers(cx, args, v, expected)) return false;
  int32_t keyA = 0, keyB = 0;
  if (expected == 1) {
    keyB = key_of(v[0]);
  } else {
    keyA = key_of(v[0]);
    keyB = key_of(v[1]);
  }
  args.rval().setDouble(device_value(device, keyA, keyB));
  return true;
}

bool js_dmx(JSContext* cx, unsigned argc, JS::Value* vp) { return query(cx, argc, vp, 1, zvr_iodmx_instance()); }
// The universe counts from 0, as the DMX device's first key does.
bool js_dmx2(JSContext* cx, unsigned argc, JS::Value* vp) { return query(cx, argc, vp, 2, zvr_iodmx_instance()); }
// Both keys reach the device as given; the shift by one belongs to send_midi alone.
bool js_midi(JSContext* cx, unsigned argc, JS::Value* vp) { return query(cx, argc, vp, 2, zvr_get_iomidi()); }
bool js_keyboard(JSContext* cx, unsigned argc, JS::Value* vp) { return query(cx, argc, vp, 2, g_iokeyboard); }

// Asks no device: the two arguments are converted, so a throwing valueOf still surfaces, and the
// answer is 0.
bool js_wii(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  if (args.length() != 2) return false;
  double v[2];
  if (!numbers(cx, args, v, 2)) return false;
  args.rval().setInt32(0);
  return true;
}

// False when there is no device or it refuses the value; the script gets this as its result, not
// as an exception.
bool send_to(zvr_iobase* device, int32_t keyA, int32_t keyB, double value) {
  return device && device->send(keyA, keyB, static_cast<float>(value));
}

bool js_send_dmx(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  if (args.length() != 2) return false;
  double v[2];
  if (!numbers(cx, args, v, 2)) return false;
  args.rval().setBoolean(send_to(zvr_iodmx_instance(), 0, key_of(v[0]), v[1]));
  return true;
}

bool js_send_dmx2(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  if (args.length() != 3) return false;
  double v[3];
  if (!numbers(cx, args, v, 3)) return false;
  args.rval().setBoolean(send_to(zvr_iodmx_instance(), key_of(v[0]), key_of(v[1]), v[2]));
  return true;
}

bool js_send_midi(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  if (args.length() != 3) return false;
  double v[3];
  if (!numbers(cx, args, v, 3)) return false;
  // Channels count from 1 here.
  args.rval().setBoolean(send_to(zvr_get_iomidi(), key_of(v[0]) - 1, key_of(v[1]), v[2]));
  return true;
}

bool set_result(JSContext* cx, const JS::CallArgs& args, const wxString& text) {
  JSString* s = script_from_wx(cx, text);
  if (!s) return false;
  args.rval().setString(s);
  return true;
}

// Builds the whole packet before anything is sent, so an error midway sends nothing. Most failures
// come back as a text starting with "send_osc error", while success returns the host: a script has
// to compare the result.
bool js_send_osc(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  if (args.length() < 4) return set_result(cx, args, not_enough);
  wxString host, address, tags;
  if (!script_to_wx(cx, args[0], host) || !script_to_wx(cx, args[2], address) || !script_to_wx(cx, args[3], tags))
    return false;
  int32_t port = 0;
  if (!JS::ToInt32(cx, args[1], &port)) {
    // The failure is answered with a normal result, and a native that returns true must not leave
    // an exception pending.
    JS_ClearPendingException(cx);
    return set_result(cx, args, "send_osc error: cannot read port number");
  }
  // Each tag uses up one argument from args[4] on, so this check keeps args[next++] in range. Tags
  // "id" need 6 arguments: 'i' reads args[4], 'd' reads args[5].
  if (args.length() < 4 + tags.length()) return set_result(cx, args, not_enough);
  const std::string address_bytes = address.utf8_str().data();
  std::vector<char> buffer(osc_buffer_bytes);
  osc::OutboundPacketStream packet(buffer.data(), buffer.size());
  try {
    // Time tag 1 is OSC's "immediately".
    packet << osc::BeginBundle(1) << osc::BeginMessage(address_bytes.c_str());
    unsigned next = 4;
    for (const wxUniChar c : tags) {
      const unsigned code = static_cast<unsigned>(c.GetValue());
      // A NUL or non-ASCII character ends the tags; the values collected so far are still sent.
      if (code == 0 || code >= 128) break;
      JS::HandleValue value = args[next++];
      switch (code) {
        case 'i': {
          int32_t i = 0;
          if (!JS::ToInt32(cx, value, &i)) {
            JS_ClearPendingException(cx);
            return set_result(cx, args, "send_osc error: cannot read argument value");
          }
          packet << static_cast<osc::int32>(i);
          break;
        }
        case 'd': {
          double d = 0.0;
          if (!JS::ToNumber(cx, value, &d)) {
            JS_ClearPendingException(cx);
            return set_result(cx, args, "send_osc error: cannot read argument value");
          }
          // Goes out as a 32-bit float, so 0.1 arrives rounded to float precision.
          packet << static_cast<float>(d);
          break;
        }
        // Sends the whole text as an OSC string, not one character.
        case 'c': {
          wxString text;
          if (!script_to_wx(cx, value, text)) {
            JS_ClearPendingException(cx);
            return set_result(cx, args, "send_osc error: cannot read argument value");
          }
          const std::string bytes = text.utf8_str().data();
          packet << bytes.c_str();
          break;
        }
        case 'b': {
          bool is_array = false;
          // A value that is no array is skipped with its tag: "bi" with 5 and 7 sends only the 7.
          if (!value.isObject() || !JS::IsArrayObject(cx, value, &is_array)) {
            JS_ClearPendingException(cx);
            break;
          }
          if (!is_array) break;  // consumed, nothing written
          JS::RootedObject array(cx, &value.toObject());
          uint32_t length = 0;
          if (!JS::GetArrayLength(cx, array, &length)) return false;
          std::vector<char> blob(length, 0);
          for (uint32_t k = 0; k < length; ++k) {
            JS::RootedValue element(cx);
            int32_t byte = 0;
            // Keeps the low byte, so 300 becomes 44 and -1 becomes 255. An element that cannot be
            // read or converted stays 0 and the blob keeps its length.
            if (JS_GetElement(cx, array, k, &element) && JS::ToInt32(cx, element, &byte))
              blob[k] = static_cast<char>(byte & 0xFF);
            else
              JS_ClearPendingException(cx);
          }
          packet << osc::Blob(blob.data(), static_cast<osc::osc_bundle_element_size_t>(blob.size()));
          break;
        }
        default:
          return set_result(cx, args, "send_osc error:  unknown type tag ( not 'i' or 'd' or 'c' or 'b'");
      }
    }
    packet << osc::EndMessage << osc::EndBundle;
  } catch (const osc::OutOfBufferMemoryException&) {
    // C++ exceptions must not unwind through the engine's frames, so they end here. This type
    // derives from osc::Exception and has to be caught first.
    note_script_program_error("out of buffer memory");
    return false;
  } catch (const osc::Exception& e) {
    note_script_program_error(e.what());
    return false;
  }
  // Without a module the host is not looked up, and its name is still returned.
  if (zvr_osc* module = osc_module()) {
    uint32_t ip = 0;
    if (!script_resolve_ipv4(host, ip))
      return set_result(cx, args, "send_osc error: cannot resolve host " + host);
    module->sendCore(ip, port, packet.Data(), packet.Size());
  }
  return set_result(cx, args, host);
}

bool shorthand(JSContext* cx, unsigned argc, JS::Value* vp, uint32_t slot) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  JS::RootedObject global(cx, JS::CurrentGlobalOrNull(cx));
  if (!global) {
    args.rval().setNull();
    return true;
  }
  // Read from the running line's own global. A reserved slot is no property, so a script that
  // reassigns the class name does not change what is built here.
  JS::RootedValue constructor(cx, JS::GetReservedSlot(global, slot));
  JS::RootedValue result(cx);
  if (!construct_with(cx, constructor, args, &result)) {
    // With `new` a failed construction fails as the class's own would.
    if (script_program_error_pending() || args.isConstructing()) return false;
    // Construction failures give null; the call itself succeeds.
    report_pending_script_error(cx);
    args.rval().setNull();
    return true;
  }
  args.rval().set(result);
  return true;
}

bool js_widget(JSContext* cx, unsigned argc, JS::Value* vp) { return shorthand(cx, argc, vp, global_slot_widget_class); }
bool js_grabber(JSContext* cx, unsigned argc, JS::Value* vp) { return shorthand(cx, argc, vp, global_slot_grabber_class); }

bool js_makescreenshot(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  wxString name = "_zorvander_screenshot";
  if (args.length() == 1 && !script_to_wx(cx, args[0], name)) return false;
  // An empty entry makes this a no-op; the script gets undefined either way. Any argument count
  // other than 1 uses the default name.
  if (const auto& request = script_host().request_screenshot) request(name);
  args.rval().setUndefined();
  return true;
}

// The numbers only set each function's `length`; the counts are enforced in the functions
// themselves. JS_FS_END must stay last, as it ends the engine's walk over the table.
const JSFunctionSpec global_functions[] = {
    JS_FN("dmx", js_dmx, 1, 0),
    JS_FN("dmx2", js_dmx2, 2, 0),
    JS_FN("wii", js_wii, 1, 0),
    JS_FN("midi", js_midi, 2, 0),
    JS_FN("keyboard", js_keyboard, 2, 0),
    JS_FN("send_dmx", js_send_dmx, 2, 0),
    JS_FN("send_dmx2", js_send_dmx2, 3, 0),
    JS_FN("send_midi", js_send_midi, 3, 0),
    JS_FN("send_osc", js_send_osc, 20, 0),
    // Also with `new`, so scripts written either way get the object.
    JS_FN("widget", js_widget, 1, JSFUN_CONSTRUCTOR),
    JS_FN("grabber", js_grabber, 1, JSFUN_CONSTRUCTOR),
    JS_FN("makescreenshot", js_makescreenshot, 1, 0),
    JS_FS_END,
};

}  // namespace

bool script_resolve_ipv4(const wxString& host, uint32_t& address) {
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_DGRAM;
  addrinfo* found = nullptr;
  const std::string name = host.utf8_str().data();
  if (name.empty() || getaddrinfo(name.c_str(), nullptr, &hints, &found) != 0 || !found) return false;
  address = ntohl(reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr.s_addr);
  // The list belongs to us after a successful lookup, and the address has to be copied out before
  // it is freed.
  freeaddrinfo(found);
  return true;
}

bool define_script_globals(JSContext* cx, JS::HandleObject global) {
  return JS_DefineFunctions(cx, global, global_functions);
}

// On false an exception is pending, also when the slot held no constructor, so callers can report
// or pass it on.
bool construct_with(JSContext* cx, JS::HandleValue constructor, const JS::HandleValueArray& args,
                    JS::MutableHandleValue result) {
  result.setNull();
  if (!constructor.isObject()) {
    JS_ReportErrorASCII(cx, "cannot construct object: constructor is gone");
    return false;
  }
  JS::RootedObject made(cx);
  if (!JS::Construct(cx, constructor, args, &made)) return false;
  result.setObject(*made);
  return true;
}
