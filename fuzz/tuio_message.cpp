// OSC packets as the receive port takes them, every "/tuio" message in them
// (a bundle carries "alive" and "set" together) handed to a fresh TUIO
// device, then one frame's dispatch.
//   Nothing undefined happens whatever arrives: short addresses, missing or
//   mistyped arguments and unknown cursors are refused; every event lands on
//   a named key of a tap below the tap count, with mode fix and the TUIO
//   tag; no key pair holds more than the queue bound.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include <osc/OscReceivedElements.h>

#include "core/config.h"
#include "core/singleton.h"
#include "fuzz_check.h"
#include "fuzz_environment.h"
#include "guarded_bytes.h"
#include "io/io_tuio.h"
#include "widgets/osc_value.h"

namespace {

constexpr int max_taps = 3;
std::size_t g_queue_bound = 10;  // "maxqueue" under "/io/base/", read once
constexpr int max_depth = 16;  // bundles inside bundles, as the module reads them

void hand_on(zvr_iotuio& tuio, const osc::ReceivedPacket& packet, int depth) {
  if (packet.IsMessage()) {
    const osc::ReceivedMessage message(packet);
    if (std::strstr(message.AddressPattern(), "/tuio")) tuio.handle_osc_message(message);
    return;
  }
  if (depth >= max_depth) return;
  const osc::ReceivedBundle bundle(packet);
  for (auto e = bundle.ElementsBegin(); e != bundle.ElementsEnd(); ++e) {
    const osc::ReceivedPacket inner(e->Contents(), e->Size());
    hand_on(tuio, inner, depth + 1);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  zvr_fuzz::start_environment("tuio_message", zvr_fuzz::t_toolkit::base);
  SingletonAccessor<zvr_config> cfg;
  cfg->set_int("/io/tuio", "max_tap_count", max_taps);
  g_queue_bound = static_cast<std::size_t>(std::max(cfg->get_int("/io/base/", "maxqueue", 10), 1));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  // At the end of a page: oscpack, built without the sanitizers, faults on
  // any byte it reads past the packet.
  const zvr_fuzz::guarded_bytes buffer(data, size);
  const char* contents = reinterpret_cast<const char*>(buffer.data());
  if (!osc_packet_is_readable(contents, size)) return 0;  // the module drops it before any device

  zvr_iotuio tuio;
  try {
    hand_on(tuio, osc::ReceivedPacket(contents, static_cast<osc::osc_bundle_element_size_t>(size)), 0);
  } catch (const osc::Exception&) {
    // oscpack takes every packet that starts with '#' for a bundle; the
    // module catches its refusal the same way. What was handed on stays.
  }
  ZVR_FUZZ_CHECK(tuio.entries().empty());  // only dispatch makes entries here
  for (int tap = 0; tap < 100; ++tap)
    for (int value = 0; value < 5; ++value)
      ZVR_FUZZ_CHECK(tuio.queued_count(tap, value) <= g_queue_bound);
  tuio.dispatch_events();
  for (const auto& a : tuio.entries())
    for (const auto& b : a.second) {
      ZVR_FUZZ_CHECK(!tuio.key_text(a.first, b.first).empty());
      ZVR_FUZZ_CHECK(a.first >= 0 && a.first < max_taps);
      ZVR_FUZZ_CHECK(b.second.last_event.mode == io_mode_fix);
      ZVR_FUZZ_CHECK(b.second.last_event.device_tag == io_tag_tuio);
    }
  return 0;
}
