#pragma once
#include <functional>
#include <memory>

#include <wx/string.h>

class zvr_keystone2element;

// The kinds of keystone element a keystone file may hold, by the XML tag
// each writes ("Keystone2Element3D", ...): kinds built above this library
// enter their maker here, and a file reader makes an element of a tag it
// meets, then hands it the element's XML (load_xml). Main thread only.
using t_keystone_element_maker = std::function<std::shared_ptr<zvr_keystone2element>()>;

// Enters (or replaces) the maker of the tag; an empty maker removes it.
void register_keystone_element_tag(const wxString& tag, t_keystone_element_maker maker);
// A new element of the tag's kind; null for a tag no kind entered.
std::shared_ptr<zvr_keystone2element> make_keystone_element_for_tag(const wxString& tag);
