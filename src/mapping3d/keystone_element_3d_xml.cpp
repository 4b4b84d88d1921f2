// The 3D element in a keystone file: "Keystone2Element3D" with the element
// base, the mesh, the content projector, the camera, facets and slots.
#include "mapping3d/keystone_element_3d.h"

#include <tinyxml.h>

#include <cstdint>
#include <exception>
#include <vector>

#include <glm/gtc/type_ptr.hpp>

#include "core/logging.h"
#include "core/packed_blob.h"
#include "core/xml_vectors.h"

namespace {

// Writes value only when the attribute is present and parses as an integer. On false the caller's
// earlier content stays, so a default can be set beforehand.
bool read_int_attribute(const TiXmlElement& e, const char* name, int32_t& value) {
  int v = 0;
  if (e.QueryIntAttribute(name, &v) != TIXML_SUCCESS) return false;
  value = v;
  return true;
}

// An absent attribute and one that is no integer both give 0, because the failed read leaves v as
// it was set.
int32_t int_or_zero(const TiXmlElement& e, const char* name) {
  int32_t v = 0;
  read_int_attribute(e, name, v);
  return v;
}

// The three components, each only when present: a missing one stays.
void read_present_vec3(const char* name, const TiXmlElement& e, glm::vec3& v) {
  static const char* const k_suffix[] = {".x", ".y", ".z"};
  for (int i = 0; i < 3; ++i) {
    double d = 0.0;
    if (e.QueryDoubleAttribute((std::string(name) + k_suffix[i]).c_str(), &d) == TIXML_SUCCESS) v[i] = static_cast<float>(d);
  }
}

}  // namespace

// Builds the whole element locally and hands it to parent at the end. TinyXML's InsertEndChild
// stores a clone, so each node must be complete before it is inserted; anything added to it later
// would not reach the document.
void zvr_keystone2element_3D::save_xml(TiXmlElement* parent) {
  if (!parent) return;
  TiXmlElement e("Keystone2Element3D");
  e.SetAttribute("render_res_x", render_viewport[2]);
  e.SetAttribute("render_res_y", render_viewport[3]);
  write_vec3_attributes("eye", &e, glm::value_ptr(eye));
  write_vec3_attributes("look", &e, glm::value_ptr(look));
  write_vec3_attributes("up", &e, glm::value_ptr(up));
  write_mat4_attributes("calib_proj", &e, glm::value_ptr(calib_proj));
  write_mat4_attributes("calib_view", &e, glm::value_ptr(calib_view));
  e.SetAttribute("output_modelviewprojectionmatrix", output_modelviewprojectionmatrix);
  e.SetAttribute("current_projector_mode", current_projector_mode);
  e.SetAttribute("keystone3D_element_preview_texture", keystone3D_element_preview_texture);
  e.SetAttribute("show_texture_projection_shape", show_texture_projection_shape ? 1 : 0);
  e.SetAttribute("show_projector_with_target", show_projector_with_target ? 1 : 0);
  zvr_keystone2element::save_xml(&e);
  // The order of these two calls is part of the format: load_xml finds both under the same element
  // name and takes the first as the mapped object, the next as the projector. Swapping them would
  // exchange the two on loading.
  mapped_object.save(&e);
  content_projector.save(&e);
  projector_camera.save(&e);
  TiXmlElement facets("facet_assignments");
  for (const auto& [slot_number, ids] : facet_assignments) {
    TiXmlElement s("facet_assignment_slot");
    s.SetAttribute("slot_index", static_cast<int>(slot_number));
    // The loader sizes its buffer from this count, at four bytes an id, so it must match the
    // packed data exactly.
    s.SetAttribute("facet_count", static_cast<int>(ids.size()));
    std::vector<uint8_t> data;
    data.reserve(ids.size() * 4);
    // Ids are packed low byte first whatever the host's byte order: 258 (0x102) becomes 02 01 00
    // 00.
    for (const uint32_t id : ids)
      for (int b = 0; b < 4; ++b) data.push_back(static_cast<uint8_t>(id >> (8 * b)));
    write_packed_blob_attribute(data.data(), data.size(), "data", &s);
    facets.InsertEndChild(s);
  }
  e.InsertEndChild(facets);
  TiXmlElement contents("facet_content");
  for (const auto& [slot_number, c] : facet_content) {
    TiXmlElement s("facet_content_slot");
    s.SetAttribute("slot_index", static_cast<int>(slot_number));
    s.SetAttribute("slot_render_track_layer", c.slot_render_track_layer);
    s.SetAttribute("slot_track_index", c.slot_track_index);
    s.SetAttribute("slot_layer_index", c.slot_layer_index);
    contents.InsertEndChild(s);
  }
  e.InsertEndChild(contents);
  parent->InsertEndChild(e);
}

// Reads in place over the current state, so most settings missing from the file keep their values.
// An exception is logged and not passed on; what was read before it stays changed, and the caller
// gets no sign of it.
void zvr_keystone2element_3D::load_xml(const TiXmlElement* element, int32_t offset) {
  if (!element) return;
  try {
    read_present_vec3("eye", *element, eye);
    read_present_vec3("look", *element, look);
    read_present_vec3("up", *element, up);
    read_mat4_attributes("calib_proj", element, glm::value_ptr(calib_proj));
    read_mat4_attributes("calib_view", element, glm::value_ptr(calib_view));
    int32_t v = 0;
    // A mode other than these two is ignored and the current one stays. v is shared by several
    // reads, but each use is guarded by its own read having succeeded.
    if (read_int_attribute(*element, "current_projector_mode", v) && (v == placement_mesh_uv || v == placement_projector))
      current_projector_mode = v;
    read_int_attribute(*element, "output_modelviewprojectionmatrix", output_modelviewprojectionmatrix);
    if (read_int_attribute(*element, "keystone3D_element_preview_texture", v) && v >= preview_white && v <= preview_output)
      keystone3D_element_preview_texture = v;
    if (read_int_attribute(*element, "show_projector_with_target", v)) show_projector_with_target = v != 0;
    if (read_int_attribute(*element, "show_texture_projection_shape", v)) show_texture_projection_shape = v != 0;
    // Unlike the settings above, a missing size does not keep the old one: it reads as 0 and is
    // passed on as such.
    int32_t w = int_or_zero(*element, "render_res_x"), h = int_or_zero(*element, "render_res_y");
    // A size no GL target can have is a broken file, not one to allocate;
    // so is one whose targets (three RGBA textures with their mipmaps and
    // two depth buffers, some 22 bytes a pixel) would take more than about
    // 270 MiB: 4096 x 3072 pixels, room for 4K UHD and DCI 4K.
    constexpr int32_t most = 16384;
    constexpr int64_t most_pixels = int64_t{4096} * 3072;
    // Both limits are inclusive: 4096 x 3072 is exactly 12582912 pixels and passes, as does 16384
    // x 768, while 16384 x 769 is refused. A refused size becomes 0 x 0 and the rest of the
    // element still loads.
    if (w < 0 || h < 0 || w > most || h > most || int64_t{w} * h > most_pixels) {
      log_error(wxString::Format("M032: 3D element render size %d x %d refused", w, h));
      w = h = 0;
    }
    set_render_size(0, 0, w, h);
    if (const TiXmlElement* own = element->FirstChildElement("Keystone2Element")) zvr_keystone2element::load_xml(own, offset);
    if (const TiXmlElement* object = element->FirstChildElement("FilebasedObjectWithHandle3D")) {
      mapped_object.load(object);
      // With only one such child, the mapped object is loaded and the projector stays as it was.
      if (const TiXmlElement* projector = object->NextSiblingElement("FilebasedObjectWithHandle3D"))
        content_projector.load(projector);
    }
    if (const TiXmlElement* camera = element->FirstChildElement("Filebased3DCamera")) projector_camera.load(camera);
    // Without this block the present assignments stay; an empty block clears them.
    if (const TiXmlElement* facets = element->FirstChildElement("facet_assignments")) {
      facet_assignments.clear();
      for (const TiXmlElement* s = facets->FirstChildElement("facet_assignment_slot"); s;
           s = s->NextSiblingElement("facet_assignment_slot")) {
        const int32_t slot_number = int_or_zero(*s, "slot_index"), count = int_or_zero(*s, "facet_count");
        if (count <= 0 || slot_number < 0) continue;
        // Checked before the buffer is allocated, so a damaged count cannot ask for a huge one.
        // The cast is exact because count is positive here.
        if (static_cast<uint32_t>(count) > lookup_capacity) {
          log_error(wxString::Format("M034: Facet slot %d with %d facets refused", slot_number, count));
          continue;
        }
        std::vector<uint8_t> data(static_cast<std::size_t>(count) * 4, 0);
        // Data missing, damaged or of another length than declared is
        // reported there (LS005); the slot is left out rather than read as facet 0.
        if (!read_packed_blob_attribute(data.data(), data.size(), "data", s)) continue;
        // The slot is created only after its data was read, so a refused one leaves no empty set
        // behind. Two entries with the same slot_index are merged, and repeated ids collapse in
        // the set.
        std::set<uint32_t>& ids = facet_assignments[static_cast<uint32_t>(slot_number)];
        // The size is count * 4, so i + 3 stays in range. Bytes 02 01 00 00 give back 258.
        for (std::size_t i = 0; i < data.size(); i += 4)
          ids.insert(uint32_t(data[i]) | uint32_t(data[i + 1]) << 8 | uint32_t(data[i + 2]) << 16 | uint32_t(data[i + 3]) << 24);
      }
      rebuild_facet_lookup();
    }
    if (const TiXmlElement* contents = element->FirstChildElement("facet_content")) {
      facet_content.clear();
      for (const TiXmlElement* s = contents->FirstChildElement("facet_content_slot"); s;
           s = s->NextSiblingElement("facet_content_slot")) {
        const int32_t slot_number = int_or_zero(*s, "slot_index");
        if (slot_number < 0) continue;
        // A repeated slot_index replaces the earlier entry here, whereas facet assignments are
        // merged.
        facet_content[static_cast<uint32_t>(slot_number)] = {int_or_zero(*s, "slot_render_track_layer"),
                                                              int_or_zero(*s, "slot_track_index"),
                                                              int_or_zero(*s, "slot_layer_index")};
      }
      // Repeated here because either block may be present without the other.
      rebuild_facet_lookup();
    }
    // Reached only if nothing above threw. The pass is added with |= so that passes already
    // requested stay pending.
    element_mode = mode_3d;
    render_request |= pass_view;
  } catch (const std::exception& e) {
    log_error(e.what());
  } catch (...) {
    log_error("LS002: Cannot load keystone element. Possibly corrupted file.");
  }
}
