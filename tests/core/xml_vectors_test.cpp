/*
 * Checks the helpers that store vectors, matrices and colours as XML attributes and read them
 * back, on TinyXML elements built in memory. The tests pin the attribute names, the number text,
 * the zero left by a missing or unreadable value, and independence from the numeric locale. Output
 * arrays are mostly prefilled with a non-zero number, so a component the reader leaves alone shows
 * up. The locale test switches the thread to a decimal comma through a scoped object, which
 * restores the former locale when the test ends or is skipped.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <locale.h>
#include <string>
#include <tinyxml.h>

#include "core/colour_values.h"
#include "core/xml_vectors.h"
#include "platform/command_runner.h"
#include "test_environment.h"

namespace {

std::string attr(const TiXmlElement& e, const char* name) {
  const char* v = e.Attribute(name);
  return v ? v : "<none>";
}

// A German numeric locale (decimal comma) built into the scratch folder, made
// current for this thread for the object's lifetime. Empty when the locale
// sources are not installed.
class comma_locale {
 public:
  comma_locale() {
    const std::string dir = zvr_test::scratch_directory() + "locale";
    std::filesystem::create_directories(dir);
    // Building the locale is the slow step, so a folder left by an earlier run is reused.
    if (!std::filesystem::exists(dir + "/de_DE.UTF-8") &&
        zvr_platform::command_runner::run({"localedef", "-i", "de_DE", "-f", "UTF-8", dir + "/de_DE.UTF-8"},
                                          true) != 0)
      return;
    // The value is copied because setenv may overwrite the storage getenv points into; afterwards
    // the old pointer serves just to tell unset from empty.
    const char* old = std::getenv("LOCPATH");
    const std::string saved = old ? old : "";
    setenv("LOCPATH", dir.c_str(), 1);
    locale_ = newlocale(LC_NUMERIC_MASK, "de_DE.UTF-8", static_cast<locale_t>(nullptr));
    if (old)
      setenv("LOCPATH", saved.c_str(), 1);
    else
      unsetenv("LOCPATH");
    // uselocale returns the locale it replaces, which the destructor needs. It affects this thread
    // alone, so other threads keep their decimal point.
    if (locale_) previous_ = uselocale(locale_);
  }
  ~comma_locale() {
    if (!locale_) return;
    // The former locale goes back first: freeing a locale that a thread still uses is undefined.
    uselocale(previous_);
    freelocale(locale_);
  }
  comma_locale(const comma_locale&) = delete;
  comma_locale& operator=(const comma_locale&) = delete;
  bool active() const { return locale_ != nullptr; }

 private:
  locale_t locale_ = nullptr;
  locale_t previous_ = nullptr;
};

TEST(XmlVectors, AttributeNamesAndNumberText) {
  TiXmlElement e("object");
  const float position[3] = {0.1f, 1234567.0f, -2.5f};
  write_vec3_attributes("pos", &e, position);
  EXPECT_EQ(attr(e, "pos.x"), "0.1");
  // The text has six significant digits as with %g: 1234567 needs an exponent, while 100000 below
  // still prints plainly and 1e-7 becomes 1e-07.
  EXPECT_EQ(attr(e, "pos.y"), "1.23457e+06");
  EXPECT_EQ(attr(e, "pos.z"), "-2.5");
  EXPECT_EQ(e.Attribute("pos.w"), nullptr);

  const float rotation[4] = {0.0f, 1e-7f, 100000.0f, 1.0f};
  write_vec4_attributes("rot", &e, rotation);
  EXPECT_EQ(attr(e, "rot.x"), "0");
  EXPECT_EQ(attr(e, "rot.y"), "1e-07");
  EXPECT_EQ(attr(e, "rot.z"), "100000");
  EXPECT_EQ(attr(e, "rot.w"), "1");
}

TEST(XmlVectors, MatrixIsFourColumnsInMemoryOrder) {
  TiXmlElement e("camera");
  float m[16];
  // Element i holds i + 1, so the text tells the position: m[4] is 5 and must appear as m_v2.x,
  // the start of the second group of four.
  for (int i = 0; i < 16; ++i) m[i] = static_cast<float>(i + 1);
  write_mat4_attributes("m", &e, m);
  int count = 0;
  for (const TiXmlAttribute* a = e.FirstAttribute(); a; a = a->Next()) ++count;
  EXPECT_EQ(count, 16);
  EXPECT_EQ(attr(e, "m_v1.x"), "1");
  EXPECT_EQ(attr(e, "m_v1.w"), "4");
  EXPECT_EQ(attr(e, "m_v2.x"), "5");
  EXPECT_EQ(attr(e, "m_v4.w"), "16");

  float back[16] = {};
  read_mat4_attributes("m", &e, back);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(back[i], m[i]) << i;
}

TEST(XmlVectors, ReadingWritesEveryComponent) {
  TiXmlElement e("object");
  e.SetAttribute("p.y", "2.5");
  float v[3] = {7, 7, 7};
  read_vec3_attributes("p", &e, v);
  EXPECT_EQ(v[0], 0.0f);
  EXPECT_EQ(v[1], 2.5f);
  EXPECT_EQ(v[2], 0.0f);

  // "%lf" reading: blanks and a sign ahead, trailing text ignored; no number is 0.
  e.SetAttribute("q.x", "  +1.5e2xyz");
  e.SetAttribute("q.y", "abc");
  e.SetAttribute("q.z", "-0.25");
  // Too large for a double; the reader is expected to give 0 here, not infinity.
  e.SetAttribute("q.w", "1e999");
  float q[4] = {7, 7, 7, 7};
  read_vec4_attributes("q", &e, q);
  EXPECT_EQ(q[0], 150.0f);
  EXPECT_EQ(q[1], 0.0f);
  EXPECT_EQ(q[2], -0.25f);
  EXPECT_EQ(q[3], 0.0f);

  // A null element counts as one without attributes: the sevens must still be overwritten with
  // zeros.
  float none[4] = {7, 7, 7, 7};
  read_vec4_attributes("q", nullptr, none);
  for (float c : none) EXPECT_EQ(c, 0.0f);
}

TEST(XmlVectors, FirstAttributeOfTheNameCounts) {
  TiXmlDocument doc;
  doc.Parse("<o p.x=\"1\" p.y=\"2\" p.z=\"3\"/>");
  ASSERT_NE(doc.RootElement(), nullptr);
  float v[3] = {};
  read_vec3_attributes("p", doc.RootElement(), v);
  EXPECT_EQ(v[0], 1.0f);
  EXPECT_EQ(v[2], 3.0f);
}

TEST(XmlVectors, DecimalPointUnderACommaLocale) {
  comma_locale locale;
  if (!locale.active()) GTEST_SKIP() << "de_DE locale cannot be built here";
  char probe[16];
  std::snprintf(probe, sizeof(probe), "%g", 0.5);
  ASSERT_STREQ(probe, "0,5");  // the locale is really in force

  TiXmlElement e("object");
  const float v[3] = {0.5f, -1.25f, 3.0f};
  write_vec3_attributes("p", &e, v);
  EXPECT_EQ(attr(e, "p.x"), "0.5");
  EXPECT_EQ(attr(e, "p.y"), "-1.25");
  // Reading has to ignore the locale too: a parser expecting a comma would stop at the point and
  // turn "0.5" into 0. Both compared values are exact in binary, so plain equality holds.
  float back[3] = {};
  read_vec3_attributes("p", &e, back);
  EXPECT_EQ(back[0], 0.5f);
  EXPECT_EQ(back[1], -1.25f);

  const float colour[4] = {0.5f, 0.25f, 1.0f, 0.75f};
  write_color_xml(colour, &e);
  const TiXmlElement* color = e.FirstChildElement("color");
  ASSERT_NE(color, nullptr);
  EXPECT_EQ(attr(*color, "r"), "0.5");
  EXPECT_EQ(attr(*color, "a"), "0.75");
}

}  // namespace

TEST(XmlVectors, PlainVec3AttributesReadAsNumbersOrZero) {
  struct row {
    const char* xml;
    float x, y, z;
  };
  // The second row reads " -3e1x" as -30: the blank is skipped, the exponent applied and the x
  // dropped.
  const row rows[] = {
      {"<v x=\"1.5\" y=\"2\"/>", 1.5f, 2.0f, 0.0f},        // no z
      {"<v x=\"abc\" y=\" -3e1x\" z=\"7\"/>", 0.0f, -30.0f, 7.0f},  // x starts with no number
  };
  for (const row& r : rows) {
    TiXmlDocument doc;
    doc.Parse(r.xml);
    float v[3] = {9.0f, 9.0f, 9.0f};
    // The reader returns the array it was given, so calls can be nested in an expression.
    EXPECT_EQ(read_vec3_xml(doc.RootElement(), v), v);
    EXPECT_FLOAT_EQ(v[0], r.x) << r.xml;
    EXPECT_FLOAT_EQ(v[1], r.y) << r.xml;
    EXPECT_FLOAT_EQ(v[2], r.z) << r.xml;
  }
}
