#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <sys/stat.h>

#include "core/config.h"
#include "core/singleton.h"
#include "log_capture.h"
#include "test_environment.h"

namespace {

std::string config_file() { return zvr_test::resources_directory() + "config/config.xml"; }

std::string read_file(const std::string& path) {
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void write_config(const std::string& body) {
  ::mkdir((zvr_test::resources_directory() + "config").c_str(), 0755);
  std::ofstream(config_file()) << "<?xml version=\"1.0\" ?>\n<ZorvanderConfiguration20><Configuration0>" << body
                              << "</Configuration0></ZorvanderConfiguration20>\n";
}

class ConfigTest : public ::testing::Test {
 protected:
  void SetUp() override { zvr_test::remove_config_files(); }
  void TearDown() override {
    while (Singleton<zvr_config>::exists()) Singleton<zvr_config>::release();
    zvr_test::remove_config_files();
  }
};

}  // namespace

TEST_F(ConfigTest, FirstStartCreatesFolderReportsNothingAndSavesDefaults) {
  zvr_test::log_capture log;
  {
    SingletonAccessor<zvr_config> cfg;
    EXPECT_FALSE(log.contains("S003")) << "a first start has no file whose access could fail";
    EXPECT_EQ(cfg->get_int("/windows/main/", "posX", 100), 100);
    EXPECT_TRUE(cfg->get_bool("/windows/out/", "showoutwin", true));
    ASSERT_TRUE(cfg->save());
  }
  struct stat st {};
  ASSERT_EQ(::stat((zvr_test::resources_directory() + "config").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0755u);
  ASSERT_EQ(::stat(config_file().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);

  const std::string text = read_file(config_file());
  EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\" ?>", 0), 0u) << text;
  EXPECT_NE(text.find("<ZorvanderConfiguration20>"), std::string::npos);
  EXPECT_NE(text.find("<windows>"), std::string::npos);
  EXPECT_NE(text.find("<main posX=\"100\" />"), std::string::npos) << text;
  EXPECT_NE(text.find("<out showoutwin=\"1\" />"), std::string::npos) << text;
}

TEST_F(ConfigTest, IntegerReadsConvertOrFallBackToTheDefault) {
  write_config("<t letters=\"abc\" mixed=\"12x\" neg=\"-1\" two=\"2\" zero=\"0\" />");
  SingletonAccessor<zvr_config> cfg;
  EXPECT_EQ(cfg->get_int("/t/", "letters", 7), 7);
  EXPECT_EQ(cfg->get_int("/t/", "mixed", 7), 12);
  EXPECT_TRUE(cfg->get_bool("/t/", "two", false));
  EXPECT_FALSE(cfg->get_bool("/t/", "neg", true));
  EXPECT_FALSE(cfg->get_bool("/t/", "zero", true));
  const TiXmlElement* t = cfg->find_or_create_section("t");
  EXPECT_STREQ(t->Attribute("letters"), "7");  // replaced by the default
  EXPECT_STREQ(t->Attribute("mixed"), "12x");  // left as it is
  cfg->set_bool("/t/", "b", true);
  EXPECT_STREQ(t->Attribute("b"), "1");
}

TEST_F(ConfigTest, SectionPathsIgnoreEmptyComponents) {
  SingletonAccessor<zvr_config> cfg;
  cfg->set_string("/windows/main/", "k", "v");
  for (const char* spelling : {"windows/main", "//windows//main//", "/windows/main"})
    EXPECT_EQ(cfg->get_string(spelling, "k", "def"), "v") << spelling;
  // New sections and attributes are appended in the order first consulted.
  cfg->get_int("/a/", "first", 1);
  cfg->get_int("/a/", "second", 2);
  const TiXmlElement* a = cfg->find_or_create_section("/a/");
  EXPECT_STREQ(a->FirstAttribute()->Name(), "first");
  EXPECT_STREQ(a->LastAttribute()->Name(), "second");
}

TEST_F(ConfigTest, IntegerCacheOutlivesStringAndSectionEditsUntilSetInt) {
  SingletonAccessor<zvr_config> cfg;
  EXPECT_EQ(cfg->get_int("/c/", "n", 3), 3);
  cfg->set_string("/c/", "n", "9");
  EXPECT_EQ(cfg->get_int("/c/", "n", 3), 3);  // cached
  TiXmlElement replacement("c");
  cfg->replace_section("/c/", replacement);
  EXPECT_EQ(cfg->get_int("/c/", "n", 3), 3);
  cfg->set_int("/other/", "x", 1);  // empties the whole cache
  EXPECT_EQ(cfg->get_int("/c/", "n", 3), 9);
  // The cache key is the literal concatenation: another spelling reads the file.
  cfg->set_string("/c/", "n", "5");
  EXPECT_EQ(cfg->get_int("/c/", "n", 3), 9);
  EXPECT_EQ(cfg->get_int("/c", "n", 3), 5);
}

TEST_F(ConfigTest, StringsAndDoubles) {
  write_config("<s empty=\"\" />");
  SingletonAccessor<zvr_config> cfg;
  EXPECT_EQ(cfg->get_string("/s/", "empty", "dflt"), "dflt");
  EXPECT_STREQ(cfg->find_or_create_section("/s/")->Attribute("empty"), "dflt");
  EXPECT_DOUBLE_EQ(cfg->get_double("/s/", "d", 0.123456789), 0.123457);
  EXPECT_STREQ(cfg->find_or_create_section("/s/")->Attribute("d"), "0.123457");
  cfg->set_double("/s/", "tiny", 0.0000001);
  cfg->set_double("/s/", "half", 0.5);
  EXPECT_STREQ(cfg->find_or_create_section("/s/")->Attribute("tiny"), "1e-07");
  EXPECT_STREQ(cfg->find_or_create_section("/s/")->Attribute("half"), "0.5");
  // Non-ASCII survives the byte crossing as UTF-8.
  const wxString name = wxString::FromUTF8("Caf\xc3\xa9 \xe2\x82\xac");
  cfg->set_string("/s/", "name", name);
  EXPECT_EQ(cfg->get_string("/s/", "name", ""), name);
}

TEST_F(ConfigTest, StringArrays) {
  write_config("<l><nocount item_0=\"x\" /><bad string_array_count=\"-3\" item_0=\"x\" /></l>");
  SingletonAccessor<zvr_config> cfg;
  EXPECT_TRUE(cfg->get_string_array("/l/", "nocount").empty());
  EXPECT_TRUE(cfg->get_string_array("/l/", "bad").empty());
  EXPECT_TRUE(cfg->get_string_array("/l/", "missing").empty());
  EXPECT_EQ(cfg->find_or_create_section("/l/")->FirstChildElement("missing"), nullptr);

  wxArrayString items;
  items.Add("one");
  items.Add("two");
  items.Add("three");
  cfg->set_string_array("/l/", "mine", items);
  EXPECT_EQ(cfg->get_string_array("/l/", "mine"), items);
  cfg->set_string_array("/l/", "mine", wxArrayString());
  const TiXmlElement* list = cfg->find_or_create_section("/l/")->FirstChildElement("mine");
  ASSERT_NE(list, nullptr);
  EXPECT_STREQ(list->Attribute("string_array_count"), "0");
  EXPECT_EQ(list->NextSiblingElement("mine"), nullptr);  // replaced, not added
}

TEST_F(ConfigTest, SectionCopyReplaceAndRemove) {
  SingletonAccessor<zvr_config> cfg;
  cfg->set_string("/sec/", "keep", "1");
  TiXmlElement given("given");
  given.LinkEndChild(new TiXmlElement("child1"));
  given.LinkEndChild(new TiXmlComment("dropped"));
  given.LinkEndChild(new TiXmlElement("child2"));
  cfg->replace_section("/sec/", given);
  auto copy = cfg->get_section_copy("/sec/");
  ASSERT_TRUE(copy);
  EXPECT_STREQ(copy->Attribute("keep"), "1");
  ASSERT_NE(copy->FirstChildElement("child1"), nullptr);
  EXPECT_EQ(copy->FirstChild()->ToComment(), nullptr);
  EXPECT_NE(copy->FirstChildElement("child2"), nullptr);

  // The store's own elements as the source: the section itself, or one inside it.
  cfg->replace_section("/sec/", *cfg->find_or_create_section("/sec/"));
  EXPECT_NE(cfg->get_section_copy("/sec/")->FirstChildElement("child2"), nullptr);
  cfg->find_or_create_section("/sec/child1/inner");
  cfg->replace_section("/sec/", *cfg->find_or_create_section("/sec/child1"));
  auto inner = cfg->get_section_copy("/sec/");
  ASSERT_NE(inner->FirstChildElement("inner"), nullptr);
  EXPECT_EQ(inner->FirstChildElement("child2"), nullptr);

  cfg->remove_section("/never/existed/");
  EXPECT_NE(cfg->find_or_create_section("")->FirstChildElement("never"), nullptr);
  EXPECT_EQ(cfg->find_or_create_section("never")->FirstChildElement("existed"), nullptr);
}

// A config.xml the store cannot use: kept aside, reported once with its code,
// and the newest good copy (else the defaults) becomes config.xml at once,
// so every later store of the run reads the same settings.
TEST_F(ConfigTest, AnUnusableFileIsKeptAsideReportedAndReplacedByTheNewestGoodCopy) {
  const std::string folder = zvr_test::resources_directory() + "config/";
  struct unusable_case {
    const char* why;
    const char* code;
    bool good_copy;
    void (*make)(const std::string& path);
  };
  const unusable_case cases[] = {
      {"cut", "S020", true, [](const std::string& p) { std::ofstream(p) << "<ZorvanderConfiguration20><Configura"; }},
      {"empty", "S020", false, [](const std::string& p) { std::ofstream(p) << ""; }},
      {"nested too deep", "S020", true,
       [](const std::string& p) {
         std::ofstream out(p);
         out << "<ZorvanderConfiguration20><Configuration0>";
         for (int i = 0; i < 100000; ++i) out << "<a>";
       }},
      {"a folder", "S021", true, [](const std::string& p) { ::mkdir(p.c_str(), 0755); }},
  };
  for (const unusable_case& c : cases) {
    SCOPED_TRACE(c.why);
    zvr_test::remove_config_files();
    ::mkdir(folder.c_str(), 0755);
    if (c.good_copy) {
      std::ofstream(folder + "config-last-known-good-startup.xml")
          << "<ZorvanderConfiguration20><Configuration0><performance framerate=\"31\" />"
             "</Configuration0></ZorvanderConfiguration20>";
    }
    c.make(config_file());
    zvr_test::log_capture log;
    {
      SingletonAccessor<zvr_config> cfg;
      EXPECT_EQ(cfg->get_int("/performance/", "framerate", 25), c.good_copy ? 31 : 25);
    }
    {
      SingletonAccessor<zvr_config> again;  // the store made again, as the start does
      EXPECT_EQ(again->get_int("/performance/", "framerate", 25), c.good_copy ? 31 : 25);
    }
    zvr_config::log_load_notice();
    zvr_config::log_load_notice();
    int reports = 0;
    for (const auto& record : log.records()) reports += record.text.find(c.code) != std::string::npos;
    EXPECT_EQ(reports, 1);
    struct stat st {};
    EXPECT_EQ(::stat((config_file() + ".damaged").c_str(), &st), 0) << "not kept aside";
  }
}

// A config.xml that is gone while good copies are there is put back from the
// newest, said once; with no copy at all it is a first start and says nothing.
TEST_F(ConfigTest, AMissingFileIsRestoredFromTheNewestGoodCopy) {
  const std::string folder = zvr_test::resources_directory() + "config/";
  ::mkdir(folder.c_str(), 0755);
  std::ofstream(folder + "config-last-known-good-shutdown.xml")
      << "<ZorvanderConfiguration20><Configuration0><performance framerate=\"33\" />"
         "</Configuration0></ZorvanderConfiguration20>";
  zvr_test::log_capture log;
  for (int made = 0; made < 2; ++made) {  // the store made again, as the start does
    SingletonAccessor<zvr_config> cfg;
    EXPECT_EQ(cfg->get_int("/performance/", "framerate", 25), 33);
  }
  EXPECT_NE(read_file(config_file()).find("framerate=\"33\""), std::string::npos) << "not written back";
  zvr_config::log_load_notice();
  zvr_config::log_load_notice();
  int reports = 0;
  for (const auto& record : log.records())
    reports += record.text.find("S023: config.xml is missing; restored from config-last-known-good-shutdown.xml") !=
               std::string::npos;
  EXPECT_EQ(reports, 1);
}

TEST_F(ConfigTest, ANewStoreReadsTheFileNotUnsavedChanges) {
  {
    SingletonAccessor<zvr_config> cfg;
    cfg->set_int("/x/", "v", 1);
    cfg->save();
    cfg->set_int("/x/", "v", 2);
  }
  SingletonAccessor<zvr_config> cfg;
  EXPECT_EQ(cfg->get_int("/x/", "v", 0), 1);
}

TEST_F(ConfigTest, Latin1BytesOfAnOlderFileSurviveASaveAndTheNextLoad) {
  ::mkdir((zvr_test::resources_directory() + "config").c_str(), 0755);
  // No declaration, as older writers left it. Read as UTF-8, which a save
  // declares, a Latin-1 letter starts a sequence that swallows what follows:
  // the closing quote (the file is refused) or an entity (kept as text).
  std::ofstream(config_file()) << "<ZorvanderConfiguration20><Configuration0>"
                                  "<filecache abspath=\"/home/jos\xe9\" /><lastfile name=\"caf\xe9&#x09;1\" />"
                                  "<performance framerate=\"30\" />"
                                  "</Configuration0></ZorvanderConfiguration20>\n";
  const wxString path = wxString::FromUTF8("/home/jos\xc3\xa9");
  const wxString name = wxString::FromUTF8("caf\xc3\xa9\t1");
  for (int load = 0; load < 3; ++load) {
    SCOPED_TRACE(load);
    SingletonAccessor<zvr_config> cfg;
    EXPECT_EQ(cfg->get_string("/filecache/", "abspath", ""), path);
    EXPECT_EQ(cfg->get_string("/lastfile/", "name", ""), name);
    EXPECT_EQ(cfg->get_int("/performance/", "framerate", 25), 30);
    ASSERT_TRUE(cfg->save());  // declared UTF-8, the bytes still Latin-1
  }
}

TEST(ConfigKey, EverythingButAsciiLettersAndDigitsBecomesUnderscore) {
  EXPECT_EQ(make_config_key(wxString::FromUTF8("My Movie-Cl\xc3\xa9p.MOV")), "my_movie_cl_p_mov");
  EXPECT_EQ(make_config_key("abc123"), "abc123");
}
