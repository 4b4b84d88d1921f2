/*
 * Builds one of three grabbers by element type number and hands it to the element list. Where a
 * dialog is asked for, the list is reached only after it was confirmed, so a cancelled one leaves
 * the list as it was and the new object dies with its shared pointer.
 */
#include "keystone/grabber_creation.h"

#include <memory>
#include <string>

#include "core/logging.h"
#include "keystone/grabber_artnet.h"
#include "keystone/grabber_dmx.h"
#include "keystone/grabber_ip.h"
#include "keystone/keystone_element_list.h"

namespace {
constexpr float new_grabber_position = 0.4f;
}

zvr_wptr<zvr_keystone2element> zvr_create_grabber(zvr_keystone_element_list& list, int32_t type, bool ask_settings) {
  std::shared_ptr<zvr_keystone2grabber> grabber;
  if (type == keystone_grabber_dmx) {
    grabber = std::make_shared<zvr_keystone2grabber_dmx>();
  } else if (type == keystone_grabber_artnet) {
    auto artnet = std::make_shared<zvr_keystone2grabber_artnet>();
    const bool configured =
        ask_settings ? artnet->show_settings_dialog() : artnet->apply_settings(t_artnet_grabber_settings{});
    if (!configured) return {};
    grabber = artnet;
  } else if (type == keystone_grabber_ip) {
    auto network = std::make_shared<zvr_keystone2grabber_ipsink>();
    // Only a confirmed dialog gives the size that lets the stream start.
    if (ask_settings) {
      if (!network->show_settings_dialog()) return {};
    } else {
      network->apply_settings(t_network_grabber_settings{});
    }
    // Returns ahead of the shared placement below: its position comes from the rectangle in its
    // settings, which 0.4 would overwrite.
    return list.add(network);
  } else {
    log_error("G008: No grabber of element type " + std::to_string(type));
    return {};
  }
  grabber->transX = new_grabber_position;
  grabber->transY = new_grabber_position;
  grabber->store_undo_checkpoints();
  return list.add(grabber);
}
