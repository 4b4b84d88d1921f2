/*
 * Converts float vectors and 4x4 matrices to and from attributes of a TinyXML element. The vec3,
 * vec4 and mat4 functions turn the name into bytes and pass through one pair of component loops,
 * so both directions build the same keys. Reading goes through number_attribute, which turns each
 * failure into 0.
 */
#include "core/xml_vectors.h"

#include <string>
#include <tinyxml.h>

#include "core/c_locale_numbers.h"
#include "core/text_codec.h"

namespace {

const char* const k_components[4] = {".x", ".y", ".z", ".w"};
const char* const k_columns[4] = {"_v1", "_v2", "_v3", "_v4"};

// A null element or null values writes nothing; count must not exceed 4, the length of
// k_components.
void write_components(const std::string& name, TiXmlElement* element, const float* values, int count) {
  if (!element || !values) return;
  for (int i = 0; i < count; ++i)
    element->SetAttribute(name + k_components[i], format_double_c(static_cast<double>(values[i])));
}

// An attribute read as "%lf" reads it; 0 when missing or no number.
float number_attribute(const TiXmlElement* element, const char* key) {
  double v = 0.0;
  const char* text = element ? element->Attribute(key) : nullptr;
  // Sets v back to 0, so nothing a failed parse may have left in it is returned.
  if (!text || !parse_double_c(text, v)) v = 0.0;
  return static_cast<float>(v);
}

// A null element is no early exit here: every component then becomes 0, so the caller's old values
// do not survive.
void read_components(const std::string& name, const TiXmlElement* element, float* values, int count) {
  if (!values) return;
  for (int i = 0; i < count; ++i) values[i] = number_attribute(element, (name + k_components[i]).c_str());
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
  // Group c covers elements 4c to 4c + 3: c = 2 fills matrix[8] to matrix[11] from "N_v3.x" to
  // "N_v3.w".
  for (int c = 0; c < 4; ++c) read_components(base + k_columns[c], element, matrix + 4 * c, 4);
}

float* read_vec3_xml(const TiXmlElement* element, float vector[3]) {
  static const char* const keys[3] = {"x", "y", "z"};
  if (!vector) return vector;
  for (int i = 0; i < 3; ++i) vector[i] = number_attribute(element, keys[i]);
  return vector;
}
