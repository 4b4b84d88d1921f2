#pragma once
#include <cstdint>
#include <vector>

#include "keystone/colour_matrix.h"
#include "keystone/keystone_grabber.h"

class TiXmlElement;

// The part the pixel-sending grabbers share: an RGBA grab that passes the
// colour matrix (sized with the grab) and shows as a preview texture.
// Main thread only, GL context current for the grab.
class zvr_keystone2grabber_colour : public zvr_keystone2grabber {
 public:
  explicit zvr_keystone2grabber_colour(int32_t type);
  ~zvr_keystone2grabber_colour() override;

  bool bind_preview_texture() override;
  void set_grab_size(int32_t width, int32_t height) override;

  zvr_colormatrix_control colour_matrix;
  uint32_t preview_texture = 0;

 protected:
  // This frame's grab through the colour matrix into `rgba` (4 bytes a
  // pixel), uploaded as the preview. The pixel count; 0 without a grab.
  std::size_t grab_corrected(std::vector<uint8_t>& rgba);
  // An int attribute into `out`; false (out kept) when it is missing.
  static bool read_int(const TiXmlElement& e, const char* name, int32_t& out);
};
