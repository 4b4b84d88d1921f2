// The program as a child process: crash marker, configuration copies and the
// splash after a run that did not end.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "child_program.h"
#include "test_environment.h"
#include "x11_windows.h"

namespace {

using namespace zvr_test;

const char* const k_initial_config =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\" ?>\n"
    "<ZorvanderConfiguration20>\n"
    "    <Configuration0>\n"
    "        <stability lasterrcount=\"4\" allerrcount=\"9\" lasterror=\"E5: earlier\" />\n"
    "        <performance framerate=\"30\" />\n"
    "    </Configuration0>\n"
    "</ZorvanderConfiguration20>\n";

void write_config(const std::string& folder, const char* text) {
  std::ofstream(folder + "resources/config/config.xml", std::ios::binary) << text;
}

TEST(ProgramRun, CleanCloseKeepsTheConfigurationCopiesAndRemovesTheMarker) {
  ZVR_REQUIRE_DISPLAY();
  const std::string folder = make_program_folder("clean_run");
  const std::string config = folder + "resources/config/";
  write_config(folder, k_initial_config);

  child_program program(folder);
  ASSERT_TRUE(program.started());
  ASSERT_TRUE(program.wait_for_windows(45000)) << read_file(folder + "output.txt");

  // While it runs: the marker (not world-writable) and this run's start-up copy.
  struct stat st {};
  ASSERT_EQ(lstat((folder + ".zvr_running").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
  EXPECT_EQ(read_file(config + "config_startup_copy.xml"), k_initial_config);

  ASSERT_TRUE(program.close_confirmed());
  int status = -2;
  ASSERT_TRUE(program.wait_exit(20000, status)) << read_file(folder + "output.txt");
  EXPECT_EQ(status, 0);

  EXPECT_FALSE(file_exists(folder + ".zvr_running"));
  EXPECT_FALSE(file_exists(config + "config_startup_copy.xml"));
  EXPECT_EQ(read_file(config + "config-last-known-good-startup.xml"), k_initial_config);
  const std::string saved = read_file(config + "config.xml");
  EXPECT_EQ(read_file(config + "config-last-known-good-shutdown.xml"), saved);
  // The start-up's reset of the error counters reached the saved file.
  EXPECT_NE(saved.find("lasterrcount=\"0\""), std::string::npos) << saved;
  EXPECT_NE(saved.find("allerrcount=\"0\""), std::string::npos) << saved;
  EXPECT_NE(saved.find("lasterror=\"noerror\""), std::string::npos) << saved;
  EXPECT_NE(saved.find("runcount=\"1\""), std::string::npos) << saved;
}

TEST(ProgramRun, AfterAKilledRunTheMarkerRemainsAndTheSplashStaysUp) {
  ZVR_REQUIRE_DISPLAY();
  const std::string folder = make_program_folder("killed_run");
  const std::string config = folder + "resources/config/";
  write_config(folder, k_initial_config);
  {
    child_program first(folder);
    ASSERT_TRUE(first.wait_for_windows(45000)) << read_file(folder + "output.txt");
    first.kill_now();
    int status = 0;
    ASSERT_TRUE(first.wait_exit(5000, status));
  }
  EXPECT_TRUE(file_exists(folder + ".zvr_running"));
  EXPECT_TRUE(file_exists(config + "config_startup_copy.xml"));
  EXPECT_FALSE(file_exists(config + "config-last-known-good-startup.xml"));
  // The next start copies config.xml as it is then.
  const std::string at_second_start = read_file(config + "config.xml");

  child_program second(folder);
  ASSERT_TRUE(second.wait_for_windows(45000)) << read_file(folder + "output.txt");
  // The splash closes itself after 6 s unless the previous run crashed.
  std::this_thread::sleep_for(std::chrono::milliseconds(7000));
  EXPECT_TRUE(second.has_untitled_window());

  ASSERT_TRUE(second.close_confirmed());
  int status = -2;
  ASSERT_TRUE(second.wait_exit(20000, status)) << read_file(folder + "output.txt");
  EXPECT_EQ(status, 0);
  EXPECT_FALSE(file_exists(folder + ".zvr_running"));
  EXPECT_EQ(read_file(config + "config-last-known-good-startup.xml"), at_second_start);
}

TEST(ProgramRun, BrandingFileMakesThePartnerTitleOnlyWhenItIsExactlyTheWord) {
  ZVR_REQUIRE_DISPLAY();
  struct branding_case {
    const char* content;
    const char* title;
  };
  const branding_case cases[] = {
      {"vestrel", "Vestrel Edition by Zorvander v5.2.22 "},
      {"vestrel\n", " Zorvander 5.2.22  "},
  };
  for (const branding_case& c : cases) {
    const std::string folder = make_program_folder("branding");
    std::ofstream(folder + "resources/branding.txt", std::ios::binary) << c.content;
    child_program program(folder);
    ASSERT_TRUE(program.wait_for_windows(45000, c.title)) << c.title << read_file(folder + "output.txt");
    ASSERT_TRUE(program.close_confirmed());
    int status = -2;
    ASSERT_TRUE(program.wait_exit(20000, status));
    const std::string saved = read_file(folder + "resources/config/config.xml");
    const bool partner = std::string(c.content) == "vestrel";
    EXPECT_EQ(saved.find("vestrel_branding=\"1\"") != std::string::npos, partner) << saved;
  }
}

}  // namespace
