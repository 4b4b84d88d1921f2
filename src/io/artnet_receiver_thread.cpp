#include "io/artnet_receiver_thread.h"

#include <exception>

#include "platform/artnet_node.h"

namespace {
// The node waits this long for a packet, so a stop is seen within it; a
// packet is handled as soon as it arrives.
constexpr int wait_ms = 20;
}  // namespace

artnet_dmxreceiverthread::artnet_dmxreceiverthread(zvr_platform::artnet_node& node)
    : node_(node), thread_([this] { Entry(); }) {}

artnet_dmxreceiverthread::~artnet_dmxreceiverthread() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
}

void artnet_dmxreceiverthread::Entry() {
  while (!stop_.load()) {
    try {
      if (node_.read(wait_ms) < 0) return;  // the node was stopped
    } catch (const std::exception&) {
      // A handler's failure costs that packet, not the input.
    }
  }
}
