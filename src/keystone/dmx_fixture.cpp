/*
 * Turns a fixture into XML attributes and back through TinyXML. Loading goes from a file or a text
 * to a document, then to its "ZVR_DMX_Fixture" child, from which read_xml fills the fixture, its
 * sub-fixtures and their channels; saving takes the same path backwards through write_xml. The
 * fixture is not touched until the document has parsed and the element is found, so a failed load
 * leaves it whole. The reading and writing halves share attribute names that have to stay in step,
 * or a value is lost on the round trip.
 */
#include "keystone/dmx_fixture.h"

#include <cstdlib>

#include <tinyxml.h>

#include "core/logging.h"
#include "core/text_codec.h"
#include "core/xml_file_reading.h"
#include "core/xml_file_writing.h"

namespace {

// A missing attribute gives an empty string, so callers need no null check of their own.
wxString text_of(const TiXmlElement& e, const char* name) {
  const char* t = e.Attribute(name);
  return t ? from_bytes(t) : wxString();
}
// atoi as the format has it: missing or no number reads 0.
int32_t int_of(const TiXmlElement& e, const char* name) {
  const char* t = e.Attribute(name);
  // Base 10 and stopping at the first character that is no digit: "12abc" reads 12, "abc" reads 0.
  return t ? static_cast<int32_t>(std::strtol(t, nullptr, 10)) : 0;
}
// Goes through the number, so "1" and "-1" are true, while the word "true" holds no digits and
// reads false. The writers put 1 or 0.
bool bool_of(const TiXmlElement& e, const char* name) { return int_of(e, name) != 0; }

void set_text(TiXmlElement& e, const char* name, const wxString& v) { e.SetAttribute(name, to_bytes(v)); }

// Takes every field from the element, so an absent attribute ends as 0, false or empty. A field
// added to the struct needs a line here, in write_channel and in operator==, or it drops out of
// saved files or comparisons.
zvr_fixturechannel read_channel(const TiXmlElement& e) {
  zvr_fixturechannel c;
  c.name = text_of(e, "Name");
  c.value_type = int_of(e, "ValueType");
  c.default_value = int_of(e, "DefaultValue");
  c.highlight_value = int_of(e, "HiliteValue");
  c.deflection_value = int_of(e, "DeflectionValue");
  c.is_16bit = bool_of(e, "Is16Bit");
  c.low_byte = int_of(e, "LowByte");
  c.fixture_type = int_of(e, "FixtureType");
  c.constant = bool_of(e, "Constant");
  c.htp = bool_of(e, "HTP");
  c.crossfade = bool_of(e, "Crossfade");
  c.invert = bool_of(e, "Invert");
  c.range_name = text_of(e, "RangeName");
  c.start = int_of(e, "Start");
  c.end = int_of(e, "End");
  c.use_for_auto_menus = bool_of(e, "UseForAutoMenus");
  c.centre = bool_of(e, "Centre");
  return c;
}

void write_channel(TiXmlElement& parent, const zvr_fixturechannel& c) {
  TiXmlElement e("ZVR_DMX_FixtureChannel");
  set_text(e, "Name", c.name);
  e.SetAttribute("ValueType", c.value_type);
  e.SetAttribute("DefaultValue", c.default_value);
  e.SetAttribute("HiliteValue", c.highlight_value);
  e.SetAttribute("DeflectionValue", c.deflection_value);
  e.SetAttribute("Is16Bit", c.is_16bit ? 1 : 0);
  e.SetAttribute("LowByte", c.low_byte);
  e.SetAttribute("FixtureType", c.fixture_type);
  e.SetAttribute("Constant", c.constant ? 1 : 0);
  e.SetAttribute("HTP", c.htp ? 1 : 0);
  e.SetAttribute("Crossfade", c.crossfade ? 1 : 0);
  e.SetAttribute("Invert", c.invert ? 1 : 0);
  set_text(e, "RangeName", c.range_name);
  e.SetAttribute("Start", c.start);
  e.SetAttribute("End", c.end);
  e.SetAttribute("UseForAutoMenus", c.use_for_auto_menus ? 1 : 0);
  e.SetAttribute("Centre", c.centre ? 1 : 0);
  // InsertEndChild stores a copy of the local element, so all attributes must be set before this
  // call; later changes to e would not reach the parent.
  parent.InsertEndChild(e);
}

}  // namespace

// Compares all the fields, including those the grabber does not use, so two channels are equal
// only if they would be saved alike.
bool zvr_fixturechannel::operator==(const zvr_fixturechannel& o) const {
  return name == o.name && default_value == o.default_value && highlight_value == o.highlight_value &&
         deflection_value == o.deflection_value && is_16bit == o.is_16bit && low_byte == o.low_byte &&
         fixture_type == o.fixture_type && constant == o.constant && htp == o.htp && crossfade == o.crossfade &&
         invert == o.invert && value_type == o.value_type && range_name == o.range_name && start == o.start &&
         end == o.end && use_for_auto_menus == o.use_for_auto_menus && centre == o.centre;
}

// The sub-fixtures compare in order, since their position decides which pixel they take: the same
// ones in another order make a different fixture.
bool zvr_fixture::operator==(const zvr_fixture& o) const {
  return manufacturer == o.manufacturer && id_code == o.id_code && home_page == o.home_page &&
         short_name == o.short_name && name == o.name && weight == o.weight && power == o.power &&
         comment == o.comment && matrix_width == o.matrix_width && matrix_height == o.matrix_height &&
         dmx_start == o.dmx_start && subfixtures == o.subfixtures;
}

// Absent numbers read 0 here too, so an element without a matrix size gives 0 x 0 and not the 1 x
// 1 of a newly made fixture.
void zvr_fixture::read_xml(const TiXmlElement& e) {
  manufacturer = text_of(e, "Manufacturer");
  id_code = int_of(e, "IdCode");
  home_page = text_of(e, "Homepage");
  short_name = text_of(e, "Shortname");
  name = text_of(e, "Name");
  weight = int_of(e, "Weight");
  power = int_of(e, "Power");
  comment = text_of(e, "Comment");
  // The spelling of these two names is part of the file format and matches write_xml; changed on
  // one side alone, the size would read back as 0.
  matrix_width = int_of(e, "Matrix_XSiyze");
  matrix_height = int_of(e, "Matrix_YSiyze");
  dmx_start = int_of(e, "Matrix_DMX_Start");
  // The loop below appends, so without this a second read into the same fixture would add to the
  // old sub-fixtures.
  subfixtures.clear();
  // From the first sub-fixture on, every following sibling counts, whatever its name.
  for (const TiXmlElement* s = e.FirstChildElement("ZVR_DMX_SubFixture"); s; s = s->NextSiblingElement()) {
    zvr_subfixture sub;
    sub.name = text_of(*s, "Name");
    // Channels follow the same rule as sub-fixtures: the first is found by name, and the element
    // siblings after it are taken whatever they are called.
    for (const TiXmlElement* c = s->FirstChildElement("ZVR_DMX_FixtureChannel"); c; c = c->NextSiblingElement())
      sub.channels.push_back(read_channel(*c));
    subfixtures.push_back(std::move(sub));
  }
}

// The parent may be a document, as when a fixture file is saved, or an element inside a larger
// file; both are TiXmlNode.
void zvr_fixture::write_xml(TiXmlNode& parent) const {
  TiXmlElement e("ZVR_DMX_Fixture");
  set_text(e, "Name", name);
  set_text(e, "Manufacturer", manufacturer);
  set_text(e, "Homepage", home_page);
  set_text(e, "Shortname", short_name);
  set_text(e, "Comment", comment);
  e.SetAttribute("IdCode", id_code);
  e.SetAttribute("Weight", weight);
  e.SetAttribute("Power", power);
  e.SetAttribute("Matrix_XSiyze", matrix_width);
  e.SetAttribute("Matrix_YSiyze", matrix_height);
  e.SetAttribute("Matrix_DMX_Start", dmx_start);
  for (const zvr_subfixture& sub : subfixtures) {
    TiXmlElement s("ZVR_DMX_SubFixture");
    set_text(s, "Name", sub.name);
    for (const zvr_fixturechannel& c : sub.channels) write_channel(s, c);
    // Inserted after its channels, because the insert copies the sub-fixture as it stands at this
    // moment.
    e.InsertEndChild(s);
  }
  parent.InsertEndChild(e);
}

bool zvr_parse_fixture_text(zvr_fixture& fixture, const std::string& text, const std::string& source) {
  TiXmlDocument doc;
  zvr_parse_xml(doc, text);
  if (doc.Error()) {
    log_error("G001: Fixture file " + source + " does not parse: " + doc.ErrorDesc());
    return false;
  }
  const TiXmlElement* e = doc.FirstChildElement("ZVR_DMX_Fixture");
  if (!e) {
    log_error("G001: Fixture file " + source + " holds no ZVR_DMX_Fixture");
    return false;
  }
  // The first change to the fixture, after both ways to fail have returned.
  fixture.read_xml(*e);
  return true;
}

bool zvr_load_fixture_file(zvr_fixture& fixture, const std::string& path) {
  TiXmlDocument doc;
  if (!zvr_load_xml_file(doc, path)) {
    log_error("G001: Fixture file " + path + " does not parse: " + doc.ErrorDesc());
    return false;
  }
  const TiXmlElement* e = doc.FirstChildElement("ZVR_DMX_Fixture");
  if (!e) {
    log_error("G001: Fixture file " + path + " holds no ZVR_DMX_Fixture");
    return false;
  }
  fixture.read_xml(*e);
  return true;
}

bool zvr_save_fixture_file(const zvr_fixture& fixture, const std::string& path) {
  TiXmlDocument doc;
  // With the document itself as parent the fixture becomes a top-level element, which is where the
  // two loading functions look for it.
  fixture.write_xml(doc);
  // Beside and renamed over: a save that stops half way leaves the old file.
  if (!write_xml_replacing(doc, path)) {
    log_error("G002: Fixture file " + path + " cannot be written");
    return false;
  }
  return true;
}
