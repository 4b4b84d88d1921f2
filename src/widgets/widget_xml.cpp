#include <cctype>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>

#include <tinyxml.h>

#include "core/c_locale_numbers.h"
#include "core/text_codec.h"
#include "widgets/osc_value.h"
#include "widgets/route.h"
#include "widgets/widget.h"
#include "widgets/widget_registry.h"

namespace {

int32_t clamp_to_int32(double v) {
  if (v <= static_cast<double>(std::numeric_limits<int32_t>::min()))
    return std::numeric_limits<int32_t>::min();
  if (v >= static_cast<double>(std::numeric_limits<int32_t>::max()))
    return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(v);  // toward zero
}

// The leading decimal integer of a text as C's atoi reads it, kept in range.
int32_t leading_integer(const char* text) {
  if (!text) return 0;
  const long v = std::strtol(text, nullptr, 10);
  return clamp_to_int32(static_cast<double>(v));
}

bool all_digits(const char* text) {
  if (!text || !*text) return false;
  for (const char* c = text; *c; ++c)
    if (!std::isdigit(static_cast<unsigned char>(*c))) return false;
  return true;
}

// Whether an end of a saved route names a widget by its saved id. The id is
// written with six digits, so "000000" (the widget with id 0) counts too;
// any other text is a widget's name.
bool read_saved_id(const char* text, int32_t& id) {
  id = leading_integer(text);
  return id != 0 || all_digits(text);
}

void write_box_coordinate(TiXmlElement& element, const char* name, float v, float default_value) {
  if (std::fabs(v - default_value) >= FLT_EPSILON) element.SetAttribute(name, format_double_c(v));
}

void read_box_coordinate(const TiXmlElement& element, const char* name, float& v) {
  double read = 0.0;
  if (parse_double_c(element.Attribute(name), read)) v = static_cast<float>(read);
}

}  // namespace

void zvr_widget::save_xml(TiXmlElement* parent) {
  auto element = std::make_unique<TiXmlElement>("InnerWidget");
  element->SetAttribute("id", to_bytes(wxString::Format("%.6d", id)));
  write_box_coordinate(*element, "bboxx1", box.x1, 0.0f);
  write_box_coordinate(*element, "bboxx2", box.x2, 1.0f);
  write_box_coordinate(*element, "bboxy1", box.y1, 0.0f);
  write_box_coordinate(*element, "bboxy2", box.y2, 1.0f);
  // Each route is written once: with its source, or with its target when the
  // source has a name (a permanent widget that loading finds by that name).
  for (std::size_t i = 0; outgoing_routes && i < outgoing_routes->size(); ++i) {
    const zvr_wptr<zvr_route> entry = (*outgoing_routes)[i];
    zvr_route& route = *entry;  // "Null pointer" for an empty entry
    if (name.empty()) route.save_xml(element.get());
  }
  for (std::size_t i = 0; incoming_routes && i < incoming_routes->size(); ++i) {
    const zvr_wptr<zvr_route> entry = (*incoming_routes)[i];
    zvr_route& route = *entry;
    const zvr_wptr<zvr_widget> from = route.source;
    if (from && !from->name.empty()) route.save_xml(element.get());
  }
  parent->LinkEndChild(element.release());
}

void zvr_widget::load_xml(const TiXmlElement* element, int32_t offset) {
  load_offset = offset;
  read_box_coordinate(*element, "bboxx1", box.x1);
  read_box_coordinate(*element, "bboxx2", box.x2);
  read_box_coordinate(*element, "bboxy1", box.y1);
  read_box_coordinate(*element, "bboxy2", box.y2);

  // Without a readable id nothing can name this widget as a route's end.
  double saved = 0.0;
  if (parse_double_c(element->Attribute("id"), saved) && std::isfinite(saved))
    g_widgetregistry->map_loaded_widget(this, clamp_to_int32(saved), offset);

  const zvr_wptr<zvr_widget> self(this);
  // From the first "Route" on, every following element is read as a route.
  for (const TiXmlElement* r = element->FirstChildElement("Route"); r; r = r->NextSiblingElement()) {
    // Saved without one of its ends: nothing it could ever connect.
    const char* to_text = r->Attribute("to_id");
    const char* from_text = r->Attribute("from_id");
    if (!to_text || !from_text) continue;
    const char* function = r->Attribute("Function");

    zvr_route* route = nullptr;
    int32_t from_id = 0;
    if (read_saved_id(from_text, from_id)) {
      int32_t to_id = 0;
      const wxString to_name = read_saved_id(to_text, to_id) ? wxString() : from_bytes(to_text);
      route = new zvr_route(self, to_id, load_offset, to_name);
      attach_route(zvr_wptr<zvr_route>(route), false);
    } else {
      const zvr_wptr<zvr_widget> named = g_widgetregistry->find_by_name(from_bytes(from_text));
      zvr_widget* from = named.get();
      // The copy that older files keep in the named source's own element
      // would read as a route to itself; its target's element has the route.
      if (!from || from == this) continue;
      route = new zvr_route(named, self);
      const zvr_wptr<zvr_route> route_ptr(route);
      attach_route(route_ptr, true);
      from->attach_route(route_ptr, false);
    }
    route->set_formula(from_bytes(function ? function : ""));
    route->register_root();
  }
}

t_osc_value_kind zvr_widget::set_value_from_osc(const osc::ReceivedMessage& message, const wxString& message_id) {
  float v = 0.0f;
  const t_osc_value_kind kind = read_osc_value(message, message_id, v);
  if (kind == t_osc_value_kind::trigger) setValue(1.0f);
  if (kind == t_osc_value_kind::number) setValue(v);
  return kind;
}

bool zvr_widget::receive_osc(const osc::ReceivedMessage& message, const wxString& message_id) {
  const t_osc_value_kind kind = set_value_from_osc(message, message_id);
  if (kind != t_osc_value_kind::number) return kind == t_osc_value_kind::trigger;
  const zvr_wptr<zvr_widget> to = parent;
  if (zvr_widget* p = to.get()) p->child_changed(static_cast<float>(child_index), getValue(), 0, 4);
  return true;
}
