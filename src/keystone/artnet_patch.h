#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class TiXmlElement;

// One pixel of an Art-Net patch: its four RGBA bytes at input_offset of the
// grab become output_length bytes at output_offset of the output.
struct t_patch_pixel {
  int32_t input_offset = 0;
  int32_t output_offset = 0;
  int32_t input_length = 4;
  int32_t output_length = 3;  // 3 RGB, 4 RGBW
  bool rgbw = false;
};

// What 256 universes of 512 channels hold: no output reaches further.
constexpr int32_t artnet_patch_max_output = 256 * 512;

// The patch table a "Zorvander_ARTNETPatch" element describes for a grab of
// a given size, keyed by pixel index X + SizeX * Y.
struct zvr_artnet_patch {
  std::map<int32_t, t_patch_pixel> pixels;
  int32_t output_size = 0;  // largest output offset + output length, at most artnet_patch_max_output

  bool empty() const { return pixels.empty(); }
  void clear() {
    pixels.clear();
    output_size = 0;
  }
  // Rebuilds the table from the element's first "Section". A section that
  // does not fit the grab (size, formats) is reported once ("patch_readfile:
  // ...") and leaves the table as it was; pixels that lack an attribute are
  // skipped with an information line, pixels whose output lies before the
  // first channel or past artnet_patch_max_output are left out and counted
  // in one report (G003). True when the table was rebuilt.
  bool read(const TiXmlElement* patch, int32_t grab_width, int32_t grab_height);
  // The output bytes of a grab of grab_bytes RGBA bytes. An entry that
  // reaches outside the grab or the output ends the visit and false is
  // returned: the caller drops the table (the bytes written so far still go).
  bool apply(const uint8_t* rgba, std::size_t grab_bytes, std::vector<uint8_t>& out) const;
};

// A patch file's "Zorvander_ARTNETPatch" element, or null with G003 reported
// when the file does not parse or holds none.
std::unique_ptr<TiXmlElement> zvr_read_patch_file(const std::string& path);
std::unique_ptr<TiXmlElement> zvr_parse_patch_text(const std::string& text, const std::string& source);
