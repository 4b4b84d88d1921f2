/*
 * Turns command-line arguments into one OSC message and sends it through liblo. run_oscnotify()
 * reads the configured receiver, make_osc_request() sorts and checks the arguments, and
 * send_osc_request() converts the value and sends. Each stage stops at its first failure and
 * leaves a coded text in `fault`, which the caller prints. The value stays text in the request
 * until sending, so a number that does not fit its tag is reported only there.
 */
#include "osc_trigger/osc_notify.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include <lo/lo.h>
#include <netdb.h>
#include <sys/socket.h>

namespace {

const char* const k_usage = "N001: usage: oscnotify [host port] address type value (type i, f or s)";

struct t_address_free {
  void operator()(lo_address a) const { lo_address_free(a); }
};
struct t_message_free {
  void operator()(lo_message m) const { lo_message_free(m); }
};
using t_address = std::unique_ptr<std::remove_pointer_t<lo_address>, t_address_free>;
using t_message = std::unique_ptr<std::remove_pointer_t<lo_message>, t_message_free>;

// Accepts decimal text only when all of it is used: "12" passes, "12a" stops at the 'a' and fails.
// `out` is written only on success.
bool whole_int32(const std::string& text, int32_t& out) {
  if (text.empty()) return false;
  // strtoll reports overflow through errno and does not clear it on success, so an older error
  // would otherwise reject a good number.
  errno = 0;
  char* end = nullptr;
  const long long value = std::strtoll(text.c_str(), &end, 10);
  if (errno != 0 || *end != '\0' || value < INT32_MIN || value > INT32_MAX) return false;
  out = static_cast<int32_t>(value);
  return true;
}

bool whole_float(const std::string& text, float& out) {
  if (text.empty()) return false;
  errno = 0;
  char* end = nullptr;
  const float value = std::strtof(text.c_str(), &end);
  // strtof also reads "inf" and "nan", which the finite check refuses; a value such as 1e50 is
  // refused through errno.
  if (errno != 0 || *end != '\0' || !std::isfinite(value)) return false;
  out = value;
  return true;
}

// liblo resolves at sending and says little when that fails: ask first, so
// that the message can name the cause.
bool resolves(const t_osc_request& request, std::string& fault) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_DGRAM;
  addrinfo* found = nullptr;
  const int result = getaddrinfo(request.host.c_str(), request.port.c_str(), &hints, &found);
  if (result != 0) {
    fault = "N004: cannot resolve " + request.host + " port " + request.port + ": " + gai_strerror(result);
    return false;
  }
  freeaddrinfo(found);
  return true;
}

// A port as a number of 1 to 65535: liblo takes the number modulo 65536
// and would send elsewhere.
bool valid_port(const std::string& text) {
  // At most five digits, so the conversion below cannot overflow; 99999 is still caught by the
  // range test.
  if (text.empty() || text.size() > 5) return false;
  for (const char c : text)
    if (c < '0' || c > '9') return false;
  const long value = std::strtol(text.c_str(), nullptr, 10);
  return value >= 1 && value <= 65535;
}

}  // namespace

bool make_osc_request(const t_osc_target& target, const std::vector<std::string>& arguments, t_osc_request& request,
                      std::string& fault) {
  std::size_t first = 0;
  request = {};
  if (target.found) {
    request.host = target.host;
    request.port = target.port;
  } else {
    // Checked before the first two elements are read; the exact count is checked further down.
    if (arguments.size() < 2) {
      fault = k_usage;
      return false;
    }
    request.host = arguments[0];
    request.port = arguments[1];
    first = 2;
  }
  // Three arguments are needed with a configured receiver, five without one.
  if (arguments.size() != first + 3) {
    fault = k_usage;
    return false;
  }
  // Covers a port from the configuration file as well as one from the command line.
  if (!valid_port(request.port)) {
    fault = "N008: the port is a number from 1 to 65535, not \"" + request.port + "\"";
    return false;
  }
  request.address = arguments[first];
  const std::string& tag = arguments[first + 1];
  request.value = arguments[first + 2];
  if (request.address.empty() || request.address[0] != '/') {
    fault = "N002: an OSC address starts with '/': " + request.address;
    return false;
  }
  if (tag != "i" && tag != "f" && tag != "s") {
    fault = "N003: the type is one of i, f and s, not \"" + tag + "\"";
    return false;
  }
  request.tag = tag[0];
  return true;
}

bool send_osc_request(const t_osc_request& request, std::string& fault) {
  t_message message(lo_message_new());
  if (!message) {
    fault = "N006: the message cannot be made";
    return false;
  }
  int32_t whole = 0;
  float real = 0.0f;
  if (request.tag == 'i') {
    if (!whole_int32(request.value, whole)) {
      fault = "N005: not a 32-bit integer: " + request.value;
      return false;
    }
    lo_message_add_int32(message.get(), whole);
  } else if (request.tag == 'f') {
    if (!whole_float(request.value, real)) {
      fault = "N005: not a number: " + request.value;
      return false;
    }
    lo_message_add_float(message.get(), real);
  } else {
    lo_message_add_string(message.get(), request.value.c_str());
  }
  // Done after the value has been converted, so a bad value costs no name lookup.
  if (!resolves(request, fault)) return false;
  t_address target(lo_address_new(request.host.c_str(), request.port.c_str()));
  if (!target) {
    fault = "N004: cannot address " + request.host + " port " + request.port;
    return false;
  }
  if (lo_send_message(target.get(), request.address.c_str(), message.get()) < 0) {
    // The error text is copied into `fault` while the address object still exists.
    const char* why = lo_address_errstr(target.get());
    fault = "N007: sending to " + request.host + " port " + request.port + " failed: " + (why ? why : "unknown");
    return false;
  }
  return true;
}

int run_oscnotify(const std::vector<std::string>& arguments, const std::string& config_path, std::string& fault) {
  const t_osc_target target = read_osc_target_file(config_path);
  t_osc_request request;
  if (!make_osc_request(target, arguments, request, fault)) return 1;
  return send_osc_request(request, fault) ? 0 : 1;
}
