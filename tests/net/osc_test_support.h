#pragma once
// Settings and decoding shared by the OSC tests: a fresh configuration per
// test, and the messages of a received bundle read with oscpack.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <oscpack/osc/OscReceivedElements.h>

#include "core/config.h"
#include "core/process_state.h"
#include "core/singleton.h"
#include "net/osc_module.h"
#include "test_environment.h"
#include "udp_listener.h"

namespace zvr_test {

class osc_settings_fixture : public ::testing::Test {
 protected:
  void SetUp() override {
    remove_config_files();
    cfg = std::make_unique<SingletonAccessor<zvr_config>>();
    // No destination keeps its default (addresses off this host) in a test:
    // loopback's discard port until a test names its listener.
    for (const char* section : {"/osc/sending/", "/osc/sendingreply/", "/osc/broadcast/"})
      config().set_string(section, "address", "127.0.0.1");
    for (const char* section : {"/osc/sending/", "/osc/sendingreply/", "/osc/receiving/"})
      config().set_int(section, "port", 9);
  }
  void TearDown() override {
    set_osc_module(nullptr);
    zvr_shutting_down = false;
    cfg.reset();
    remove_config_files();
  }
  zvr_config& config() { return **cfg; }
  // Every destination points at 127.0.0.1 and the listener's port, set
  // before anything is sent.
  void all_destinations_to(const udp_listener& l) {
    config().set_string("/osc/sending/", "address", "127.0.0.1");
    config().set_int("/osc/sending/", "port", l.port());
    config().set_string("/osc/sendingreply/", "address", "127.0.0.1");
    config().set_int("/osc/sendingreply/", "port", l.port());
    config().set_string("/osc/broadcast/", "address", "127.0.0.1");
    config().set_int("/osc/receiving/", "port", l.port());
  }
  std::unique_ptr<SingletonAccessor<zvr_config>> cfg;
};

// True once done() holds, polling for up to timeout_ms.
inline bool eventually(const std::function<bool()>& done, int timeout_ms = 5000) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// The messages of a bundle with the immediate time tag; fails the test for
// anything else. The messages point into packet, which must outlive them.
inline std::vector<osc::ReceivedMessage> bundle_messages(const std::vector<char>& packet) {
  std::vector<osc::ReceivedMessage> messages;
  if (packet.empty()) {
    ADD_FAILURE() << "no packet";
    return messages;
  }
  osc::ReceivedPacket received(packet.data(), static_cast<osc::osc_bundle_element_size_t>(packet.size()));
  if (!received.IsBundle()) {
    ADD_FAILURE() << "not a bundle";
    return messages;
  }
  osc::ReceivedBundle bundle(received);
  EXPECT_EQ(bundle.TimeTag(), 1u);
  for (auto e = bundle.ElementsBegin(); e != bundle.ElementsEnd(); ++e) messages.emplace_back(*e);
  return messages;
}

}  // namespace zvr_test
