// An Art-Net patch file: the text's patch read for the grab size its section
// names (bounded) and for a grab one pixel wider, then applied to a grab of
// that size.
//   Nothing undefined happens: no entry reads past the grab or writes past
//   the output, whatever the offsets; no output is larger than 256 universes;
//   a table that applies gives an output of exactly its output size.
#include <tinyxml.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "fuzz_environment.h"
#include "keystone/artnet_patch.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  zvr_fuzz::start_environment("artnet_patch", zvr_fuzz::t_toolkit::base);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const auto patch = zvr_parse_patch_text(text.c_str(), "input");
  if (!patch) return 0;
  int w = 1, h = 1;
  if (const TiXmlElement* section = patch->FirstChildElement("Section")) {
    if (const char* x = section->Attribute("SizeX")) w = std::atoi(x);
    if (const char* y = section->Attribute("SizeY")) h = std::atoi(y);
  }
  if (w < 1 || h < 1 || w > 256 || h > 256) w = h = 2;
  for (const int width : {w, w + 1}) {
    zvr_artnet_patch table;
    if (!table.read(patch.get(), width, h)) continue;
    if (table.output_size < 0 || table.output_size > artnet_patch_max_output)
      zvr_fuzz::fail("an output larger than 256 universes hold");
    const std::vector<uint8_t> grab(static_cast<std::size_t>(width) * static_cast<std::size_t>(h) * 4, 0x5a);
    std::vector<uint8_t> out;
    if (table.apply(grab.data(), grab.size(), out) && out.size() != static_cast<std::size_t>(table.output_size))
      zvr_fuzz::fail("the output is not the table's size");
  }
  return 0;
}
