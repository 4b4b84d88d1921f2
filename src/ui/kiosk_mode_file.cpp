#include "ui/kiosk_mode_file.h"

#include <fstream>
#include <sstream>

#include <tinyxml.h>

#include "core/text_codec.h"
#include "core/xml_file_reading.h"

namespace {

wxString attribute(const TiXmlElement& e, const char* name, TiXmlEncoding encoding) {
  const char* value = e.Attribute(name);
  if (!value) return wxString();
  return encoding == TIXML_ENCODING_UTF8 ? wxString::FromUTF8(value) : wxString(value, wxConvISO8859_1);
}

TiXmlEncoding kiosk_mode_encoding(const std::string& xml) {
  return is_utf8(xml) ? TIXML_ENCODING_UTF8 : TIXML_ENCODING_LEGACY;
}

}  // namespace

std::vector<t_kiosk_mode_entry> parse_kiosk_mode_entries(const std::string& xml) {
  std::vector<t_kiosk_mode_entry> entries;
  TiXmlDocument document;
  if (!zvr_parse_xml(document, xml)) return entries;
  const TiXmlElement* root = document.FirstChildElement();
  if (!root) return entries;
  const TiXmlEncoding encoding = kiosk_mode_encoding(xml);
  for (const TiXmlElement* e = root->FirstChildElement(); e; e = e->NextSiblingElement())
    entries.push_back({attribute(*e, "EntryTitle", encoding), attribute(*e, "EntryCommand", encoding),
                       attribute(*e, "EntryDescription", encoding)});
  return entries;
}

std::vector<t_kiosk_mode_entry> read_kiosk_mode_file(const wxString& path) {
  std::ifstream in(std::string(path.fn_str()), std::ios::binary);
  if (!in) return {};
  std::stringstream text;
  text << in.rdbuf();
  return parse_kiosk_mode_entries(text.str());
}
