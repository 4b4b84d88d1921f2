#pragma once
#include <cstdint>
#include <vector>

#include <wx/string.h>

class TiXmlDocument;

// Map types of a keymap ("iotype").
constexpr int32_t keymap_type_keyboard = 0;
constexpr int32_t keymap_type_midi = 1;
constexpr int32_t keymap_type_dmx = 2;

// Face kinds: how a face looks and which test events it posts.
constexpr int32_t face_kind_key = 0;
constexpr int32_t face_kind_dmx_channel = 1;
constexpr int32_t face_kind_knob = 2;
constexpr int32_t face_kind_fader = 3;
constexpr int32_t face_kind_white_key = 4;
constexpr int32_t face_kind_black_key = 5;

// One "face" element: its edges in picture pixels (ordered, y from the
// bottom), its key pair and its kind.
struct t_keymap_face {
  int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  int32_t keyA = 0;
  int32_t keyB = 0;
  int32_t kind = face_kind_key;
  wxString comment;
};

// What a keymap file describes of a device's picture.
struct t_keymap {
  int32_t map_type = keymap_type_keyboard;
  std::vector<t_keymap_face> faces;  // file order
};

// The kind of a face of the map type: keyboard faces are keys, DMX faces
// channels; on MIDI maps a piano key by its claviature, else a fader when it
// is more than four times as tall as wide, a knob when square, a key otherwise.
int32_t keymap_face_kind(int32_t map_type, const wxString& claviature, int64_t width, int64_t height);

// Reads a parsed keymap. The type comes from the document's first node,
// which must be the root element; false when it is anything else or carries
// no known "iotype" (the keymap then has no faces). Faces lacking one of the
// six coordinate and key attributes are skipped.
bool read_keymap(const TiXmlDocument& document, t_keymap& keymap);
