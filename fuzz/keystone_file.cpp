// A keystone file: the root found, every element child made by its tag (warp
// elements and LED scalers; the grabbers need GL and stand aside) and read,
// then the elements saved under a new root, read again and saved again.
// Without GL or display.
//   Nothing undefined happens;
//   no file gives more than max_keystone_file_elements elements;
//   every element read has a square grid within its bounds, and an LED
//   scaler a texture size of at least 1 and at most the largest side;
//   elements come back in the order the file lists them;
//   what the program saved reads and saves again the same (ids renumbered;
//   files of up to 64 elements).
#include <tinyxml.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "fuzz_environment.h"
#include "keystone/keystone_element.h"
#include "keystone/keystone_file.h"
#include "keystone/led_scaler.h"
#include "keystone_input.h"
#include "widget_registry_scope.h"

namespace {

using elements = zvr_fuzz::keystone_elements;

std::shared_ptr<zvr_keystone2element> make_without_gl(const std::string& tag) {
  if (tag == "Keystone2Element" || tag == zvr_keystone2element_LEDscaler::xml_tag) return zvr_make_keystone_element(tag);
  return nullptr;
}

void check(const elements& list) {
  for (const auto& e : list) {
    const t_zvr_keystone2element_base& b = e->base;
    ZVR_FUZZ_CHECK(b.inumpivots >= keystone_min_pivots && b.inumpivots <= keystone_max_pivots);
    ZVR_FUZZ_CHECK(b.pivots.size() == static_cast<std::size_t>(b.inumpivots * b.inumpivots));
    if (const auto* led = dynamic_cast<const zvr_keystone2element_LEDscaler*>(e.get())) {
      const auto size = led->led_texture_size();
      ZVR_FUZZ_CHECK(size.first >= 1 && size.second >= 1);
      ZVR_FUZZ_CHECK(size.first <= zvr_keystone2element_LEDscaler::max_led_side);
      ZVR_FUZZ_CHECK(size.second <= zvr_keystone2element_LEDscaler::max_led_side);
      ZVR_FUZZ_CHECK(b.inumpivots == 2);
      const auto cut = led->cut_rect();
      (void)cut;
    }
  }
}

// The tags the reader made something for, in document order.
std::vector<std::string> made_tags(const TiXmlElement& root) {
  std::vector<std::string> tags;
  for (const TiXmlElement* c = root.FirstChildElement(); c; c = c->NextSiblingElement())
    if (make_without_gl(c->Value())) tags.push_back(c->Value());
  return tags;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  zvr_fuzz::start_environment("keystone_file", zvr_fuzz::t_toolkit::base);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  TiXmlDocument doc;
  const TiXmlElement* root = zvr_fuzz::parsed_keystone_root(doc, data, size);
  if (!root) return 0;
  const zvr_fuzz::widget_registry_scope registry;
  const elements list = zvr_read_keystone_elements(*root, 0, make_without_gl);
  ZVR_FUZZ_CHECK(list.size() <= max_keystone_file_elements);
  check(list);
  const std::vector<std::string> tags = made_tags(*root);
  ZVR_FUZZ_CHECK(tags.size() == list.size());
  for (std::size_t i = 0; i < list.size(); ++i) {
    const bool led = dynamic_cast<const zvr_keystone2element_LEDscaler*>(list[i].get()) != nullptr;
    ZVR_FUZZ_CHECK(led == (tags[i] == zvr_keystone2element_LEDscaler::xml_tag));
  }
  // The round trip of a crowded file checks nothing a small one does not,
  // and takes seconds under the sanitizers.
  if (list.size() <= 64) zvr_fuzz::check_keystone_round_trip(list, make_without_gl, check);
  return 0;
}
