#pragma once
#include <array>
#include <cstdint>

#include <wx/string.h>

#include "keystone/dmx_fixture.h"

// The DMX grabber dialog's few numbers that generate a fixture layout: per
// pixel `before` passed-over channels, the pixel channels of the grab type,
// `after` passed-over channels.
struct t_dmx_layout {
  int32_t width = 0;   // pixels across, 0 to 100
  int32_t height = 0;  // pixels down, 0 to 100
  int32_t start = 0;   // 0-based DMX channel, 0 to 511
  int32_t before = 0;
  int32_t after = 0;
  int32_t grab_type = 0;  // 0 RGB, 1 RGBW, 2 RGB Sum

  int32_t pixel_channels() const { return grab_type == 0 ? 3 : grab_type == 1 ? 4 : grab_type == 2 ? 1 : 0; }
  int64_t channel_count() const {
    return static_cast<int64_t>(before + after + pixel_channels()) * width * height;
  }
};

// One cell of the 16 x 32 preview of a universe.
struct t_dmx_preview_cell {
  std::array<uint8_t, 3> background{{250, 250, 250}};
  wxString text;
  bool marked = false;
};
using t_dmx_preview = std::array<t_dmx_preview_cell, 512>;

// The fixture the layout describes (sub-fixtures of generated channels).
void zvr_build_fixture(const t_dmx_layout& layout, zvr_fixture& fixture);
// The layout a fixture shows; false (nothing changed) without a first
// sub-fixture that has channels.
bool zvr_layout_of_fixture(const zvr_fixture& fixture, t_dmx_layout& layout);
// The preview cells; false and nothing marked when the layout needs more
// than one universe. Marks past channel 511 wrap to the top.
bool zvr_dmx_preview(const t_dmx_layout& layout, t_dmx_preview& cells);
