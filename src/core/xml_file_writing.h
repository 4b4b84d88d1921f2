#pragma once
#include <sys/types.h>

#include <string>

class TiXmlDocument;

// Writes the document through a zvr_replacing_file: the previous file stays
// whole until the new one is, synced, and a failed write leaves no partial
// file. The new file keeps the old one's mode, or a new file's under the
// process's umask; the second form gives it `mode`.
bool write_xml_replacing(const TiXmlDocument& document, const std::string& target);
bool write_xml_replacing(const TiXmlDocument& document, const std::string& target, mode_t mode);
