/*
 * Writes a selected vertex to XML and reads it back, replacing every field on load so that nothing
 * of the earlier state remains.
 */
#include "mapping3d/selected_vertex.h"

#include <tinyxml.h>

#include <climits>
#include <cmath>
#include <cstdio>

#include <wx/string.h>

#include "core/c_locale_numbers.h"
#include "core/logging.h"
#include "core/xml_vectors.h"

void t_selected_vertex::save(TiXmlElement* parent) const {
  TiXmlElement element("SelectedVertex");
  element.SetAttribute("id", id);
  element.SetAttribute("is_positioned", is_positioned ? 1 : 0);
  element.SetAttribute("p2D_x", format_double_c(p2D_x));
  element.SetAttribute("p2D_y", format_double_c(p2D_y));
  TiXmlElement vertex("Vertex3D");
  vertex.SetAttribute("x", format_double_c(x));
  vertex.SetAttribute("y", format_double_c(y));
  vertex.SetAttribute("z", format_double_c(z));
  // TinyXML inserts a copy, so the child has to be complete before it goes into the element, and
  // the element before it goes into the parent.
  element.InsertEndChild(vertex);
  parent->InsertEndChild(element);
}

void t_selected_vertex::load(const TiXmlElement* element) {
  auto number = [&](const char* name) {
    double v = 0.0;
    const char* text = element->Attribute(name);
    return text && parse_double_c(text, v) ? v : 0.0;
  };
  // An index is a whole number an int holds; 1e10, nan, 2.5 or -3 is no vertex.
  const double index = number("id");
  // The range is tested before the cast because converting a double outside int's range is
  // undefined. NaN fails the comparisons, and 2.5 fails because its floor is 2.
  if (index >= 0.0 && index <= INT_MAX && std::floor(index) == index) {
    id = static_cast<int>(index);
  } else {
    // The other fields are still read; the object's load drops the entry by its negative id.
    id = -1;
    log_error(wxString::Format("M970: Selected vertex id \"%s\" refused", element->Attribute("id")));
  }
  is_positioned = number("is_positioned") > 0.0;
  p2D_x = number("p2D_x");
  p2D_y = number("p2D_y");
  float v[3] = {0, 0, 0};
  // Takes the first child element whatever its name; without one the position is 0, 0, 0.
  if (const TiXmlElement* child = element->FirstChildElement()) read_vec3_xml(child, v);
  x = v[0];
  y = v[1];
  z = v[2];
}
