#include "mapping3d/selected_vertex.h"

#include <tinyxml.h>

#include <cstdio>

#include "core/c_locale_numbers.h"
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
  element.InsertEndChild(vertex);
  parent->InsertEndChild(element);
}

void t_selected_vertex::load(const TiXmlElement* element) {
  auto number = [&](const char* name) {
    double v = 0.0;
    const char* text = element->Attribute(name);
    return text && parse_double_c(text, v) ? v : 0.0;
  };
  id = static_cast<int>(number("id"));
  is_positioned = number("is_positioned") > 0.0;
  p2D_x = number("p2D_x");
  p2D_y = number("p2D_y");
  float v[3] = {0, 0, 0};
  if (const TiXmlElement* child = element->FirstChildElement()) read_vec3_xml(child, v);
  x = v[0];
  y = v[1];
  z = v[2];
}
