#pragma once
#include <cstdint>
#include <optional>
#include <vector>

#include <wx/string.h>

// How the DMX and Art-Net grabbers turn one R, G, B pixel into channel bytes.

// The white of an RGBW output: the grey level (R + G + B) / 3 for a pixel
// whose three components are equal, 0 for every other pixel. Kept as the
// fixtures in use were set up for it, though a mixed colour gets no white.
uint8_t grabber_rgbw_white(uint8_t r, uint8_t g, uint8_t b);
// The Art-Net "RGB Sum" byte, in single precision.
uint8_t grabber_rgb_sum_float(uint8_t r, uint8_t g, uint8_t b);
// What a DMX fixture channel of that name and value type gets; none leaves
// the DMX channel as it is.
std::optional<uint8_t> grabber_dmx_channel_value(const wxString& name, int32_t value_type, uint8_t r, uint8_t g,
                                                 uint8_t b);

// The Art-Net output bytes of pixels (R, G, B, A each) by output type: 0 RGB
// (3 a pixel), 1 RGBW (4), 2 RGB Sum (1); any other type gives nothing.
std::vector<uint8_t> grabber_pack_output(const uint8_t* rgba, std::size_t pixels, int32_t output_type);
