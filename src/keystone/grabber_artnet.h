#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "keystone/artnet_patch.h"
#include "keystone/colour_grabber.h"

// What the Art-Net grabber's settings dialog sets.
struct t_artnet_grabber_settings {
  int32_t width = 16;
  int32_t height = 16;
  int32_t universe = 0;     // 0 to 255: the universe numbers Art-Net output carries here
  int32_t offset = 0;       // 0 to 100
  int32_t output_type = 0;  // 0 RGB, 1 RGBW, 2 RGB Sum
};

// Pixel mapping to Art-Net: every frame the corrected grab is packed by the
// output type (or a patch) and queued into the DMX device's Art-Net output,
// from `dmx_offset` of universe `universe_start` on, spilling into the
// following universes. Saved as "Keystone2Grabber_ARTNET". Main thread only.
class zvr_keystone2grabber_artnet : public zvr_keystone2grabber_colour {
 public:
  static constexpr int32_t max_universe = 255;

  zvr_keystone2grabber_artnet();
  ~zvr_keystone2grabber_artnet() override;  // out of line: the patch element is incomplete here

  void save_xml(TiXmlElement* parent) override;
  // The "Keystone2Grabber_ARTNET" element; errors are reported.
  void load_xml(const TiXmlElement* element, int32_t offset) override;
  void before_draw_and_render() override;
  bool show_settings_dialog() override;

  // The dialog's values: refused (G004) with a universe or offset outside
  // what is carried, and a side of 0 clears the grab size. True when taken.
  bool apply_settings(const t_artnet_grabber_settings& settings);
  // A patch element (copied) for the table; null keeps the previous one.
  void set_patch(std::unique_ptr<TiXmlElement> patch);
  // Rebuilds the table from the kept element.
  void patch_readfile();
  // The bytes queued in the last frame, for checks.
  const std::vector<uint8_t>& last_output() const { return last_output_; }

  int32_t dmx_offset = 0;
  int32_t universe_start = 0;
  int32_t output_type = 0;
  zvr_artnet_patch patch;
  std::unique_ptr<TiXmlElement> patch_element;
  // The file the page's "Set Patchfile" last read into it; empty when none was.
  wxString patch_file;

 private:
  void rename();
  std::vector<uint8_t> last_output_;
  bool spill_reported_ = false;
};
