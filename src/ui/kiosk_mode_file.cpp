#include "ui/kiosk_mode_file.h"

#include <fstream>
#include <sstream>

#include <tinyxml.h>

namespace {

wxString attribute(const TiXmlElement& e, const char* name) {
  const char* value = e.Attribute(name);
  return value ? wxString::FromUTF8(value) : wxString();
}

}  // namespace

std::vector<t_kiosk_mode_entry> parse_kiosk_mode_entries(const std::string& xml) {
  std::vector<t_kiosk_mode_entry> entries;
  TiXmlDocument document;
  document.Parse(xml.c_str(), nullptr, TIXML_ENCODING_UTF8);
  if (document.Error()) return entries;
  const TiXmlElement* root = document.FirstChildElement();
  if (!root) return entries;
  for (const TiXmlElement* e = root->FirstChildElement(); e; e = e->NextSiblingElement())
    entries.push_back({attribute(*e, "EntryTitle"), attribute(*e, "EntryCommand"), attribute(*e, "EntryDescription")});
  return entries;
}

std::vector<t_kiosk_mode_entry> read_kiosk_mode_file(const wxString& path) {
  std::ifstream in(std::string(path.fn_str()), std::ios::binary);
  if (!in) return {};
  std::stringstream text;
  text << in.rdbuf();
  return parse_kiosk_mode_entries(text.str());
}
