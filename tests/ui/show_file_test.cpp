// Show files of members that write and read plain files: a save replaces the
// previous show whole or not at all, and a load checks the whole archive
// before any member changes, bringing them all back when one refuses.
#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "log_capture.h"
#include "test_environment.h"
#include "ui/show_archive.h"
#include "ui/show_file.h"

namespace {

std::string read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// Members whose content is a string; one may be told to fail.
struct fake_show {
  std::map<std::string, std::string> content{{"zvs", "<set n=\"1\"/>"}, {"zvrplaylist", "<playlist n=\"1\"/>"}};
  std::string fail_save, refuse_load;
  std::vector<std::string> loads;

  std::vector<t_show_member> members() {
    std::vector<t_show_member> list;
    for (const char* ext : {"zvs", "zvrplaylist"}) {
      t_show_member m;
      m.extension = ext;
      const std::string e = ext;
      m.save = [this, e](const wxString& path) {
        if (fail_save == e) return false;
        write(std::string(path.utf8_str()), content[e]);
        return true;
      };
      m.load = [this, e](const wxString& path) {
        const std::string bytes = read(std::string(path.utf8_str()));
        loads.push_back(e);
        if (refuse_load == e && bytes != content[e]) return false;
        content[e] = bytes;
        return true;
      };
      list.push_back(m);
    }
    return list;
  }
};

class ShowFile : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = zvr_test::scratch_directory();
    target_ = folder_ + "/show.zvr";
  }
  bool save(fake_show& show, const std::string& target) {
    return zvr_save_show_file(wxString::FromUTF8(target.c_str()), show.members(), nullptr);
  }
  bool load(fake_show& show, const std::string& source) {
    return zvr_load_show_file(wxString::FromUTF8(source.c_str()), show.members());
  }
  std::string folder_, target_;
};

TEST_F(ShowFile, ASavedShowLoadsIntoAnotherShowWithTheMembersInOrder) {
  fake_show a;
  a.content["zvs"] = "<set n=\"saved\"/>";
  ASSERT_TRUE(save(a, target_));
  std::vector<t_archive_entry> entries;
  wxString why;
  ASSERT_TRUE(unpack_show_archive(read(target_), entries, why)) << why;
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].name, "zvr_saved.zvs");
  EXPECT_EQ(entries[1].name, "zvr_saved.zvrplaylist");
  fake_show b;
  ASSERT_TRUE(load(b, target_));
  EXPECT_EQ(b.content["zvs"], "<set n=\"saved\"/>");
}

TEST_F(ShowFile, AFailedSaveLeavesThePreviousShowAndSaysWhy) {
  fake_show show;
  ASSERT_TRUE(save(show, target_));
  const std::string before = read(target_);
  const struct {
    const char* what;
    std::string target;
    std::string fail_save;
    std::string code;
  } cases[] = {
      {"a member that cannot be written", target_, "zvrplaylist", "S031"},
      {"a '#' in the path", folder_ + "/a#b.zvr", "", "V004"},
      {"a folder that cannot be written", folder_ + "/locked/show.zvr", "", "S030"},
  };
  ::mkdir((folder_ + "/locked").c_str(), 0500);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.code == "S030" && ::geteuid() == 0) continue;  // root writes anywhere
    zvr_test::log_capture log;
    show.fail_save = c.fail_save;
    show.content["zvs"] = "<set n=\"changed\"/>";
    EXPECT_FALSE(save(show, c.target));
    EXPECT_TRUE(log.contains(c.code)) << c.code;
  }
  EXPECT_EQ(read(target_), before);
}

// The partial files beside a target, by name.
std::vector<std::string> partials_in(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* dir = ::opendir(folder.c_str())) {
    while (const dirent* e = ::readdir(dir))
      if (std::string(e->d_name).find(".zvr-partial.") != std::string::npos) names.push_back(e->d_name);
    ::closedir(dir);
  }
  return names;
}

// Keeps, for every error record, the partial files lying in the folder at
// that moment: the error box may stay up for as long as nobody clicks.
class partials_at_error : public wxLog {
 public:
  explicit partials_at_error(std::string folder) : folder_(std::move(folder)), previous_(wxLog::SetActiveTarget(this)) {}
  ~partials_at_error() override { wxLog::SetActiveTarget(previous_); }
  std::vector<std::string> seen;
  int errors = 0;

 protected:
  void DoLogRecord(wxLogLevel level, const wxString&, const wxLogRecordInfo&) override {
    if (level > wxLOG_Warning) return;
    ++errors;
    for (const std::string& n : partials_in(folder_)) seen.push_back(n);
  }

 private:
  std::string folder_;
  wxLog* previous_;
};

// A save that fails after its partial file was made (a member that cannot be
// written; the show file cut short by the file size limit, as a full disk
// would) takes the partial file away before it says why; a folder in the
// show's place makes none.
TEST_F(ShowFile, AFailedSaveLeavesNoPartialFileBesideTheShowWhileItSaysWhy) {
  fake_show show;
  ASSERT_TRUE(save(show, target_));
  const std::string before = read(target_);
  ::mkdir((folder_ + "/folder.zvr").c_str(), 0700);
  const struct {
    const char* what;
    std::string target;
    std::string fail_save;
    bool size_limit;
  } cases[] = {
      {"a member that cannot be written", target_, "zvrplaylist", false},
      {"the file size limit", target_, "", true},
      {"a folder in the show's place", folder_ + "/folder.zvr", "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    show.fail_save = c.fail_save;
    show.content["zvs"] = "<set n=\"changed, and long enough that the archive passes the limit\"/>";
    rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    void (*saved_signal)(int) = ::signal(SIGXFSZ, SIG_IGN);
    bool saved_ok = true;
    partials_at_error watch(folder_);
    if (c.size_limit) {
      rlimit small = saved;
      small.rlim_cur = 120;  // the members' files pass, the archive does not
      ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    }
    saved_ok = save(show, c.target);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    ::signal(SIGXFSZ, saved_signal);
    EXPECT_FALSE(saved_ok);
    EXPECT_GE(watch.errors, 1) << "it says why";
    EXPECT_EQ(watch.seen, std::vector<std::string>{}) << "no partial file while the error is told";
    EXPECT_EQ(partials_in(folder_), std::vector<std::string>{}) << "none after";
  }
  EXPECT_EQ(read(target_), before);
}

TEST_F(ShowFile, ABadArchiveChangesNoMemberAndSaysWhy) {
  fake_show saved;
  ASSERT_TRUE(save(saved, target_));
  const std::string good = read(target_);
  std::string no_member, not_xml, many_nodes;
  wxString why;
  ASSERT_TRUE(pack_show_archive({{"notes.txt", "an operator's own zip"}}, no_member, why));
  ASSERT_TRUE(pack_show_archive({{"zvr_saved.zvs", "<set/>"}, {"zvr_saved.zvrplaylist", "<playlist"}}, not_xml, why));
  // Within every bound of bytes (8 MB of empty elements), but a parse would take gigabytes:
  // the members' nodes are counted together.
  std::string empties;
  for (std::size_t i = 0; i < max_show_xml_nodes / 2; ++i) empties += "<a/>";
  ASSERT_TRUE(pack_show_archive({{"zvr_saved.zvs", "<set>" + empties + "</set>"},
                                 {"zvr_saved.zvrplaylist", "<playlist>" + empties + "</playlist>"}},
                                many_nodes, why));
  const struct {
    const char* what;
    std::string bytes;
    const char* code;
  } cases[] = {
      {"not a zip", "<zvr_showfile/>", "S033:"},
      {"a truncated zip", good.substr(0, good.size() / 2), "S033:"},
      {"no member at all", no_member, "S034:"},
      {"a member that is not XML", not_xml, "S035:"},
      {"members of more nodes than a show may hold", many_nodes,
       "S044: Show not loaded, its members hold 2000002 elements, attributes and texts, more than a show may (at "
       "most 2000000): "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string file = folder_ + "/bad.zvr";
    write(file, c.bytes);
    fake_show show;
    show.content["zvs"] = "<set n=\"current\"/>";
    zvr_test::log_capture log;
    EXPECT_FALSE(load(show, file));
    EXPECT_TRUE(log.contains(c.code)) << c.code;
    EXPECT_TRUE(show.loads.empty()) << "a member was touched";
    EXPECT_EQ(show.content["zvs"], "<set n=\"current\"/>");
  }
  fake_show missing;
  zvr_test::log_capture log;
  EXPECT_FALSE(load(missing, folder_ + "/nowhere.zvr"));
  EXPECT_TRUE(log.contains("S040:"));
}

TEST_F(ShowFile, AMemberThatRefusesItsFileBringsEveryMemberBack) {
  fake_show other;
  other.content = {{"zvs", "<set n=\"other\"/>"}, {"zvrplaylist", "<playlist n=\"other\"/>"}};
  ASSERT_TRUE(save(other, target_));
  fake_show show;
  show.refuse_load = "zvrplaylist";
  zvr_test::log_capture log;
  EXPECT_FALSE(load(show, target_));
  EXPECT_TRUE(log.contains("S036:"));
  EXPECT_EQ(show.content["zvs"], "<set n=\"1\"/>") << "the set went back to what it held";
  EXPECT_EQ(show.content["zvrplaylist"], "<playlist n=\"1\"/>");
}

// An older or hand-made show without one of the parts loads the rest.
TEST_F(ShowFile, AMemberMissingFromTheArchiveStaysAsItIs) {
  std::string only_set;
  wxString why;
  ASSERT_TRUE(pack_show_archive({{"zvr_saved.zvs", "<set n=\"2\"/>"}}, only_set, why));
  write(target_, only_set);
  fake_show show;
  EXPECT_TRUE(zvr_load_show_file(wxString::FromUTF8(target_.c_str()), show.members()));
  EXPECT_EQ(show.content["zvs"], "<set n=\"2\"/>");
  EXPECT_EQ(show.content["zvrplaylist"], "<playlist n=\"1\"/>");
}

}  // namespace
