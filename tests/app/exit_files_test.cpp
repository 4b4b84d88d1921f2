// The crash marker and the configuration copies, in a folder of their own.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "app/app_unit_init.h"
#include "app/config_copies.h"
#include "app/crash_marker.h"
#include "child_program.h"
#include "core/config.h"
#include "core/singleton.h"
#include "core/text_codec.h"
#include "test_environment.h"

namespace {

namespace fs = std::filesystem;
using zvr_test::file_exists;
using zvr_test::read_file;

class ExitFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    zvr_test::remove_config_files();
    config_ = to_bytes(config_directory_path());
    fs::create_directories(config_);
    work_ = zvr_test::scratch_directory() + "marker_cwd/";
    fs::remove_all(work_);
    fs::create_directories(work_);
    old_cwd_ = fs::current_path();
    fs::current_path(work_);
  }
  void TearDown() override {
    zvr_start_crash_marker(false);
    fs::current_path(old_cwd_);
    zvr_test::remove_config_files();
  }
  void write(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

  std::string config_, work_;
  fs::path old_cwd_;
};

TEST_F(ExitFiles, CopyReplacesTheTargetOnlyWithACompleteCopy) {
  write(config_ + "config.xml", "<new/>");
  write(config_ + "copy.xml", "<old/>");
  zvr_copy_config_file("config.xml", "copy.xml");
  EXPECT_EQ(read_file(config_ + "copy.xml"), "<new/>");

  // No source: the target stays.
  zvr_copy_config_file("missing.xml", "copy.xml");
  EXPECT_EQ(read_file(config_ + "copy.xml"), "<new/>");

  // A source that fails while it is read: the good target stays, no half file is left.
  fs::create_directories(config_ + "unreadable.xml");
  zvr_copy_config_file("unreadable.xml", "copy.xml");
  EXPECT_EQ(read_file(config_ + "copy.xml"), "<new/>");
  // A source that reads but is no settings file (empty, cut, not XML): the good copy stays.
  for (const char* damaged : {"", "<ZorvanderConfiguration20><Configuration0>", "\x01\x02 not xml"}) {
    write(config_ + "damaged.xml", damaged);
    zvr_copy_config_file("damaged.xml", "copy.xml");
    EXPECT_EQ(read_file(config_ + "copy.xml"), "<new/>") << "copied: " << damaged;
  }
  for (const auto& e : fs::directory_iterator(config_))
    EXPECT_EQ(e.path().filename().string().find(".partial"), std::string::npos) << e.path();
}

TEST_F(ExitFiles, MarkerIsCreatedWithoutFollowingALinkAndReportsAPreviousRun) {
  EXPECT_FALSE(zvr_start_crash_marker(true));
  const std::string marker = work_ + ".zvr_running";
  EXPECT_EQ(zvr_crash_marker_path(), fs::canonical(work_).string() + "/.zvr_running");
  struct stat st {};
  ASSERT_EQ(lstat(marker.c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0644u);

  // Left behind by a run that never reached its exit handler.
  EXPECT_TRUE(zvr_start_crash_marker(true));
  zvr_remove_crash_marker();
  EXPECT_FALSE(file_exists(marker));

  // A link planted in its place is neither followed nor its target truncated.
  const std::string victim = work_ + "victim.txt";
  write(victim, "keep me");
  fs::create_symlink(victim, marker);
  EXPECT_TRUE(zvr_start_crash_marker(true));
  EXPECT_EQ(read_file(victim), "keep me");
  EXPECT_TRUE(fs::is_symlink(marker));
}

TEST_F(ExitFiles, MarkerIsOffWithoutLoggingOrInKioskMode) {
  struct mode_case {
    const char* loglevel;
    const char* kiosk;
    bool wanted;
  };
  const mode_case cases[] = {{"1", "0", true}, {"0", "0", false}, {"2", "0", true}, {"1", "1", false}};
  for (const mode_case& c : cases) {
    {
      SingletonAccessor<zvr_config> cfg;
      cfg->set_string("/stability/", "loglevel", c.loglevel);
      cfg->set_string("/windows/misc/", "kiosk_mode", c.kiosk);
      cfg->save();
    }
    EXPECT_EQ(zvr_crash_marker_wanted(), c.wanted) << c.loglevel << c.kiosk;
  }
  EXPECT_FALSE(zvr_start_crash_marker(false));
  EXPECT_TRUE(zvr_crash_marker_path().empty());
  EXPECT_FALSE(file_exists(work_ + ".zvr_running"));
  zvr_remove_crash_marker();  // nothing to remove, nothing happens
}

TEST_F(ExitFiles, ExitHandlerTurnsTheCopiesIntoLastKnownGoodOnes) {
  write(config_ + "config.xml", "<start/>");
  zvr_start_crash_marker(true);
  zvr_copy_config_file("config.xml", "config_startup_copy.xml");
  write(config_ + "config.xml", "<end/>");  // saved during the run

  zvr_on_process_exit();
  EXPECT_FALSE(file_exists(work_ + ".zvr_running"));
  EXPECT_FALSE(file_exists(config_ + "config_startup_copy.xml"));
  EXPECT_EQ(read_file(config_ + "config-last-known-good-startup.xml"), "<start/>");
  EXPECT_EQ(read_file(config_ + "config-last-known-good-shutdown.xml"), "<end/>");

  // A start that made no copy leaves the previous start-up copy alone.
  write(config_ + "config.xml", "<later/>");
  zvr_on_process_exit();
  EXPECT_EQ(read_file(config_ + "config-last-known-good-startup.xml"), "<start/>");
  EXPECT_EQ(read_file(config_ + "config-last-known-good-shutdown.xml"), "<later/>");
}

}  // namespace
