/*
 * Turns a parsed XML keymap into face records with ordered edges, a key pair and a kind.
 * read_keymap settles the map type from the root element first, because keymap_face_kind needs it
 * for each face. The helpers answer false for a missing attribute instead of filling in a default,
 * so a face without a coordinate is told apart from one at 0.
 */
#include "io/keymap.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <tinyxml.h>

#include "core/text_codec.h"

namespace {

// A leading decimal number as the C library reads it; 0 for other text.
bool integer_attribute(const TiXmlElement& element, const char* name, int32_t& out) {
  const char* text = element.Attribute(name);
  if (!text) return false;
  // strtol, not atoi: out-of-range text clamps instead of being undefined.
  const long v = std::strtol(text, nullptr, 10);
  // Where long has 64 bits, 3000000000 passes strtol unchanged and becomes 2147483647 here; a bare
  // cast would turn it negative.
  out = static_cast<int32_t>(std::clamp<long>(v, INT32_MIN, INT32_MAX));
  return true;
}

// The match is exact and case-sensitive. On false `type` is left as it was, so a failed read keeps
// the keymap's earlier map_type.
bool map_type_of(const char* text, int32_t& type) {
  if (!text) return false;
  const wxString name = wxString::FromUTF8(text);
  if (name == "keyboard") type = keymap_type_keyboard;
  else if (name == "midi") type = keymap_type_midi;
  else if (name == "dmx") type = keymap_type_dmx;
  else return false;
  return true;
}

}  // namespace

int32_t keymap_face_kind(int32_t map_type, const wxString& claviature, int64_t width, int64_t height) {
  switch (map_type) {
    case keymap_type_dmx:
      return face_kind_dmx_channel;
    case keymap_type_midi:
      if (claviature == "white") return face_kind_white_key;
      if (claviature == "black") return face_kind_black_key;
      // Strictly more than four times: 10 x 41 is a fader (40 < 41), 10 x 40 is a key.
      if (4 * width < height) return face_kind_fader;
      if (width == height) return face_kind_knob;
      return face_kind_key;
    default:
      return face_kind_key;
  }
}

bool read_keymap(const TiXmlDocument& document, t_keymap& keymap) {
  keymap.faces.clear();
  // A declaration or comment first counts as no type at all.
  const TiXmlNode* first = document.FirstChild();
  const TiXmlElement* root = first ? first->ToElement() : nullptr;
  if (!root || !map_type_of(root->Attribute("iotype"), keymap.map_type)) return false;

  for (const TiXmlElement* e = root->FirstChildElement("face"); e; e = e->NextSiblingElement("face")) {
    int32_t x1, y1, x2, y2, a, b;
    if (!integer_attribute(*e, "x1", x1) || !integer_attribute(*e, "y1", y1) ||
        !integer_attribute(*e, "x2", x2) || !integer_attribute(*e, "y2", y2) ||
        !integer_attribute(*e, "keyA", a) || !integer_attribute(*e, "keyB", b))
      continue;
    t_keymap_face face;
    // Opposite corners may come in either order: x1 = 50, x2 = 20 is stored as 20 and 50, so width
    // and height are never negative.
    face.x1 = std::min(x1, x2);
    face.x2 = std::max(x1, x2);
    face.y1 = std::min(y1, y2);
    face.y2 = std::max(y1, y2);
    face.keyA = a;
    face.keyB = b;
    const char* claviature = e->Attribute("claviature");
    // Widened before subtracting, since edges near both ends of int32_t differ by more than
    // int32_t holds.
    face.kind = keymap_face_kind(keymap.map_type, claviature ? wxString::FromUTF8(claviature) : wxString(),
                                 int64_t{face.x2} - face.x1, int64_t{face.y2} - face.y1);
    if (const char* comment = e->Attribute("comment")) face.comment = from_bytes(comment);
    keymap.faces.push_back(face);
  }
  return true;
}
