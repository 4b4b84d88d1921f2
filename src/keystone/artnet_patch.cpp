/*
 * Turns a patch element from XML into a table that copies pixels of an RGBA grab to chosen output
 * channels. zvr_read_patch_file and zvr_parse_patch_text hand out the element, read() checks it
 * against the grab's size and formats and rebuilds the table, and apply() runs the table over a
 * grab. Output offsets are limited in read(); input offsets are checked in apply(), where the
 * grab's byte count is known.
 */
#include "keystone/artnet_patch.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include <wx/string.h>

#include <tinyxml.h>

#include "core/logging.h"
#include "core/xml_file_reading.h"
#include "keystone/grabber_pixel_values.h"

namespace {

// False means the attribute is absent, and out then keeps its value. Text that is no number still
// counts as present and reads as 0.
bool int_attribute(const TiXmlElement& e, const char* name, int32_t& out) {
  const char* t = e.Attribute(name);
  if (!t) return false;
  out = static_cast<int32_t>(std::strtol(t, nullptr, 10));
  return true;
}

std::unique_ptr<TiXmlElement> patch_element_of(const TiXmlDocument& doc, const std::string& source) {
  if (doc.Error()) {
    log_error("G003: Patch file " + source + " does not parse: " + doc.ErrorDesc());
    return nullptr;
  }
  const TiXmlElement* e = doc.FirstChildElement("Zorvander_ARTNETPatch");
  if (!e) {
    log_error("G003: Patch file " + source + " holds no Zorvander_ARTNETPatch");
    return nullptr;
  }
  // The document is a local of the caller and dies with it, so a deep copy, Pixel children
  // included, goes out.
  return std::make_unique<TiXmlElement>(*e);
}

}  // namespace

bool zvr_artnet_patch::read(const TiXmlElement* patch, int32_t grab_width, int32_t grab_height) {
  std::string report = "patch_readfile:";
  if (!patch) return false;  // "no patch_as_xml_element pointer": nothing to report
  const TiXmlElement* section = patch->FirstChildElement("Section");
  if (!section) {
    log_error(report + "no section found");
    return false;
  }
  int32_t size_x = 0, size_y = 0;
  int_attribute(*section, "SizeX", size_x);
  int_attribute(*section, "SizeY", size_y);
  // A missing size attribute stays 0 and so fails against a grab of any real size.
  if (size_y != grab_height) {
    log_error(report + "Pixel height must be " + std::to_string(size_y) + " / Current grabber size is " +
              std::to_string(grab_height));
    return false;
  }
  if (size_x != grab_width) {
    log_error(report + "Pixel width must be " + std::to_string(size_x) + " / Current grabber size is " +
              std::to_string(grab_width));
    return false;
  }
  const char* in = section->Attribute("InFormat");
  const char* out = section->Attribute("OutFormat");
  if (!in || std::strcmp(in, "RGBA") != 0) {
    log_error(report + "input format must be RGBA");
    return false;
  }
  const bool rgbw = out && std::strcmp(out, "RGBW") == 0;
  if (!rgbw && !(out && std::strcmp(out, "RGB") == 0)) {
    log_error(report + "output format must be RGBW");
    return false;
  }
  // Cleared after the last refusal; doing it earlier would lose the table in use when a new patch
  // does not fit.
  clear();
  int count = 0;
  int outside = 0;
  for (const TiXmlElement* p = section->FirstChildElement("Pixel"); p; p = p->NextSiblingElement()) {
    ++count;
    int32_t x = 0, y = 0, input = 0, output = 0;
    const char* missing = nullptr;
    if (!int_attribute(*p, "X", x)) missing = "missing x value";
    else if (!int_attribute(*p, "Y", y)) missing = "missing y value";
    else if (!int_attribute(*p, "InputOffset", input)) missing = "missing InputOffset value";
    else if (!int_attribute(*p, "OutputOffset", output)) missing = "missing OutputOffset value";
    if (missing) {
      log_info_text(wxString::Format("pixel %d%s", count, missing));
      continue;
    }
    const int32_t length = rgbw ? 4 : 3;
    // With 131072 channels the last start is 131069 for RGB and 131068 for RGBW. Subtracting from
    // the limit, not adding to output, keeps a huge offset from overflowing.
    if (output < 0 || output > artnet_patch_max_output - length) {
      ++outside;
      continue;
    }
    // With SizeX 100, the pixel at X 5, Y 2 gets key 205. A later pixel with the same key replaces
    // the earlier one.
    t_patch_pixel& px = pixels[static_cast<int32_t>(static_cast<int64_t>(x) + static_cast<int64_t>(size_x) * y)];
    px.input_offset = input;
    px.output_offset = output;
    px.input_length = 4;
    px.output_length = length;
    px.rgbw = rgbw;
  }
  if (outside > 0)
    log_error(wxString::Format("G003: Art-Net patch pixels sent past 256 universes or before the first channel left out: %d",
                               outside));
  output_size = 0;
  // The end of the furthest pixel, not a sum of lengths: a single RGB pixel at offset 9 gives 12,
  // and apply() leaves the nine bytes before it at zero.
  for (const auto& [key, px] : pixels) output_size = std::max(output_size, px.output_offset + px.output_length);
  return true;
}

bool zvr_artnet_patch::apply(const uint8_t* rgba, std::size_t grab_bytes, std::vector<uint8_t>& out) const {
  out.assign(static_cast<std::size_t>(output_size > 0 ? output_size : 0), 0);
  for (const auto& [key, px] : pixels) {
    // Added in 64 bits, since an offset near the 32-bit limit would wrap and pass the test.
    const int64_t in_end = static_cast<int64_t>(px.input_offset) + px.input_length;
    const int64_t out_end = static_cast<int64_t>(px.output_offset) + px.output_length;
    if (px.input_offset < 0 || px.input_length != 4 || in_end > static_cast<int64_t>(grab_bytes) ||
        px.output_offset < 0 || out_end > static_cast<int64_t>(out.size()))
      return false;
    const uint8_t* p = rgba + px.input_offset;
    uint8_t* o = out.data() + px.output_offset;
    o[0] = p[0];
    o[1] = p[1];
    o[2] = p[2];
    // The grab's alpha byte is not used; white is computed from the three colours.
    if (px.rgbw) o[3] = grabber_rgbw_white(p[0], p[1], p[2]);
  }
  return true;
}

std::unique_ptr<TiXmlElement> zvr_read_patch_file(const std::string& path) {
  TiXmlDocument doc;
  // A failed load shows up as doc.Error() in patch_element_of.
  zvr_load_xml_file(doc, path);
  return patch_element_of(doc, path);
}

std::unique_ptr<TiXmlElement> zvr_parse_patch_text(const std::string& text, const std::string& source) {
  TiXmlDocument doc;
  zvr_parse_xml(doc, text);
  return patch_element_of(doc, source);
}
