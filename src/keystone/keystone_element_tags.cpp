/*
 * Looks up, by XML tag, the function that makes an element of that kind.
 */
#include "keystone/keystone_element_tags.h"

#include <map>

#include "keystone/keystone_element.h"

namespace {
std::map<wxString, t_keystone_element_maker>& makers() {
  // Made on first use, so a tag registered during static initialisation already finds the map.
  static std::map<wxString, t_keystone_element_maker> by_tag;  // main thread
  return by_tag;
}
}  // namespace

void register_keystone_element_tag(const wxString& tag, t_keystone_element_maker maker) {
  if (maker) makers()[tag] = std::move(maker);
  else makers().erase(tag);
}

std::shared_ptr<zvr_keystone2element> make_keystone_element_for_tag(const wxString& tag) {
  const auto found = makers().find(tag);
  return found == makers().end() ? nullptr : found->second();
}
