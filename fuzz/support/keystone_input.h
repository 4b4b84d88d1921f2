#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "keystone/keystone_file.h"

class TiXmlDocument;

namespace zvr_fuzz {

using keystone_elements = std::vector<std::shared_ptr<zvr_keystone2element>>;
using keystone_check = std::function<void(const keystone_elements&)>;

// The bytes parsed as the keystone file's load parses a file (zvr_parse_xml)
// and the file's root; null when it does not parse or holds no root.
const TiXmlElement* parsed_keystone_root(TiXmlDocument& document, const uint8_t* data, std::size_t size);

// The elements saved under a new root and read back with the kinds of make,
// checked, then saved, read and checked again: fails the run when what the
// program saved has no root or saves differently the second time (ids
// renumbered). A widget registry must be in place.
void check_keystone_round_trip(const keystone_elements& list, const t_keystone_kind_factory& make,
                               const keystone_check& check);

}  // namespace zvr_fuzz
