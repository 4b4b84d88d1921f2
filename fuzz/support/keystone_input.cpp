/*
 * Saves a list of keystone elements, then reads and saves it twice more and compares the last two
 * texts. Saved text is read through parsed_keystone_root, the same way as raw input bytes. The
 * caller's check runs on both lists read back, not on the list passed in.
 */
#include "keystone_input.h"

#include <tinyxml.h>

#include <string>

#include "core/xml_file_reading.h"
#include "fuzz_check.h"
#include "keystone/keystone_element.h"
#include "xml_input.h"

namespace zvr_fuzz {

namespace {

std::string saved(const keystone_elements& list) {
  TiXmlElement root(keystone_file_root);
  root.SetAttribute("Version", keystone_file_version);
  for (const auto& e : list) e->save_xml(&root);
  return printed(root);
}

std::string reload(const std::string& text, const t_keystone_kind_factory& make, const keystone_check& check) {
  TiXmlDocument doc;
  const TiXmlElement* root = parsed_keystone_root(doc, reinterpret_cast<const uint8_t*>(text.data()), text.size());
  if (!root) fail("a saved file has no root: " + text);
  const keystone_elements list = zvr_read_keystone_elements(*root, 0, make);
  check(list);
  return saved(list);
}

}  // namespace

// The returned element belongs to document, so it is valid only while document lives. The reason
// for a refused root is dropped.
const TiXmlElement* parsed_keystone_root(TiXmlDocument& document, const uint8_t* data, std::size_t size) {
  // A document that does not parse whole is refused before its elements (K041).
  if (!zvr_parse_xml(document, std::string(reinterpret_cast<const char*>(data), size))) return nullptr;
  wxString why;
  return zvr_keystone_file_root(document, why);
}

void check_keystone_round_trip(const keystone_elements& list, const t_keystone_kind_factory& make,
                               const keystone_check& check) {
  // The first text compared already comes from a list read back, so what the first load changes is
  // not reported.
  const std::string once = reload(saved(list), make, check);
  const std::string twice = reload(once, make, check);
  if (with_ids_renumbered(once) != with_ids_renumbered(twice))
    fail("a saved keystone file saves differently: " + once + " against " + twice);
}

}  // namespace zvr_fuzz
