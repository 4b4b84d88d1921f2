#include "core/xml_vectors.h"

#include <string>
#include <tinyxml.h>

#include "core/c_locale_numbers.h"
#include "core/text_codec.h"

namespace {

const char* const k_components[4] = {".x", ".y", ".z", ".w"};
const char* const k_columns[4] = {"_v1", "_v2", "_v3", "_v4"};

void write_components(const std::string& name, TiXmlElement* element, const float* values, int count) {
  if (!element || !values) return;
  for (int i = 0; i < count; ++i)
    element->SetAttribute(name + k_components[i], format_double_c(static_cast<double>(values[i])));
}

void read_components(const std::string& name, const TiXmlElement* element, float* values, int count) {
  if (!values) return;
  for (int i = 0; i < count; ++i) {
    double v = 0.0;
    const std::string key = name + k_components[i];
    const char* text = element ? element->Attribute(key.c_str()) : nullptr;
    if (!parse_double_c(text, v)) v = 0.0;
    values[i] = static_cast<float>(v);
  }
}

}  // namespace

void write_vec3_attributes(const wxString& name, TiXmlElement* element, const float vector[3]) {
  write_components(to_bytes(name), element, vector, 3);
}

void read_vec3_attributes(const wxString& name, const TiXmlElement* element, float vector[3]) {
  read_components(to_bytes(name), element, vector, 3);
}

void write_vec4_attributes(const wxString& name, TiXmlElement* element, const float vector[4]) {
  write_components(to_bytes(name), element, vector, 4);
}

void read_vec4_attributes(const wxString& name, const TiXmlElement* element, float vector[4]) {
  read_components(to_bytes(name), element, vector, 4);
}

void write_mat4_attributes(const wxString& name, TiXmlElement* element, const float matrix[16]) {
  if (!matrix) return;
  const std::string base = to_bytes(name);
  for (int c = 0; c < 4; ++c) write_components(base + k_columns[c], element, matrix + 4 * c, 4);
}

void read_mat4_attributes(const wxString& name, const TiXmlElement* element, float matrix[16]) {
  if (!matrix) return;
  const std::string base = to_bytes(name);
  for (int c = 0; c < 4; ++c) read_components(base + k_columns[c], element, matrix + 4 * c, 4);
}
