// The nesting count every outside XML text passes before TinyXML parses it,
// against the tree TinyXML builds from the same text (small inputs only, so
// that TinyXML's own recursion is safe), read both ways the program reads:
// byte for byte, and UTF-8 text with the encoding TinyXML finds.
//   Nothing undefined happens;
//   no element of the tree lies deeper than the count says, whether the
//   parse succeeds or stops half-way.
#include <tinyxml.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>

#include "core/text_codec.h"
#include "core/xml_nesting.h"
#include "fuzz_check.h"

namespace {

// Levels of elements below the node, the node counted when it is one.
int depth_of(const TiXmlNode& node) {
  int below = 0;
  for (const TiXmlNode* c = node.FirstChild(); c; c = c->NextSibling()) below = std::max(below, depth_of(*c));
  return below + (node.ToElement() ? 1 : 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size > 8192) return 0;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const std::string text = bytes.substr(0, bytes.find('\0'));
  for (const bool legacy : {true, false}) {
    if (!legacy && !is_utf8(text)) continue;
    const int counted = xml_nesting_depth(text.c_str(), legacy, 1 << 20);
    const auto doc = std::make_unique<TiXmlDocument>();
    doc->Parse(text.c_str(), nullptr, legacy ? TIXML_ENCODING_LEGACY : TIXML_DEFAULT_ENCODING);
    if (depth_of(*doc) > counted)
      zvr_fuzz::fail("TinyXML nests " + std::to_string(depth_of(*doc)) + " deep, counted " + std::to_string(counted));
    // Stopped at the bound, the count says so.
    const int bounded = xml_nesting_depth(text.c_str(), legacy, 3);
    ZVR_FUZZ_CHECK(bounded == std::min(counted, 4));
  }
  return 0;
}
