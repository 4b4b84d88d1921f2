#pragma once
#include <string>

class TiXmlDocument;

// TinyXML's UTF-8 reading takes a lead byte's length on trust and runs past
// the end of a text cut inside a character. Every outside text goes through
// these: text that is no UTF-8 is read byte for byte, and line ends become
// line feeds, as TinyXML's own file loading makes them. Elements nested
// deeper than max_xml_nesting (core/xml_nesting.h) are not parsed at all:
// noted (LS007, information), the document's error is
// TIXML_ERROR_PARSING_ELEMENT.
// They return whether the document parsed; on failure its error says why
// (TIXML_ERROR_OPENING_FILE for a file that cannot be read).
bool zvr_parse_xml(TiXmlDocument& document, const std::string& bytes);
bool zvr_load_xml_file(TiXmlDocument& document, const std::string& path);
