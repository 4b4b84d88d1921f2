/*
 * Writes an element to XML and reads it back. save_xml puts the numbers and names into attributes
 * and the handle, pivots and curves into child elements. load_xml goes in a fixed order because
 * later steps build on earlier ones: the pivot count makes the grid, the grid takes the stored
 * pivots, their positions give the rectangles, and the type decides about curves. An error is
 * logged and does not reach the caller; what was read before it stays.
 */
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <string>

#include <tinyxml.h>
#include <wx/intl.h>

#include "controls/spline_control.h"
#include "core/c_locale_numbers.h"
#include "core/logging.h"
#include "core/text_codec.h"
#include "keystone/keystone_element.h"

namespace {

constexpr int32_t curve_code = 10001;

// The leading decimal integer of an attribute ("%d"); false when it is
// missing, starts with no number or leaves the range of an int.
bool read_int(const TiXmlElement& element, const char* name, int32_t& out) {
  const char* text = element.Attribute(name);
  if (!text) return false;
  // strtol sets errno on overflow but does not clear it, so an old ERANGE would refuse a good
  // number.
  errno = 0;
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  // The int limits are tested too, because long is 64 bits wide on some platforms. Text after the
  // digits is ignored: "12px" gives 12. On failure out keeps its value, which the callers use for
  // their defaults.
  if (end == text || errno == ERANGE || v < INT32_MIN || v > INT32_MAX) return false;
  out = static_cast<int32_t>(v);
  return true;
}

bool read_double(const TiXmlElement& element, const char* name, double& out) {
  const char* text = element.Attribute(name);
  return text && parse_double_c(text, out);
}

// Texts in files are UTF-8 whatever the locale.
bool read_text(const TiXmlElement& element, const char* name, wxString& out) {
  const char* text = element.Attribute(name);
  if (!text) return false;
  out = from_bytes(text);
  return true;
}

}  // namespace

void zvr_keystone2element::save_xml(TiXmlElement* parent_element) {
  if (!parent_element) return;
  TiXmlElement element("Keystone2Element");
  element.SetAttribute("iprecision", base.iprecision);
  element.SetAttribute("inumpivots", base.inumpivots);
  element.SetAttribute("frotation", format_double_c(base.frotation));
  element.SetAttribute("iscale", base.iscale);
  element.SetAttribute("fopacity", format_double_c(base.fopacity));
  element.SetAttribute("bshowconstruction", base.bshowconstruction ? 1 : 0);
  element.SetAttribute("type", type);
  element.SetAttribute("element_name", to_bytes(element_name));
  element.SetAttribute("helper_texture", to_bytes(helper_texture));
  element.SetAttribute("helper_texture_size", to_bytes(helper_texture_size));
  element.SetAttribute("video_track_number", video_track_number);
  element.SetAttribute("video_layer_number", video_layer_number);

  zvr_pivot::save_xml(&element);
  for (const zvr_wptr<zvr_keystone2pivot>& p : base.pivots) p->save_xml(&element);
  for (const zvr_wptr<zvr_splinecontrol>& c : curves) c->save_xml(&element);
  // InsertEndChild adds a copy, so the element goes in only after its children are complete.
  parent_element->InsertEndChild(element);
}

void zvr_keystone2element::load_xml(const TiXmlElement* element, int32_t offset) {
  if (!element) return;
  try {
    // 1. The grid's numbers, each bounded before anything divides by it or counts with it.
    int32_t value = 0;
    if (read_int(*element, "iprecision", value)) {
      // A precision out of range is moved to the nearer limit, while a bad rotation or scale below
      // is refused and the old value stays.
      if (value < 0 || value > keystone_max_precision) {
        const int32_t clamped = value < 0 ? 0 : keystone_max_precision;
        log_error("K011: Keystone element precision " + std::to_string(value) + " outside 0 to 128, using " +
                  std::to_string(clamped));
        value = clamped;
      }
      base.iprecision = value;
    }
    // create_pivots below clamps the count into 2 ... 8 (K010).
    if (read_int(*element, "inumpivots", value)) base.inumpivots = value;
    double number = 0.0;
    if (read_double(*element, "frotation", number)) {
      if (std::isfinite(number))
        base.frotation = number;
      else
        log_error("K013: Keystone element rotation is no number, kept at " + std::to_string(base.frotation));
    }
    if (read_int(*element, "iscale", value)) {
      if (value >= 1 && value <= keystone_max_scale)
        base.iscale = value;
      else
        log_error("K012: Keystone element scale " + std::to_string(value) + "% refused, kept at " +
                  std::to_string(base.iscale) + "%");
    }

    // 2. The stored positions already hold scale and rotation.
    base.applied_scale = base.iscale;
    base.applied_rotation = base.frotation;
    apply_scale();
    apply_rotation();

    // 3.
    base.bshowconstruction = read_int(*element, "bshowconstruction", value) && value > 0;
    if (read_int(*element, "type", value)) type = value;
    // The type's name is the default; step 6 replaces it when the file has a name that is not
    // empty.
    element_name = wxGetTranslation(get_type_name(type));
    // A missing or unusable opacity leaves 0, not the value from before the load.
    base.fopacity = 0.0f;
    if (read_double(*element, "fopacity", number) && std::isfinite(number))
      base.fopacity = static_cast<float>(number);

    // 4. The element's own handle (which stores a checkpoint of the element).
    if (const TiXmlElement* own = element->FirstChildElement("Pivot")) zvr_pivot::load_xml(own, offset);

    // 5. The grid present before the load, resampled onto the loaded count.
    create_pivots(false);

    // 6.
    wxString text;
    if (read_text(*element, "element_name", text) && !text.IsEmpty()) element_name = text;
    helper_texture = "Video";
    if (read_text(*element, "helper_texture", text) && !text.IsEmpty()) helper_texture = text;
    helper_texture_size.clear();
    read_text(*element, "helper_texture_size", helper_texture_size);
    // Set ahead of the read, so a missing attribute means 0, the output itself, and not the old
    // track.
    video_track_number = 0;
    read_int(*element, "video_track_number", video_track_number);
    video_layer_number = 0;
    read_int(*element, "video_layer_number", video_layer_number);

    // 7. One "Keystone2Pivot" per pivot, in list order; surplus ones are ignored.
    const TiXmlElement* xml_pivot = element->FirstChildElement("Keystone2Pivot");
    for (const zvr_wptr<zvr_keystone2pivot>& p : base.pivots) {
      // The loop follows the grid, not the file. With too few stored pivots the load ends here:
      // those already read keep their new values, and the steps below are not run.
      if (!xml_pivot) throw std::runtime_error("Null pointer at xml_pivot!");
      p->load_xml(xml_pivot, offset);
      // This takes the next element whatever its tag, so the pivots must follow one another in the
      // file, as save_xml writes them.
      xml_pivot = xml_pivot->NextSiblingElement();
    }

    // 8. The rectangles are the bounding boxes of the loaded pivots.
    base.position_rect = {{10.0f, 10.0f, -10.0f, -10.0f}};
    // Both rectangles start inside out, minimum 10 and maximum -10, so the first pivot sets all
    // four sides. Pivots at x 0.1 and 0.9 leave 0.1 in entry 0 and 0.9 in entry 2.
    base.texture_rect = {{10.0f, 10.0f, -10.0f, -10.0f}};
    for (const zvr_wptr<zvr_keystone2pivot>& p : base.pivots) {
      auto& pr = base.position_rect;
      auto& tr = base.texture_rect;
      pr[0] = std::min(pr[0], p->transX);
      pr[2] = std::max(pr[2], p->transX);
      pr[1] = std::min(pr[1], p->transY);
      pr[3] = std::max(pr[3], p->transY);
      tr[0] = std::min(tr[0], static_cast<float>(p->u_coord));
      tr[2] = std::max(tr[2], static_cast<float>(p->u_coord));
      tr[1] = std::min(tr[1], static_cast<float>(p->v_coord));
      tr[3] = std::max(tr[3], static_cast<float>(p->v_coord));
    }

    // 9. Softedge curves, then the ramp once.
    if (type == keystone_softedge_rising || type == keystone_softedge_falling) {
      // The curves must exist before they can be filled. The loop stops at the shorter of the two
      // lists, so a curve without stored data stays as it was made here.
      create_softedge_curves();
      const TiXmlElement* xml_curve = element->FirstChildElement("SplineCurve");
      const zvr_wptr<zvr_widget> self(this);
      for (std::size_t k = 0; xml_curve && k < curves.size(); ++k, xml_curve = xml_curve->NextSiblingElement()) {
        zvr_splinecontrol& curve = *curves[k];
        // The curve has no parent while it loads and gets this element back afterwards; the ramp
        // is then updated once, after the last curve.
        curve.set_parent(zvr_wptr<zvr_widget>(), -33);
        // load_xml is given a parent that holds the curve's element, so a copy is wrapped in one.
        // The original stays in its place and still leads to its next sibling.
        TiXmlElement dummy("dummy");
        dummy.InsertEndChild(*xml_curve);
        curve.load_xml(&dummy, offset);
        curve.set_parent(self, curve_code);
      }
      update_softedge_texture();
    }
  } catch (const std::exception& e) {
    log_error(std::string("K015: Cannot load keystone2 element: ") + e.what());
  } catch (...) {
    log_error("K015: Cannot load keystone2 element");
  }
  // Outside the try, so a load that stopped halfway also has its mesh rebuilt from the pivots as
  // they now are.
  mesh_dirty = true;
}
