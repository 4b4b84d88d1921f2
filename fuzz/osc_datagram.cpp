// OSC datagrams as the receive port takes them from the network, through
// the module's dispatch and the frame's drain: the check that a packet reads
// whole, bundles, every fixed address (simulated messages, time signal, MIDI
// time code, sync, log commands, show and keystone loading) and the widget
// fallback with its track snapshot blob.
//   Nothing undefined happens whatever arrives; a datagram that does not
//   read whole is counted as dropped and reaches no handler; only existing
//   files of the loader's kind are handed to a loader; the drain leaves the
//   queue empty; a widget's value stays in [0, 1]; the receive thread's
//   count of messages to an address known to answer nothing takes exactly
//   the messages to that address.
// Every address resolves to the input's one widget here; the resolver
// itself is the osc_address target's.
#include <tinyxml.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "core/config.h"
#include "core/singleton.h"
#include "fuzz_check.h"
#include "fuzz_environment.h"
#include "guarded_bytes.h"
#include "net/osc_dispatch.h"
#include "net/osc_links.h"
#include "net/osc_module.h"
#include "net/osc_unknown_addresses.h"
#include "widgets/osc_value.h"
#include "widgets/widget.h"
#include "widget_registry_scope.h"

namespace {

class plain_widget : public zvr_widget {
 public:
  int32_t get_type_id() const override { return 22; }
};

plain_widget* g_widget = nullptr;  // the input's widget, which every address names
int g_handled = 0;                  // calls into the links and the widget for this input

class counting_widget : public plain_widget {
 public:
  bool receive_osc(const osc::ReceivedMessage& message, const wxString& message_id) override {
    ++g_handled;
    return zvr_widget::receive_osc(message, message_id);
  }
};

zvr_osc& module() {
  static std::unique_ptr<zvr_osc> m;
  if (!m) m = std::make_unique<zvr_osc>();
  return *m;
}

void install_links() {
  t_osc_links& l = osc_links();
  l.load_showfile = [](const wxString& path) {
    ++g_handled;
    ZVR_FUZZ_CHECK(osc_loadable_file(path, osc_showfile_extensions()));
  };
  l.load_keystone_file = [](const wxString& path) {
    ++g_handled;
    ZVR_FUZZ_CHECK(osc_loadable_file(path, osc_keystone_extensions()));
  };
  l.tuio_message = [](const osc::ReceivedMessage&) { ++g_handled; };
  l.simulate_io_event = [](const wxString&) { ++g_handled; };
  l.decode_midi_timecode = [](int rate, uint8_t, uint8_t, uint8_t, uint8_t) {
    ++g_handled;
    ZVR_FUZZ_CHECK(rate >= 0 && rate <= 3);
  };
  l.impose_frame_time = [](int32_t, int32_t hold, std::optional<double>) {
    ++g_handled;
    ZVR_FUZZ_CHECK(hold == 250);
  };
  // Held: the frames of the drain send no time signal of their own.
  l.time_hold = [] { return 1; };
  l.stopwatch_ms = [] { return 0; };
  l.log_window_exists = [] { return true; };
  l.show_log_window = [] {};
  l.resolve_widget = [](const wxString&) { return zvr_wptr<zvr_widget>(g_widget); };
  l.load_active_track = [](const TiXmlElement& track, int32_t) {
    ++g_handled;
    ZVR_FUZZ_CHECK(std::strcmp(track.Value(), "Track") == 0);
  };
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  zvr_fuzz::start_environment("osc_datagram", zvr_fuzz::t_toolkit::base);
  {
    SingletonAccessor<zvr_config> cfg;
    // Made with receiving off (no thread, no port); every message is then
    // dispatched as with it on. Nothing leaves this host, and replies and
    // updates stay off.
    cfg->set_bool("/osc/", "receive", false);
    for (const char* section : {"/osc/sending/", "/osc/sendingreply/", "/osc/broadcast/"})
      cfg->set_string(section, "address", "127.0.0.1");
    for (const char* section : {"/osc/sending/", "/osc/sendingreply/", "/osc/receiving/"})
      cfg->set_int(section, "port", 9);
    module();
    cfg->set_bool("/osc/", "receive", true);
    cfg->set_bool("/osc/", "sendingreply", false);
    cfg->set_bool("/osc/", "send", false);
    cfg->set_bool("/osc/", "dump_received", true);
    cfg->set_bool("/osc/broadcast/", "timesync", true);
    cfg->set_bool("/osc/broadcast/", "force_listen_timesync_regardless_ip", true);
    cfg->set_bool("/osc/rs232/", "translate_int", true);
    cfg->set_int("/stability/", "loglevel", 2);
  }
  install_links();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  // At the end of a page: oscpack and liblzf, built without the sanitizers,
  // fault on any byte they read past the datagram.
  const zvr_fuzz::guarded_bytes buffer(data, size);
  const char* contents = reinterpret_cast<const char*>(buffer.data());
  const bool readable = osc_packet_is_readable(contents, size);
  const zvr_fuzz::widget_registry_scope registry;
  {
    counting_widget widget;
    g_widget = &widget;
    g_handled = 0;
    zvr_osc& m = module();
    const uint64_t dropped = m.dropped_datagrams();
    // A sender other than this host (127.0.0.2 is higher: a slave).
    m.dispatch_packet(contents, size, {static_cast<int32_t>(0x7F000002u), 9});
    if (!readable) {
      ZVR_FUZZ_CHECK(m.dropped_datagrams() == dropped + 1);
      // A bundle's elements before the one that does not read are handled.
      if (!osc_is_bundle(contents, size)) ZVR_FUZZ_CHECK(g_handled == 0);
    }
    // Simulated messages made above wait in the queue for the frame's drain.
    m.process_frame();
    ZVR_FUZZ_CHECK(m.queued_packets() == 0);
    ZVR_FUZZ_CHECK(widget.value >= 0.0 && widget.value <= 1.0);
    g_widget = nullptr;
  }
  {
    // The datagram's address (its bytes up to the first NUL) remembered as
    // answering nothing: the receive thread counts the datagram exactly when
    // it is a message to it.
    osc_unknown_addresses unknown;
    const void* end = size > 0 ? std::memchr(contents, '\0', size) : nullptr;
    const bool message = end && contents[0] == '/' &&
                         static_cast<std::size_t>(static_cast<const char*>(end) - contents) <= osc_unknown_addresses::remembered_address_max;
    const std::string address = end ? std::string(contents, static_cast<const char*>(end)) : std::string();
    unknown.count(address, osc_unknown_addresses::t_memory::name_generation, 1);
    ZVR_FUZZ_CHECK(unknown.count_remembered(contents, size, 1) == message);
    ZVR_FUZZ_CHECK(!unknown.count_remembered(contents, size, 2));
  }
  return 0;
}
