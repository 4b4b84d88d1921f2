/*
 * Writes an OSC message into a byte buffer with oscpack and parses the same bytes again, so a test
 * hands over a message that has been through the wire format. Both constructors end in one shared
 * step that does the parsing. The message can be read for as long as the object lives.
 */
#pragma once
#include <memory>
#include <string>
#include <vector>

#include <oscpack/osc/OscOutboundPacketStream.h>
#include <oscpack/osc/OscReceivedElements.h>

namespace zvr_stest {

// A message as the OSC module hands it to a widget: built with the address
// and the arguments given, then read back.
class osc_request {
 public:
  template <class... A>
  explicit osc_request(const std::string& address, A... args) : buffer_(address.size() + 4096) {
    osc::OutboundPacketStream s(buffer_.data(), buffer_.size());
    s << osc::BeginMessage(address.c_str());
    ((s << args), ...);
    s << osc::EndMessage;
    finish(s);
  }
  osc_request(const std::string& address, const std::vector<std::string>& strings) : buffer_(address.size() + 4096) {
    // The address, type tags, arguments and padding must all fit into the buffer; oscpack throws
    // when they do not.
    osc::OutboundPacketStream s(buffer_.data(), buffer_.size());
    s << osc::BeginMessage(address.c_str());
    for (const std::string& text : strings) s << text.c_str();
    s << osc::EndMessage;
    finish(s);
  }
  const osc::ReceivedMessage& message() const { return *message_; }

 private:
  void finish(const osc::OutboundPacketStream& s) {
    // Cut to the bytes written before the packet is made: oscpack's received elements point into
    // this memory instead of copying it, so the buffer must not change size afterwards.
    buffer_.resize(s.Size());
    packet_ = std::make_unique<osc::ReceivedPacket>(buffer_.data(),
                                                     static_cast<osc::osc_bundle_element_size_t>(buffer_.size()));
    message_ = std::make_unique<osc::ReceivedMessage>(*packet_);
  }

  std::vector<char> buffer_;
  std::unique_ptr<osc::ReceivedPacket> packet_;
  std::unique_ptr<osc::ReceivedMessage> message_;
};

}  // namespace zvr_stest
