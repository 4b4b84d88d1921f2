#pragma once
#include <atomic>
#include <thread>

namespace zvr_platform {
class artnet_node;
}

// Lets the Art-Net node read the network until it is destroyed; the node's
// DMX handler runs on this thread. The node must outlive it.
class artnet_dmxreceiverthread {
 public:
  explicit artnet_dmxreceiverthread(zvr_platform::artnet_node& node);
  // Asks the thread to stop and waits for it.
  ~artnet_dmxreceiverthread();
  artnet_dmxreceiverthread(const artnet_dmxreceiverthread&) = delete;
  artnet_dmxreceiverthread& operator=(const artnet_dmxreceiverthread&) = delete;

 private:
  void Entry();

  zvr_platform::artnet_node& node_;
  std::atomic<bool> stop_{false};  // the owner writes, the thread reads
  std::thread thread_;
};
