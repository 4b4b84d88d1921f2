// A keystone file's 3D elements, read as the program reads a keystone file:
// every "Keystone2Element3D" child made through the kind the program
// registers and read (scene, mesh, content projector, projector camera,
// facet assignments and slots) with its render targets in a hidden GL
// window; then saved, read again and saved again. A mesh file the XML names
// is opened by its last part in the scratch folder's meshes/, which holds a
// cube OBJ and a square SVG: no input reaches another file.
//   Nothing undefined happens and nothing leaks;
//   the render size is within its bounds, the field of view usable;
//   no facet slot is read empty and no loaded slot outgrows the lookup;
//   what the program saved reads and saves again the same (ids renumbered).
#include <tinyxml.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include <wx/filename.h>

#include "fuzz_check.h"
#include "fuzz_environment.h"
#include "gl_test_window.h"
#include "keystone/keystone_element_tags.h"
#include "keystone_input.h"
#include "mapping3d/keystone_element_3d.h"
#include "mapping3d/mapping3d_links.h"
#include "mesh_fixtures.h"
#include "widget_registry_scope.h"

namespace {

using element3d = zvr_keystone2element_3D;
constexpr const char* k_tag = "Keystone2Element3D";

std::string meshes() { return zvr_test::scratch_directory() + "meshes/"; }

std::shared_ptr<zvr_keystone2element> make_3d(const std::string& tag) {
  return tag == k_tag ? make_keystone_element_for_tag(tag) : nullptr;
}

void check(const zvr_fuzz::keystone_elements& list) {
  for (const auto& k : list) {
    const auto* e = dynamic_cast<const element3d*>(k.get());
    ZVR_FUZZ_CHECK(e != nullptr);
    const t_zvr_keystone2element_base& b = e->base;
    ZVR_FUZZ_CHECK(b.inumpivots >= keystone_min_pivots && b.inumpivots <= keystone_max_pivots);
    ZVR_FUZZ_CHECK(b.pivots.size() == static_cast<std::size_t>(b.inumpivots * b.inumpivots));
    const int w = e->viewport()[2], h = e->viewport()[3];
    ZVR_FUZZ_CHECK(w >= 0 && h >= 0 && w <= 16384 && h <= 16384 && int64_t{w} * h <= int64_t{4096} * 3072);
    const float fov = e->projector_camera.fov;
    ZVR_FUZZ_CHECK(fov >= zvr_widget3D_camera::min_fov && fov <= zvr_widget3D_camera::max_fov);
    for (const auto& [slot, facets] : e->facet_assignments)
      ZVR_FUZZ_CHECK(!facets.empty() && facets.size() <= element3d::lookup_capacity);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  zvr_fuzz::start_environment("keystone_element_3d", zvr_fuzz::t_toolkit::display);
  static zvr_test::gl_test_window window(64, 64);
  zvr_fuzz::require_gl(window, "keystone_element_3d");
  std::filesystem::create_directories(meshes());
  zvr_test::write_scratch_file("meshes/cube.obj", zvr_test::cube_obj_text());
  zvr_test::write_scratch_file("meshes/square.svg", zvr_test::svg_with_path("M 10 10 L 90 10 L 90 90 L 10 90 Z"));
  mapping3d_links().resolve_path = [](const wxString& stored) {
    wxString name = wxFileName(stored).GetFullName();
    if (name.empty() || name == "." || name == "..") name = "absent";
    return wxString::FromUTF8(meshes().c_str()) + name;
  };
  register_keystone_element_tag(k_tag, [] { return std::make_shared<element3d>(); });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  TiXmlDocument doc;
  const TiXmlElement* root = zvr_fuzz::parsed_keystone_root(doc, data, size);
  if (!root) return 0;
  const zvr_fuzz::widget_registry_scope registry;
  zvr_fuzz::queue_dialog_answers(4);
  const zvr_fuzz::keystone_elements list = zvr_read_keystone_elements(*root, 0, make_3d);
  check(list);
  zvr_fuzz::check_keystone_round_trip(list, make_3d, check);
  return 0;
}
