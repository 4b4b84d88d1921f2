#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

class TiXmlDocument;
class TiXmlNode;

namespace zvr_fuzz {

// The bytes parsed as an XML document, as a loaded file would be
// (zvr_parse_xml; the text ends at the first NUL, as TinyXML reads it).
std::unique_ptr<TiXmlDocument> parse_xml(const uint8_t* data, std::size_t size);

// The node printed as one line.
std::string printed(const TiXmlNode& node);

// Elements below the node, at any depth.
std::size_t element_count(const TiXmlNode& node);

// The text with every quoted number of six or more digits (the saved ids)
// replaced by its order of first appearance, so that two saves of the same
// tree by different widgets compare equal.
std::string with_ids_renumbered(const std::string& xml);

}  // namespace zvr_fuzz
