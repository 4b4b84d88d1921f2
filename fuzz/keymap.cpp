// Keymap files as the IO map widget reads them: the document's type and
// its faces.
//   Nothing undefined happens whatever the attributes hold; a refused
//   document leaves no faces; an accepted one has a known type, faces with
//   ordered edges and a known kind.
#include <tinyxml.h>

#include <cstdint>

#include "fuzz_check.h"
#include "fuzz_environment.h"
#include "io/keymap.h"
#include "xml_input.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  zvr_fuzz::start_environment("keymap", zvr_fuzz::t_toolkit::base);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const auto doc = zvr_fuzz::parse_xml(data, size);
  t_keymap keymap;
  keymap.faces.resize(3);  // what an earlier map left must go either way
  if (!read_keymap(*doc, keymap)) {
    if (!keymap.faces.empty()) zvr_fuzz::fail("a refused keymap keeps faces");
    return 0;
  }
  if (keymap.map_type < keymap_type_keyboard || keymap.map_type > keymap_type_dmx)
    zvr_fuzz::fail("an accepted keymap has an unknown type");
  for (const t_keymap_face& face : keymap.faces) {
    if (face.x1 > face.x2 || face.y1 > face.y2) zvr_fuzz::fail("a face's edges are not ordered");
    if (face.kind < face_kind_key || face.kind > face_kind_black_key) zvr_fuzz::fail("a face has an unknown kind");
  }
  return 0;
}
