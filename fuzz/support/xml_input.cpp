/*
 * Turns input bytes into an XML document, and nodes into text that compares equal whatever ids
 * were saved.
 */
#include "xml_input.h"

#include <tinyxml.h>

#include <cctype>
#include <map>

#include "core/xml_file_reading.h"

namespace zvr_fuzz {

std::unique_ptr<TiXmlDocument> parse_xml(const uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  auto doc = std::make_unique<TiXmlDocument>();
  // The parse result is not looked at: the document is returned as the parse left it, so callers
  // test RootElement().
  zvr_parse_xml(*doc, text.substr(0, text.find('\0')));
  return doc;
}

std::string printed(const TiXmlNode& node) {
  TiXmlPrinter printer;
  printer.SetStreamPrinting();
  node.Accept(&printer);
  return printer.Str();
}

std::size_t element_count(const TiXmlNode& node) {
  std::size_t count = 0;
  for (const TiXmlElement* e = node.FirstChildElement(); e; e = e->NextSiblingElement())
    count += 1 + element_count(*e);
  return count;
}

std::string with_ids_renumbered(const std::string& xml) {
  std::map<std::string, std::size_t> numbers;
  std::string out;
  std::size_t i = 0;
  while (i < xml.size()) {
    if (xml[i] == '"') {
      std::size_t j = i + 1;
      while (j < xml.size() && std::isdigit(static_cast<unsigned char>(xml[j]))) ++j;
      // For example id="1234567" ref="1234567" n="12345" becomes id="#0" ref="#0" n="12345":
      // emplace keeps the number of an id seen before, and five digits are too few.
      if (j < xml.size() && xml[j] == '"' && j - i - 1 >= 6) {
        const auto found = numbers.emplace(xml.substr(i + 1, j - i - 1), numbers.size());
        out += "\"#" + std::to_string(found.first->second) + "\"";
        i = j + 1;
        continue;
      }
    }
    out += xml[i++];
  }
  return out;
}

}  // namespace zvr_fuzz
