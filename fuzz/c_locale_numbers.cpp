// Numbers in XML attributes (settings, shows, controls, vectors and matrices).
//   The text, read as a number, formats and reads back to within the six
//   significant digits written (infinities and NaN keep their kind).
//   The first 8 bytes, as a double, format and read back the same way.
//   The text as every component of a vec3, vec4 and mat4 group: every
//   component is written, and a vector written reads back as written.
#include <tinyxml.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "core/c_locale_numbers.h"
#include "core/xml_vectors.h"
#include "fuzz_check.h"
#include "fuzz_environment.h"

namespace {

void check_number_round_trip(double v) {
  const std::string text = format_double_c(v);
  double back = 0.0;
  if (!parse_double_c(text.c_str(), back)) zvr_fuzz::fail("\"" + text + "\" does not read back");
  if (std::isnan(v)) {
    ZVR_FUZZ_CHECK(std::isnan(back));
  } else if (std::isinf(v)) {
    ZVR_FUZZ_CHECK(back == v);
  } else if (!(std::fabs(back - v) <= 5e-6 * std::fabs(v))) {
    zvr_fuzz::fail("\"" + text + "\" reads back as " + format_double_c(back));
  }
}

bool same_float(float a, float b) { return (std::isnan(a) && std::isnan(b)) || a == b; }

void check_vectors(const std::string& text) {
  TiXmlElement element("Vectors");
  for (const char* component : {".x", ".y", ".z", ".w"})
    element.SetAttribute(std::string("v") + component, text);
  for (const char* column : {"_v1", "_v2", "_v3", "_v4"})
    for (const char* component : {".x", ".y", ".z", ".w"})
      element.SetAttribute(std::string("m") + column + component, text);
  float v3[3], v4[4], m[16];
  std::memset(v3, 0xff, sizeof v3);  // NaN everywhere: each component must be written
  std::memset(v4, 0xff, sizeof v4);
  std::memset(m, 0xff, sizeof m);
  read_vec3_attributes("v", &element, v3);
  read_vec4_attributes("v", &element, v4);
  read_mat4_attributes("m", &element, m);
  for (int i = 0; i < 3; ++i) ZVR_FUZZ_CHECK(same_float(v3[i], v4[0]));
  for (int i = 0; i < 16; ++i) ZVR_FUZZ_CHECK(same_float(m[i], v4[0]));

  TiXmlElement written("Vectors");
  write_vec4_attributes("v", &written, v4);
  write_mat4_attributes("m", &written, m);
  float v4_back[4], m_back[16], twice[4];
  read_vec4_attributes("v", &written, v4_back);
  read_mat4_attributes("m", &written, m_back);
  // What was read back once is written and read back unchanged.
  TiXmlElement again("Vectors");
  write_vec4_attributes("v", &again, v4_back);
  read_vec4_attributes("v", &again, twice);
  for (int i = 0; i < 4; ++i) ZVR_FUZZ_CHECK(same_float(twice[i], v4_back[i]));
  for (int i = 0; i < 16; ++i) ZVR_FUZZ_CHECK(same_float(m_back[i], v4_back[0]));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  zvr_fuzz::start_environment("c_locale_numbers", zvr_fuzz::t_toolkit::base);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  double v = 0.0;
  if (parse_double_c(text.c_str(), v)) check_number_round_trip(v);
  if (size >= 8) {
    double raw = 0.0;
    std::memcpy(&raw, data, sizeof raw);
    check_number_round_trip(raw);
  }
  check_vectors(text.c_str());
  return 0;
}
