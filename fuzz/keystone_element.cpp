// A keystone file's element: the first "Keystone2Element" at or below the
// document's root read into a fresh warp element and into a softedge, whose
// output meshes are then built on the CPU; saved, loaded into another element
// and saved again. Without GL or display.
//   Nothing undefined happens;
//   the grid numbers end within their bounds and the pivot list is square;
//   the mesh has (P + 1)^2 vertices and 6 P^2 indices, each below the vertex count;
//   what the program saved loads and saves again the same (ids renumbered).
#include <tinyxml.h>

#include <cstdint>
#include <memory>
#include <string>

#include "fuzz_check.h"
#include "fuzz_environment.h"
#include "keystone/keystone_element.h"
#include "widget_registry_scope.h"
#include "xml_input.h"

namespace {

using rect = zvr_keystone2element::rect;

std::shared_ptr<zvr_keystone2element> fresh(int32_t type) {
  return std::make_shared<zvr_keystone2element>(rect{{-0.5f, -0.5f, 0.5f, 0.5f}}, rect{{0.0f, 0.0f, 1.0f, 1.0f}},
                                                0.1f, 10, type);
}

const TiXmlElement* find_element(const TiXmlElement& root) {
  if (std::string(root.Value()) == "Keystone2Element") return &root;
  for (const TiXmlElement* e = root.FirstChildElement(); e; e = e->NextSiblingElement())
    if (const TiXmlElement* found = find_element(*e)) return found;
  return nullptr;
}

void check(zvr_keystone2element& e) {
  const t_zvr_keystone2element_base& b = e.base;
  ZVR_FUZZ_CHECK(b.inumpivots >= keystone_min_pivots && b.inumpivots <= keystone_max_pivots);
  ZVR_FUZZ_CHECK(b.pivots.size() == static_cast<std::size_t>(b.inumpivots * b.inumpivots));
  ZVR_FUZZ_CHECK(b.iprecision >= 0 && b.iprecision <= keystone_max_precision);
  ZVR_FUZZ_CHECK(b.iscale >= 1 && b.applied_scale >= 1);
  e.mesh_dirty = true;
  e.rebuild_mesh_if_dirty();
  const auto samples = static_cast<std::size_t>(b.iprecision) + 1;
  ZVR_FUZZ_CHECK(e.mesh_vertices().size() == samples * samples * 8);
  ZVR_FUZZ_CHECK(e.mesh_indices().size() == static_cast<std::size_t>(6 * b.iprecision * b.iprecision));
  for (const uint32_t index : e.mesh_indices()) ZVR_FUZZ_CHECK(index < samples * samples);
}

std::string saved(zvr_keystone2element& e) {
  TiXmlElement parent("ZorvanderKeystone2File");
  e.save_xml(&parent);
  const TiXmlElement* element = parent.FirstChildElement("Keystone2Element");
  if (!element) zvr_fuzz::fail("no Keystone2Element saved");
  return zvr_fuzz::printed(*element);
}

std::string reload(const std::string& text) {
  TiXmlDocument doc;
  doc.Parse(text.c_str());
  if (!doc.RootElement()) zvr_fuzz::fail("a saved element does not parse: " + text);
  auto e = fresh(0);
  e->load_xml(doc.RootElement(), 0);
  check(*e);
  return saved(*e);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  zvr_fuzz::start_environment("keystone_element", zvr_fuzz::t_toolkit::base);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const auto doc = zvr_fuzz::parse_xml(data, size);
  if (!doc->RootElement()) return 0;
  const TiXmlElement* input = find_element(*doc->RootElement());
  if (!input) return 0;
  const zvr_fuzz::widget_registry_scope registry;
  for (const int32_t type : {0, 5}) {
    auto e = fresh(type);
    e->load_xml(input, 0);
    check(*e);
    const std::string once = reload(saved(*e));
    const std::string twice = reload(once);
    if (zvr_fuzz::with_ids_renumbered(once) != zvr_fuzz::with_ids_renumbered(twice))
      zvr_fuzz::fail("a saved element saves differently: " + once + " against " + twice);
  }
  return 0;
}
