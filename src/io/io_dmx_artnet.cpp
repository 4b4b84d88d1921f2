// The DMX device's Art-Net node: opened from the settings, read on a thread
// of its own, closed before it is opened again.
#include <cstring>
#include <exception>

#include "core/config.h"
#include "core/logging.h"
#include "core/singleton.h"
#include "io/artnet_receiver_thread.h"
#include "io/io_dmx.h"
#include "platform/artnet_node.h"

namespace {
// Called on the receiver thread for every ArtDmx on one of the node's ports.
void artnet_dmx_handler(int port, const uint8_t* data, std::size_t length) {
  try {
    uint8_t frame[dmx_universe_bytes] = {};  // channels beyond the received ones read 0
    std::memcpy(frame, data, std::min<std::size_t>(length, dmx_channels));
    if (zvr_iodmx* device = zvr_iodmx_instance()) device->post_input_frame(port, frame);
  } catch (...) {
    // The packet is lost, the input goes on.
  }
}
}  // namespace

bool zvr_iodmx::open_artnet_input() {
  close_artnet_input();
  SingletonAccessor<zvr_config> cfg;
  const char* section = "/io/dmx/artnet/";
  if (!cfg->get_bool(section, "open_artnet", false)) return true;
  const wxString interface_text = cfg->get_string(section, "networkinterface", "2.0.0.2");
  const bool receive_local = cfg->get_bool(section, "receive_local", true);
  const wxString short_name = cfg->get_string(section, "shortname", "Zorvander1");
  const wxString long_name = cfg->get_string(section, "longname", "Zorvander Mediaserver Long Name");
  const int subnet = cfg->get_int(section, "subnet", 0);
  const int first_universe = cfg->get_int(section, "firstuniverse", 1);
  const int universe_count = cfg->get_int(section, "universe_count", 1);
  // Where the output and the node's announcement go; empty: the interface's
  // broadcast address.
  const wxString output_address = cfg->get_string(section, "output_address", "");

  const wxScopedCharBuffer interface_bytes = interface_text.mb_str();
  const std::string interface_address = interface_bytes.data() ? interface_bytes.data() : "";
  auto node = std::make_unique<zvr_platform::artnet_node>(interface_address);
  if (!node->valid()) {
    log_error(std::string("Unable to open artnet interface:") + " (Art-Net) " + node->error());
    return false;
  }
  node->allow_receiving_from_localhost(receive_local);
  node->set_dmx_handler(artnet_dmx_handler);
  node->set_short_name(std::string(short_name.utf8_str()));
  node->set_long_name(std::string(long_name.utf8_str()));
  node->set_node_type(zvr_platform::artnet_node::type_node);
  node->set_subnet_addr(subnet);
  // Ports beyond the node's four are refused by it.
  for (int p = 0; p < universe_count; ++p) {
    node->set_port_type(p, zvr_platform::artnet_node::port_output_enabled, 0);
    node->set_port_addr(p, zvr_platform::artnet_node::direction_output, (first_universe + p) & 0xFF);
  }
  node->set_send_address(std::string(output_address.utf8_str()));
  if (!node->start()) {
    // The operator learns which port and why, not only that it failed.
    log_error("IO002: Cannot open Art-Net. Port maybe taken? (" + node->error() + ")");
    return false;
  }
  artnet_node_ = std::move(node);
  artnet_thread_ = std::make_unique<artnet_dmxreceiverthread>(*artnet_node_);
  log_info_text("Started artnet on " + interface_text);
  return true;
}

void zvr_iodmx::close_artnet_input() {
  try {
    artnet_thread_.reset();  // waits for the thread before its node goes
    if (artnet_node_) {
      artnet_node_->stop();
      artnet_node_.reset();
    }
  } catch (const std::exception&) {
    log_error("IO0004: Art-Net shutdown exception");
    return;
  }
  std::lock_guard<std::recursive_mutex> lock(dmx_mutex_);
  artnet_send_queue_.clear();
}
