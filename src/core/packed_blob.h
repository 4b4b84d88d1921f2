#pragma once
#include <cstddef>
#include <wx/string.h>

class TiXmlElement;

// Binary data kept in one XML attribute: LZF, then standard Base64. Data that
// LZF cannot shrink, and data shorter than 2 bytes, is kept as plain LZF
// literal runs, which every reader of the format decodes as well.
void write_packed_blob_attribute(const void* data, size_t length, const wxString& name,
                                 TiXmlElement* element);

// Fills buffer with exactly capacity bytes unpacked from the attribute and
// returns true. A missing or damaged attribute, or one that unpacks to another
// size, is reported (LS005) and leaves the buffer as it was.
bool read_packed_blob_attribute(void* buffer, size_t capacity, const wxString& name,
                                const TiXmlElement* element);
