// The size check of rich-text documents (a show's, an OSC peer's "settext"):
// each input is the document's bytes, judged before the toolkit reads it.
//   Nothing undefined happens whatever the bytes are;
//   a document refused is refused with its code, and whatever
//   follows more paragraphs than the bound shows lines is refused.
#include <cstdint>
#include <string>

#include "fuzz_check.h"
#include "media/rich_text_bounds.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  t_richtext_bound bound;
  bound.render_width = 64;
  bound.render_height = 48;
  const std::string refusal = richtext_size_refusal(bytes, bound);
  if (!refusal.empty()) ZVR_FUZZ_CHECK(refusal.rfind("ME017: ", 0) == 0);
  // After more paragraphs than 4 screens of 48 rows have lines.
  std::string many;
  for (int i = 0; i < 49; ++i) many += "<paragraph/>";
  many += bytes;
  ZVR_FUZZ_CHECK(!richtext_size_refusal(many, bound).empty());
  return 0;
}
