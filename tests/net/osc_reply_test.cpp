// Replies of the OSC module reach a real UDP listener on 127.0.0.1, on one
// socket per destination, only while "sendingreply" is on.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <oscpack/osc/OscOutboundPacketStream.h>
#include <oscpack/osc/OscReceivedElements.h>

#include "core/config.h"
#include "core/process_state.h"
#include "core/singleton.h"
#include "net/osc_module.h"
#include "test_environment.h"
#include "udp_listener.h"

namespace {

// A bundle with the immediate time tag holding "/zvr/reply" with one string.
std::vector<char> reply_bundle(const char* text) {
  std::vector<char> buffer(8192);
  osc::OutboundPacketStream p(buffer.data(), buffer.size());
  p << osc::BeginBundleImmediate << osc::BeginMessage("/zvr/reply") << text << osc::EndMessage << osc::EndBundle;
  buffer.resize(p.Size());
  return buffer;
}

// The string argument of the one message of a received reply bundle.
std::string reply_text(const std::vector<char>& packet) {
  osc::ReceivedPacket received(packet.data(), static_cast<osc::osc_bundle_element_size_t>(packet.size()));
  if (!received.IsBundle()) return "(not a bundle)";
  osc::ReceivedBundle bundle(received);
  if (bundle.TimeTag() != 1) return "(time tag not immediate)";
  if (bundle.ElementCount() != 1) return "(element count)";
  osc::ReceivedMessage message(*bundle.ElementsBegin());
  if (std::string(message.AddressPattern()) != "/zvr/reply") return "(address)";
  return message.ArgumentsBegin()->AsString();
}

class OscReply : public ::testing::Test {
 protected:
  void SetUp() override {
    zvr_test::remove_config_files();
    cfg = std::make_unique<SingletonAccessor<zvr_config>>();
  }
  void TearDown() override {
    set_osc_module(nullptr);
    zvr_shutting_down = false;
    cfg.reset();
    zvr_test::remove_config_files();
  }
  // Replies go to the listener; nothing may reach the default address.
  void reply_to(const zvr_test::udp_listener& l, bool on = true) {
    (*cfg)->set_string("/osc/sendingreply/", "address", "127.0.0.1");
    (*cfg)->set_int("/osc/sendingreply/", "port", l.port());
    (*cfg)->set_bool("/osc/", "sendingreply", on);
  }
  std::unique_ptr<SingletonAccessor<zvr_config>> cfg;
};

TEST_F(OscReply, RepliesAreOffByDefaultAndNothingIsSentWhileOff) {
  zvr_osc osc;
  const std::vector<char> packet = reply_bundle("x");
  osc.send_reply(packet.data(), packet.size());  // keys missing: defaults, reply off
  EXPECT_FALSE((*cfg)->get_bool("/osc/", "sendingreply", true));
  EXPECT_EQ(osc.transmit_socket_count(), 0u);

  zvr_test::udp_listener listener;
  ASSERT_TRUE(listener.ok());
  reply_to(listener, false);
  osc.send_reply(packet.data(), packet.size());
  EXPECT_TRUE(listener.receive(300).empty());
  EXPECT_EQ(osc.transmit_socket_count(), 0u);
}

TEST_F(OscReply, ReplyArrivesWholeOnOneSocketPerDestination) {
  zvr_osc osc;
  zvr_test::udp_listener first, second;
  ASSERT_TRUE(first.ok() && second.ok());
  reply_to(first);
  for (const char* text : {"one", "two"}) {
    const std::vector<char> packet = reply_bundle(text);
    osc.send_reply(packet.data(), packet.size());
    const std::vector<char> got = first.receive(2000);
    EXPECT_EQ(got, packet) << text;
    EXPECT_EQ(reply_text(got), text);
  }
  EXPECT_EQ(osc.transmit_socket_count(), 1u);

  reply_to(second);  // a changed destination gets a socket of its own
  const std::vector<char> packet = reply_bundle("three");
  osc.send_reply(packet.data(), packet.size());
  EXPECT_EQ(reply_text(second.receive(2000)), "three");
  EXPECT_TRUE(first.receive(100).empty());
  EXPECT_EQ(osc.transmit_socket_count(), 2u);

  // sendCore straight to an address and port, as scripts send.
  osc.sendCore(0x7F000001u, first.port(), packet.data(), packet.size());
  EXPECT_EQ(first.receive(2000), packet);
  EXPECT_EQ(osc.transmit_socket_count(), 2u);
}

TEST_F(OscReply, ProgramWidePointerAndShutDown) {
  zvr_test::udp_listener listener;
  ASSERT_TRUE(listener.ok());
  reply_to(listener);
  const std::vector<char> packet = reply_bundle("p");
  EXPECT_EQ(osc_module(), nullptr);
  EXPECT_FALSE(osc_send_reply(packet.data(), packet.size()));
  {
    zvr_osc osc;
    set_osc_module(&osc);
    EXPECT_EQ(osc_module(), &osc);
    EXPECT_TRUE(osc_send_reply(packet.data(), packet.size()));
    EXPECT_EQ(listener.receive(2000), packet);

    zvr_shutting_down = true;  // nothing more goes out once the shut-down began
    EXPECT_TRUE(osc_send_reply(packet.data(), packet.size()));
    EXPECT_TRUE(listener.receive(300).empty());
    zvr_shutting_down = false;
    set_osc_module(nullptr);
  }
  EXPECT_FALSE(osc_send_reply(packet.data(), packet.size()));
  EXPECT_TRUE(listener.receive(100).empty());
}

TEST_F(OscReply, HostNamesResolveToHostOrderAddresses) {
  EXPECT_EQ(resolve_osc_host("127.0.0.1"), 0x7F000001u);
  EXPECT_EQ(resolve_osc_host("127.3.4.5"), 0x7F030405u);  // byte order of a dotted address
  EXPECT_EQ(resolve_osc_host("localhost"), 0x7F000001u);
  EXPECT_EQ(resolve_osc_host(""), 0u);
  EXPECT_EQ(resolve_osc_host(nullptr), 0u);
}

}  // namespace
