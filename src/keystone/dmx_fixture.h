#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include <wx/string.h>

class TiXmlElement;
class TiXmlNode;

// One DMX channel of a sub-fixture. Only the name and the value type drive
// the DMX grabber; the rest is kept so that fixture files round-trip.
struct zvr_fixturechannel {
  wxString name;  // "pre", "rgb", "rgbw", "rgb_sum", "post", or anything a file holds
  int32_t default_value = 0;
  int32_t highlight_value = 0;
  int32_t deflection_value = 0;
  bool is_16bit = false;
  int32_t low_byte = 0;
  int32_t fixture_type = 0;
  bool constant = false;
  bool htp = false;
  bool crossfade = false;
  bool invert = false;
  int32_t value_type = 0;  // 0 none, 1 red, 2 green, 3 blue, 4 white ("rgbw" only), 5 mean
  wxString range_name;
  int32_t start = 0;
  int32_t end = 0;
  bool use_for_auto_menus = false;
  bool centre = false;
  bool operator==(const zvr_fixturechannel& o) const;
};

// The channels one grabbed pixel drives.
struct zvr_subfixture {
  wxString name;
  std::vector<zvr_fixturechannel> channels;
  bool operator==(const zvr_subfixture& o) const { return name == o.name && channels == o.channels; }
};

// A DMX grabber's layout: sub-fixture k takes pixel k. Stored as
// "ZVR_DMX_Fixture" in keystone files and on its own in ".zvr_dmx_fixture" files.
struct zvr_fixture {
  wxString manufacturer;
  int32_t id_code = 0;
  wxString home_page;
  wxString short_name;
  wxString name;
  int32_t weight = 0;
  int32_t power = 0;
  wxString comment;
  int32_t matrix_width = 1;
  int32_t matrix_height = 1;
  int32_t dmx_start = 0;
  std::vector<zvr_subfixture> subfixtures;

  bool operator==(const zvr_fixture& o) const;
  // Replaces every field and the sub-fixture list from a "ZVR_DMX_Fixture" element.
  void read_xml(const TiXmlElement& element);
  // Appends "ZVR_DMX_Fixture" as the last child of the parent.
  void write_xml(TiXmlNode& parent) const;
};

// Fixture files. Saving reports G002 when the file cannot be written; loading
// reports G001 for a file that does not parse or holds no "ZVR_DMX_Fixture",
// and then leaves the fixture as it was. True on success.
bool zvr_save_fixture_file(const zvr_fixture& fixture, const std::string& path);
bool zvr_load_fixture_file(zvr_fixture& fixture, const std::string& path);
// The same over a text (the fuzz target's entry); the message names the source.
bool zvr_parse_fixture_text(zvr_fixture& fixture, const std::string& text, const std::string& source);
