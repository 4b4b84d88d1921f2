/*
 * Feeds byte strings and a file written on the spot to the XML reading functions, then checks the
 * parsed attributes, the error id and the log. Two rules are covered: text that is not valid UTF-8
 * is read byte for byte whatever its declaration claims, and elements nested deeper than
 * max_xml_nesting are refused with a logged message and a parsing error. The deep inputs are
 * generated by repeating an opening and a closing part, with end tags hidden in places where they
 * close nothing.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>

#include <tinyxml.h>

#include "core/xml_file_reading.h"
#include "core/xml_nesting.h"
#include "log_capture.h"
#include "test_environment.h"

namespace {

// Null means either no root element or no such attribute. The returned text belongs to the
// document, so it must not be used after the document is gone.
const char* attribute_of_root(const TiXmlDocument& document, const char* name) {
  const TiXmlElement* root = document.RootElement();
  return root ? root->Attribute(name) : nullptr;
}

TEST(XmlFileReading, TextThatIsNoUtf8IsReadByteForByteWhateverItsDeclarationSays) {
  struct t_case {
    const char* what;
    std::string bytes;
    bool parses;
    std::string value;
  };
  // The last two Latin-1 cases differ in what spoils the UTF-8. With the raw byte E9 in the text,
  // &#252; becomes the single byte FC; in the valid UTF-8 text before it, the same reference
  // becomes C3 BC. The value is compared only where the text parses.
  const t_case cases[] = {
      {"UTF-8 kept", "<?xml version=\"1.0\" encoding=\"UTF-8\" ?><a v=\"caf\xC3\xA9\"/>", true, "caf\xC3\xA9"},
      // Read as UTF-8, the lead byte would swallow the closing quote.
      {"Latin-1 under a UTF-8 declaration", "<?xml version=\"1.0\" encoding=\"UTF-8\" ?><a v=\"caf\xE9\"/>", true,
       "caf\xE9"},
      {"Latin-1 after a byte order mark", "\xEF\xBB\xBF<a v=\"\xFC\"/>", true, "\xFC"},
      {"cut inside a character at the end", "<?xml version=\"1.0\" encoding=\"UTF-8\" ?><a v=\"x\xF0", false, ""},
      {"cut inside a name at the end", "<a \xE2", false, ""},
      {"nothing", "", false, ""},
      // References are characters, written back as UTF-8 beside raw UTF-8.
      {"hexadecimal reference past Latin-1", "<a v=\"&#x65E5;\"/>", true, "\xE6\x97\xA5"},
      {"decimal reference beside raw UTF-8", "<a v=\"&#252; caf\xC3\xA9\"/>", true, "\xC3\xBC caf\xC3\xA9"},
      {"reference under a Latin-1 declaration", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" ?><a v=\"&#x65E5;\"/>",
       true, "\xE6\x97\xA5"},
      {"reference in a Latin-1 text stays a Latin-1 byte", "<a v=\"&#252;\xE9\"/>", true, "\xFC\xE9"},
  };
  for (const t_case& c : cases) {
    TiXmlDocument document;
    EXPECT_EQ(zvr_parse_xml(document, c.bytes), c.parses) << c.what;
    if (!c.parses) continue;
    const char* value = attribute_of_root(document, "v");
    ASSERT_NE(value, nullptr) << c.what;
    EXPECT_EQ(std::string(value), c.value) << c.what;
  }
}

TEST(XmlFileReading, FilesReadAsTheirTextWithLineFeedsAndMissingOnesSaySo) {
  const std::string folder = zvr_test::resources_directory();
  const std::string path = folder + "xml_file_reading.xml";
  // The temporary stream closes at the end of this statement, so the file is complete before it is
  // loaded. Binary mode keeps the mixed line ends and the byte E9 exactly as written.
  std::ofstream(path, std::ios::binary) << "<a>\r\n<b t=\"\xE9\"/>\r</a>";
  TiXmlDocument document;
  ASSERT_TRUE(zvr_load_xml_file(document, path));
  const TiXmlElement* b = document.RootElement()->FirstChildElement("b");
  ASSERT_NE(b, nullptr);
  EXPECT_STREQ(b->Attribute("t"), "\xE9");
  EXPECT_EQ(document.ValueStr(), path);
  // Once removed, the same path serves as the missing file below.
  std::remove(path.c_str());

  TiXmlDocument missing;
  EXPECT_FALSE(zvr_load_xml_file(missing, path));
  EXPECT_EQ(missing.ErrorId(), TiXmlBase::TIXML_ERROR_OPENING_FILE);
  TiXmlDocument folder_document;
  // On Linux a directory can be opened for reading and fail only when read, so the check below
  // accepts any error instead of one id.
  EXPECT_FALSE(zvr_load_xml_file(folder_document, folder));
  EXPECT_TRUE(folder_document.Error());
}

std::string repeated(const std::string& part, int times) {
  std::string text;
  // Reserving avoids repeated reallocation for the 200000-fold texts. The count must not be
  // negative, as the cast would turn it into a huge size.
  text.reserve(part.size() * static_cast<std::size_t>(times));
  for (int i = 0; i < times; ++i) text += part;
  return text;
}

// `open` times `depth`, then `close` as often: an element per `open`.
std::string nested(const std::string& open, const std::string& close, int depth) {
  return repeated(open, depth) + repeated(close, depth);
}

TEST(XmlFileReading, ElementsNestedPastTheBoundAreRefusedWhateverHidesTheirDepth) {
  const int bound = max_xml_nesting;
  const int deep = 200000;  // far past what TinyXML's recursion survives
  struct t_case {
    const char* what;
    std::string bytes;
    bool parses;
  };
  // An empty element counts as a level: bound - 1 open elements plus one reach the bound, and
  // bound open elements plus one exceed it. The siblings case has 400000 elements but only two
  // levels, so depth is what counts, not number. In the later cases each opening part adds one
  // level yet contains an end tag or "/>" that closes nothing; a plain count of such marks would
  // see the depth return to 0 every time.
  const t_case cases[] = {
      {"at the bound", nested("<a>", "</a>", bound), true},
      {"an empty element at the bound", repeated("<a>", bound - 1) + "<b/>" + repeated("</a>", bound - 1), true},
      {"one past it", nested("<a>", "</a>", bound + 1), false},
      {"an empty element past it", repeated("<a>", bound) + "<b/>" + repeated("</a>", bound), false},
      {"many siblings", "<r>" + repeated("<a x='1'/><b></b>", deep) + "</r>", true},
      {"plainly deep", nested("<a>", "</a>", deep), false},
      {"behind a declaration", "<?xml version=\"1.0\"?>" + nested("<a>", "</a>", deep), false},
      {"after a byte order mark", "\xEF\xBB\xBF" + nested("<a>", "</a>", deep), false},
      {"byte for byte", nested("<a t='\xE9'>", "</a>", deep), false},
      {"a \"/>\" in text", nested("<a>/>", "</a>", deep), false},
      {"end tags in attribute values", nested("<a x='</a>' y=\"</a>\">", "</a>", deep), false},
      {"end tags in comments", nested("<a><!--</a>-->", "</a>", deep), false},
      {"end tags in character data", nested("<a><![CDATA[</a>]]>", "</a>", deep), false},
      {"end tags in a character reference", nested("<a>&#</a>#1;&#x</a>x1;", "</a>", deep), false},
      {"a quote in a character reference", nested("<a x='&#'#1;</a>'>", "</a>", deep), false},
      {"end tags in a declaration's value", nested("<a><?xml version='</a>'?>", "</a>", deep), false},
      {"end tags in unknown tags", nested("<a><!x </a>>", "</a>", deep), false},
  };
  for (const t_case& c : cases) {
    // A fresh capture for each case, made before parsing, so that a message from an earlier
    // refusal cannot count for this one.
    zvr_test::log_capture log;
    TiXmlDocument document;
    EXPECT_EQ(zvr_parse_xml(document, c.bytes), c.parses) << c.what;
    // The message must appear exactly when the text is refused; one logged for an accepted text
    // fails as well.
    EXPECT_EQ(log.contains("LS007"), !c.parses) << c.what;
    if (!c.parses) {
      // A refusal also leaves an ordinary parsing error in the document, so a caller that checks
      // only the document notices it.
      EXPECT_EQ(document.ErrorId(), TiXmlBase::TIXML_ERROR_PARSING_ELEMENT) << c.what;
    }
  }
}

}  // namespace
