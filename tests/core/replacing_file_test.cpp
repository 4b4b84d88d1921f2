// Files replaced whole: a writer killed at any moment leaves each file whole
// or as it was, and its partial files go at the next write or start.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <tinyxml.h>

#include "core/config.h"
#include "core/file_saveable.h"
#include "core/replacing_file.h"
#include "core/singleton.h"
#include "core/text_codec.h"
#include "core/xml_file_writing.h"
#include "test_environment.h"

namespace {

namespace fs = std::filesystem;

// A document of the round's size that ends in a marker: a cut file misses it.
TiXmlDocument round_document(int round) {
  TiXmlDocument document;
  document.InsertEndChild(TiXmlDeclaration("1.0", "UTF-8", "no"));
  TiXmlElement root("saved");
  root.SetAttribute("round", round);
  for (int i = 0; i < 2000 + (round % 7) * 500; ++i) {
    TiXmlElement line("line");
    line.SetAttribute("n", i);
    line.SetAttribute("text", "a line of the operator's work that must not be lost");
    root.InsertEndChild(line);
  }
  root.InsertEndChild(TiXmlElement("end"));
  document.InsertEndChild(root);
  return document;
}

// Whole: parses and ends in the marker.
bool whole(const std::string& path) {
  TiXmlDocument document;
  if (!document.LoadFile(path.c_str())) return false;
  const TiXmlElement* root = document.RootElement();
  if (!root) return false;
  const TiXmlNode* last = root->LastChild();
  return last && last->ToElement() &&
         (std::string(last->Value()) == "end" || std::string(last->Value()) == "Configuration0");
}

class ReplacingFile : public ::testing::Test {
 protected:
  void SetUp() override {
    zvr_test::remove_config_files();
    folder_ = zvr_test::scratch_directory() + "/replacing/";
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override {
    while (Singleton<zvr_config>::exists()) Singleton<zvr_config>::release();
    zvr_test::remove_config_files();
  }
  std::string folder_;
};

// The saves of the mappings, set, playlist and preload files all go through
// the document writer, config.xml through the store's own save; each is
// killed 25 times at a random moment of a loop of saves.
TEST_F(ReplacingFile, SavesKilledAtAnyMomentLeaveEveryFileWholeOrPreviousAndNoPartialAfterTheNextStart) {
  const std::vector<std::string> documents = {folder_ + "show.midimappings", folder_ + "show.zvs",
                                              folder_ + "show.zvrplaylist", folder_ + "default.zvrpreload"};
  std::string config_path;
  {
    SingletonAccessor<zvr_config> cfg;
    config_path = cfg->Value();
    ASSERT_TRUE(cfg->save());
  }
  while (Singleton<zvr_config>::exists()) Singleton<zvr_config>::release();

  std::mt19937 random(12345);
  std::uniform_int_distribution<int> wait_ms(1, 60);
  for (int kill = 0; kill < 25; ++kill) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      SingletonAccessor<zvr_config> cfg;
      for (int round = 1;; ++round) {
        const TiXmlDocument document = round_document(round);
        for (const std::string& path : documents) write_xml_replacing(document, path);
        for (int i = 0; i < 200; ++i)
          cfg->set_string("/killed/", wxString::Format("k%d", i), wxString::Format("round %d", round));
        cfg->save();
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(wait_ms(random)));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    for (const std::string& path : documents) {
      if (fs::exists(path)) {
        EXPECT_TRUE(whole(path)) << "after kill " << kill << ": " << path;
      }
    }
    EXPECT_TRUE(whole(config_path)) << "after kill " << kill;
  }

  // The next start: the store and every file-saving object that remembers its file.
  {
    SingletonAccessor<zvr_config> cfg;
    for (std::size_t i = 0; i < documents.size(); ++i) {
      const wxString section = wxString::Format("/filesaving/lastfile/kind%d", static_cast<int>(i));
      cfg->set_string(section, "lastfilename", from_bytes(fs::path(documents[i]).filename().string()));
      cfg->set_string(section, "lastdirname", from_bytes(folder_));
    }
    for (std::size_t i = 0; i < documents.size(); ++i)
      zvr_filesaveable remembered(wxString::Format("kind%d", static_cast<int>(i)), "*.*", "", false);
  }
  std::vector<std::string> left;
  for (const std::string& folder : {folder_, fs::path(config_path).parent_path().string()})
    for (const auto& e : fs::directory_iterator(folder)) {
      const std::string name = e.path().filename().string();
      const bool kept = name == "config.xml" || fs::path(name).stem() == "show" || name == "default.zvrpreload";
      if (!kept) left.push_back(name);
    }
  EXPECT_TRUE(left.empty()) << left.size() << " left, the first " << (left.empty() ? "" : left.front());
}

// A partial file whose writer still runs is not a leftover.
TEST_F(ReplacingFile, ThePartialFileOfALiveWriterStays) {
  const std::string target = folder_ + "busy.zvs";
  zvr_replacing_file writing(target);
  ASSERT_TRUE(writing.is_open());
  std::fputs("<busy/>", writing.stream());
  zvr_remove_partial_leftovers(target);
  ASSERT_TRUE(writing.commit(0644)) << "the clean-up took the partial file of a live writer";
  EXPECT_EQ(fs::file_size(target), 7u);
  EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
}


// A scratch copy (a show load's kept members) is written and renamed in
// place all the same, only not synced; outside the scope commits sync again.
TEST_F(ReplacingFile, AScratchCopyReplacesItsTargetWithoutTheSync) {
  const std::string target = folder_ + "kept.zvs";
  for (const char* text : {"<first/>", "<second/>"}) {
    const zvr_scratch_writes_scope scratch;
    zvr_replacing_file writing(target);
    ASSERT_TRUE(writing.is_open());
    std::fputs(text, writing.stream());
    ASSERT_TRUE(writing.commit(0600));
    EXPECT_EQ(fs::file_size(target), std::string(text).size());
  }
  std::size_t entries = 0;
  for (const auto& e : fs::directory_iterator(folder_)) entries += e.is_regular_file() ? 1 : 0;
  EXPECT_EQ(entries, 1u) << "a partial file was left";
}

}  // namespace
