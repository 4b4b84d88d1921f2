// OSC packets as a widget receives them from the network: a message, or a
// bundle of messages and bundles (as deep as a packet can hold them), each
// read for its value with and without a message id argument and handed to a
// widget with a parent.
//   A packet that does not read whole is refused before oscpack sees it
//   (oscpack 1.1 reads past blobs its message does not hold); oscpack's own
//   checks refuse what else is malformed, never reading past the packet;
//   a widget's value stays in [0, 1].
#include <osc/OscReceivedElements.h>

#include <cstdint>

#include "fuzz_check.h"
#include "fuzz_environment.h"
#include "guarded_bytes.h"
#include "widgets/osc_value.h"
#include "widgets/widget.h"
#include "widget_registry_scope.h"

namespace {

constexpr int k_max_depth = 16;  // as deep as osc_packet_is_readable lets a packet through

class plain_widget : public zvr_widget {
 public:
  int32_t get_type_id() const override { return 22; }
};

void receive(const osc::ReceivedMessage& message, zvr_widget& widget) {
  for (const wxString& id : {wxString(), wxString("clip")}) {
    float v = 0.0f;
    read_osc_value(message, id, v);
    widget.receive_osc(message, id);
    if (!(widget.value >= 0.0 && widget.value <= 1.0)) zvr_fuzz::fail("an OSC value left [0, 1]");
  }
}

void receive_bundle(const osc::ReceivedBundle& bundle, zvr_widget& widget, int depth) {
  if (depth > k_max_depth) return;
  for (auto e = bundle.ElementsBegin(); e != bundle.ElementsEnd(); ++e) {
    if (e->IsBundle())
      receive_bundle(osc::ReceivedBundle(*e), widget, depth + 1);
    else
      receive(osc::ReceivedMessage(*e), widget);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  zvr_fuzz::start_environment("osc_value", zvr_fuzz::t_toolkit::base);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  // At the end of a page (so also aligned, as a receive buffer is, for the
  // sizes that pass): oscpack, built without the sanitizers, faults on any
  // byte it reads past the packet.
  const zvr_fuzz::guarded_bytes buffer(data, size);
  const char* contents = reinterpret_cast<const char*>(buffer.data());
  if (!osc_packet_is_readable(contents, size)) return 0;
  const zvr_fuzz::widget_registry_scope registry;
  {
    plain_widget parent, widget;
    widget.set_parent(zvr_wptr<zvr_widget>(&parent), 3);
    try {
      const osc::ReceivedPacket packet(contents, size);
      if (packet.IsBundle())
        receive_bundle(osc::ReceivedBundle(packet), widget, 0);
      else
        receive(osc::ReceivedMessage(packet), widget);
    } catch (const osc::Exception&) {
      // Refused as malformed: what the receiver does with it too.
    }
  }
  return 0;
}
