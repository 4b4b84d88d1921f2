#pragma once
#include <cstdint>

#include "keystone/colour_grabber.h"
#include "keystone/dmx_fixture.h"

// Drives DMX fixtures on universe 0 of the DMX device: every frame the
// corrected grab feeds its fixture layout, pixel k the channels of
// sub-fixture k from `dmx_start_value` on. Saved as "Keystone2Grabber_DMX".
// Main thread only.
class zvr_keystone2grabber_dmx : public zvr_keystone2grabber_colour {
 public:
  zvr_keystone2grabber_dmx();
  ~zvr_keystone2grabber_dmx() override = default;

  void save_xml(TiXmlElement* parent) override;
  void load_xml(const TiXmlElement* element, int32_t offset) override;
  void before_draw_and_render() override;
  // Its settings are the fixture, edited through the control panel.
  bool show_settings_dialog() override { return true; }

  // The layout's channels for the pixels (R, G, B, A each) onto the device.
  // Sub-fixtures beyond the pixels send nothing (G007, once per layout).
  void write_channels(const uint8_t* rgba, std::size_t pixels);

  int32_t dmx_sendtype = 0;  // 0 send, 1 preview only
  int32_t dmx_start_value = 0;
  zvr_fixture fixture;

 private:
  std::size_t reported_layout_ = 0;  // sub-fixture count last reported as too many
};
