#pragma once
#include <cstdint>
#include <string>

// An IPv4 endpoint as the OSC module holds it: address in host order, -1
// for any address; port -1 for any port.
struct osc_endpoint {
  int32_t address = -1;
  int32_t port = -1;
};

// Who leads among instances: the sign of (local - sender) on 32-bit
// addresses, wrapping, read signed. +1: the sender is lower and this
// instance's master; -1: the sender is a slave; 0: the same address.
int osc_peer_sign(uint32_t local_address, uint32_t sender_address);

// "a.b.c.d:port", with "<any>" for an address or a port of -1.
std::string osc_endpoint_text(const osc_endpoint& endpoint);

// The local endpoint this host uses to reach the sender (a UDP socket
// connected and read back). An address or port of 0 comes back as -1. False
// when the system gives none.
bool osc_local_endpoint_for(const osc_endpoint& sender, osc_endpoint& local);
