// The program's folders in the temporary folder: a run killed leaves its
// own, and the next start removes those of runs that died while it keeps
// what a live run (another instance, a save under way) holds.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "child_program.h"
#include "test_environment.h"
#include "ui/show_staging.h"

namespace {

namespace fs = std::filesystem;
using zvr_test::child_program;
using zvr_test::read_file;

// The children and the staging below use this folder as their temporary one.
class temp_folder_env {
 public:
  explicit temp_folder_env(const std::string& folder) {
    if (const char* old = std::getenv("TMPDIR")) old_ = old;
    ::setenv("TMPDIR", folder.c_str(), 1);
  }
  ~temp_folder_env() { ::setenv("TMPDIR", old_.c_str(), 1); }

 private:
  std::string old_;
};

// A folder (not a link) in the folder whose name starts with prefix; empty when none.
std::string entry_starting(const std::string& folder, const std::string& prefix) {
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(folder, ec))
    if (e.path().filename().string().rfind(prefix, 0) == 0 && fs::is_directory(e.symlink_status()))
      return e.path().string();
  return {};
}

bool wait_for_entry(const std::string& folder, const std::string& prefix, std::string& found) {
  for (int i = 0; i < 200 && found.empty(); ++i) {
    found = entry_starting(folder, prefix);
    if (found.empty()) zvr_test::pump_events(50);
  }
  return !found.empty();
}

TEST(TempLeftovers, AStartRemovesTheFoldersOfRunsThatDiedAndKeepsTheLiveOnes) {
  ZVR_REQUIRE_DISPLAY();
  const std::string temp = zvr_test::scratch_directory() + "leftovers_tmp";
  fs::remove_all(temp);
  fs::create_directories(temp);
  const temp_folder_env env(temp);

  // A run killed: its effects folder stays behind.
  std::string killed_effects;
  {
    const std::string folder = zvr_test::make_program_folder("leftovers_killed");
    child_program killed(folder);
    ASSERT_TRUE(killed.started());
    ASSERT_TRUE(killed.wait_for_windows(45000)) << read_file(folder + "output.txt");
    ASSERT_TRUE(wait_for_entry(temp, "zvr-effects-", killed_effects));
    killed.kill_now();
    int status = 0;
    ASSERT_TRUE(killed.wait_exit(20000, status));
  }
  ASSERT_TRUE(fs::is_directory(killed_effects)) << "a killed run cleans nothing";
  // A save that died half way: its staging folder with a member file in it.
  const std::string dead_save = temp + "/zvr-show-Dead01";
  fs::create_directories(dead_save);
  std::ofstream(dead_save + "/zvr_saved.zvs") << "<ZorvanderSet_V2_0/>";
  // A save of this process under way holds its staging folder.
  const zvr_show_staging live_save;
  ASSERT_TRUE(live_save.ok());
  const std::string live_file(live_save.file("zvr_saved.zvs").utf8_str());
  std::ofstream(live_file) << "<ZorvanderSet_V2_0/>";
  // Not the program's folders: a file and a link of the same names.
  std::ofstream(temp + "/zvr-show-note") << "kept";
  const std::string elsewhere = zvr_test::scratch_directory() + "leftovers_elsewhere";
  fs::create_directories(elsewhere);
  fs::create_directory_symlink(elsewhere, temp + "/zvr-effects-link");

  const std::string folder = zvr_test::make_program_folder("leftovers_next");
  child_program next(folder);
  ASSERT_TRUE(next.started());
  ASSERT_TRUE(next.wait_for_windows(45000)) << read_file(folder + "output.txt");
  EXPECT_FALSE(fs::exists(killed_effects));
  EXPECT_FALSE(fs::exists(dead_save));
  EXPECT_TRUE(fs::exists(live_file)) << "a live save's folder stays";
  EXPECT_TRUE(fs::is_regular_file(temp + "/zvr-show-note"));
  EXPECT_TRUE(fs::is_symlink(temp + "/zvr-effects-link"));
  EXPECT_TRUE(fs::is_directory(elsewhere));
  std::string own;
  EXPECT_TRUE(wait_for_entry(temp, "zvr-effects-", own)) << "the new run makes its own";
}

}  // namespace
