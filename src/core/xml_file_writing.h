#pragma once
#include <string>

class TiXmlDocument;

// Writes the document to a temporary file in the target's folder, synced,
// and renames it over the target: the previous file stays whole until the
// new one is, and a failed write leaves no temporary file. The new file
// keeps the old one's mode, or a new file's under the process's umask.
bool write_xml_replacing(const TiXmlDocument& document, const std::string& target);
