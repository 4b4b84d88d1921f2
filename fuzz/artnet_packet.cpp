// Datagrams as the Art-Net port takes them from the network, through the
// node's packet readers and the copy its DMX handler makes of a universe.
//   Nothing undefined happens whatever arrives; a DMX packet is taken only
//   whole, with 1 to 512 channels that lie inside the datagram; a poll reply
//   names at most four ports; what is read back is what the writer wrote.
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz_check.h"
#include "guarded_bytes.h"
#include "platform/artnet_node.h"

namespace artnet = zvr_platform::artnet;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  // At the end of a page, so that any read past the datagram faults.
  const zvr_fuzz::guarded_bytes datagram(data, size);
  const uint8_t* bytes = datagram.data();

  const uint16_t opcode = artnet::packet_opcode(bytes, size);
  artnet::dmx_packet dmx;
  if (artnet::parse_dmx(bytes, size, dmx)) {
    ZVR_FUZZ_CHECK(opcode == artnet::op_dmx);
    ZVR_FUZZ_CHECK(dmx.length >= 1 && dmx.length <= 512);
    ZVR_FUZZ_CHECK(dmx.data == bytes + artnet::dmx_header_size);
    ZVR_FUZZ_CHECK(artnet::dmx_header_size + dmx.length <= size);
    // The handler's copy into a universe of the DMX device.
    uint8_t frame[516] = {};
    std::memcpy(frame, dmx.data, dmx.length);
    // Written again, the universe reads back the same.
    const std::vector<uint8_t> again = artnet::make_dmx(dmx.port_address, dmx.sequence, dmx.data, dmx.length);
    artnet::dmx_packet back;
    ZVR_FUZZ_CHECK(artnet::parse_dmx(again.data(), again.size(), back));
    ZVR_FUZZ_CHECK(back.port_address == dmx.port_address);
    ZVR_FUZZ_CHECK(back.length >= dmx.length && back.length <= dmx.length + 1);
    ZVR_FUZZ_CHECK(std::memcmp(back.data, dmx.data, dmx.length) == 0);
  }
  artnet::poll_reply_fields reply;
  if (artnet::parse_poll_reply(bytes, size, reply)) {
    ZVR_FUZZ_CHECK(opcode == artnet::op_poll_reply);
    ZVR_FUZZ_CHECK(reply.port_count >= 0 && reply.port_count <= 4);
    ZVR_FUZZ_CHECK(reply.short_name.size() <= 18 && reply.long_name.size() <= 64);
    const std::vector<uint8_t> again = artnet::make_poll_reply(reply);
    ZVR_FUZZ_CHECK(again.size() == artnet::poll_reply_size);
  }
  return 0;
}
