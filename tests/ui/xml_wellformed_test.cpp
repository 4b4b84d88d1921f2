// The one-pass check a show load runs on every member before it changes
// anything: documents the members write pass, broken ones say what is wrong.
#include <gtest/gtest.h>

#include <string>

#include "core/xml_nesting.h"
#include "ui/xml_wellformed.h"

namespace {

// Builds depth elements inside each other, so nested(2) is "<a><a></a></a>". Each opening tag
// takes 3 bytes, which the insert positions in the cases below rely on. A depth of 0 gives an
// empty string.
std::string nested(int depth) {
  std::string s;
  for (int i = 0; i < depth; ++i) s += "<a>";
  for (int i = 0; i < depth; ++i) s += "</a>";
  return s;
}

TEST(XmlWellformed, WrittenDocumentsPassAndBrokenOnesAreNamed) {
  // With N as max_xml_nesting, nested(N - 1) has its innermost gap at 3N - 3, so an element put
  // there lies at depth N and passes. In nested(N) the gap is at 3N and the element lies at N + 1,
  // which fails. The zero byte case gives its length, 3 + 1 + 4 = 8, since a plain literal would
  // end at the zero.
  const struct {
    const char* what;
    std::string bytes;
    bool good;
  } cases[] = {
      {"a member as written", "<?xml version=\"1.0\" ?>\n<set a=\"1\" b='x &amp; y'>\n  <t>text &lt;</t>\n  <e/>\n</set>\n", true},
      {"a byte order mark, comments, a document type, character data",
       "\xEF\xBB\xBF<!DOCTYPE s [<!ENTITY x \"]>\">]><!-- c --><s><![CDATA[<not a tag>]]><?pi x?></s><!-- after -->", true},
      {"nesting as deep as TinyXML may read", nested(max_xml_nesting), true},
      {"an empty element one deeper", nested(max_xml_nesting - 1).insert(max_xml_nesting * 3 - 3, "<e/>"), true},
      {"nesting deeper", nested(max_xml_nesting + 1), false},
      {"an empty element deeper", nested(max_xml_nesting).insert(max_xml_nesting * 3, "<e/>"), false},
      {"nesting that would crash TinyXML", nested(200000), false},
      {"empty", "", false},
      {"only a declaration", "<?xml version=\"1.0\"?>", false},
      {"text only", "not xml", false},
      {"an unclosed element", "<a><b></b>", false},
      {"mismatched tags", "<a><b></a></b>", false},
      {"a closing tag that is a prefix", "<ab></a>", false},
      {"two roots", "<a/><b/>", false},
      {"text after the root", "<a/>x", false},
      {"an unquoted attribute", "<a b=1/>", false},
      {"an unterminated attribute", "<a b=\"1/>", false},
      {"a '<' in an attribute", "<a b=\"<\"/>", false},
      {"attributes run together", "<a b=\"1\"c=\"2\"/>", false},
      {"an unterminated comment", "<a><!-- </a>", false},
      {"a comment that is its own end", "<!--><a/>", false},
      {"a tag without a name", "< a/>", false},
      {"cut in the middle of a tag", "<a><b c=\"1\"", false},
      {"a zero byte", std::string("<a>\0</a>", 8), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // An empty answer means well formed. For broken input any text will do, so messages can be
    // reworded without touching the table.
    const std::string problem = xml_wellformed_problem(c.bytes);
    if (c.good)
      EXPECT_EQ(problem, "");
    else
      EXPECT_NE(problem, "");
  }
}


// What a parse would build is counted as the check passes over the bytes:
// elements, attributes and text runs, never comments or blanks.
TEST(XmlWellformed, TheNodesAParseWouldBuildAreCounted) {
  // The second document counts 7: the elements a, b and c, the attributes x and y, and the texts
  // "text" and "more". In the third, a, b and the character data make 3.
  const struct {
    const char* xml;
    std::size_t nodes;
  } cases[] = {
      {"<a/>", 1},
      {"<?xml version=\"1.0\"?>\n<a x=\"1\" y='2'>text<b/> <!-- c --> <c>more</c>\n</a>", 7},
      {"<a>\n  <b/>\n  <![CDATA[x]]>\n</a>", 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.xml);
    // Starts at a count that no case expects, so a call that leaves it unwritten fails.
    std::size_t nodes = 99;
    EXPECT_EQ(xml_wellformed_problem(c.xml, &nodes), "");
    EXPECT_EQ(nodes, c.nodes);
  }
}

}  // namespace
