// The program as a child process facing a config.xml it cannot use: it
// starts, says so, keeps the file aside and loses none of the operator's
// settings that a good copy still holds.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "child_program.h"
#include "test_environment.h"
#include "x11_windows.h"

namespace {

using namespace zvr_test;
namespace fs = std::filesystem;

std::string settings_with_framerate(int framerate) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\" ?>\n"
         "<ZorvanderConfiguration20>\n    <Configuration0>\n        <performance framerate=\"" +
         std::to_string(framerate) + "\" />\n    </Configuration0>\n</ZorvanderConfiguration20>\n";
}

void write(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// Runs the program to its windows and closes it; false with the output when it did not.
::testing::AssertionResult run_and_close(const std::string& folder) {
  child_program program(folder);
  if (!program.wait_for_windows(45000)) return ::testing::AssertionFailure() << read_file(folder + "output.txt");
  if (!program.close_confirmed()) return ::testing::AssertionFailure() << "no close request";
  int status = -2;
  if (!program.wait_exit(20000, status) || status != 0)
    return ::testing::AssertionFailure() << "exit " << status << read_file(folder + "output.txt");
  return ::testing::AssertionSuccess();
}

TEST(SettingsRecovery, ADamagedConfigIsKeptAsideAndTheNewestGoodCopyIsUsed) {
  ZVR_REQUIRE_DISPLAY();
  struct recovery_case {
    const char* why;
    std::string config;           // config.xml's bytes; empty string: an empty file
    bool shutdown_copy_is_newer;  // else the start-up copy is
  };
  const recovery_case cases[] = {
      {"cut short", "<?xml version=\"1.0\" ?>\n<ZorvanderConfiguration20>\n    <Configuration0>\n        <perf", true},
      {"empty", "", false},
  };
  for (const recovery_case& c : cases) {
    SCOPED_TRACE(c.why);
    const std::string folder = make_program_folder("settings_recovery");
    const std::string config = folder + "resources/config/";
    write(config + "config.xml", c.config);
    const std::string older = settings_with_framerate(41), newer = settings_with_framerate(43);
    write(config + "config-last-known-good-startup.xml", c.shutdown_copy_is_newer ? older : newer);
    write(config + "config-last-known-good-shutdown.xml", c.shutdown_copy_is_newer ? newer : older);
    // Modification times one second apart, whatever the file system's resolution.
    const auto now = fs::file_time_type::clock::now();
    fs::last_write_time(config + (c.shutdown_copy_is_newer ? "config-last-known-good-startup.xml"
                                                           : "config-last-known-good-shutdown.xml"),
                        now - std::chrono::seconds(10));

    ASSERT_TRUE(run_and_close(folder));
    EXPECT_EQ(read_file(config + "config.xml.damaged"), c.config) << "the damaged file was not kept";
    const std::string saved = read_file(config + "config.xml");
    EXPECT_NE(saved.find("framerate=\"43\""), std::string::npos) << "not started on the newest good copy:\n" << saved;
    // Neither good copy holds the damaged bytes or the bare defaults now.
    for (const char* copy : {"config-last-known-good-startup.xml", "config-last-known-good-shutdown.xml"}) {
      const std::string kept = read_file(config + copy);
      EXPECT_TRUE(kept.find("framerate=\"41\"") != std::string::npos ||
                  kept.find("framerate=\"43\"") != std::string::npos)
          << copy << ":\n" << kept;
    }
  }
}

// config.xml deleted, both good copies there: the run starts on the newest,
// and neither that run nor the next leaves a copy on the defaults.
TEST(SettingsRecovery, AMissingConfigIsRestoredFromTheNewestGoodCopyForGood) {
  ZVR_REQUIRE_DISPLAY();
  const std::string folder = make_program_folder("settings_missing");
  const std::string config = folder + "resources/config/";
  write(config + "config-last-known-good-startup.xml", settings_with_framerate(41));
  write(config + "config-last-known-good-shutdown.xml", settings_with_framerate(43));
  fs::last_write_time(config + "config-last-known-good-startup.xml",
                      fs::file_time_type::clock::now() - std::chrono::seconds(10));
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    ASSERT_TRUE(run_and_close(folder));
    const std::string saved = read_file(config + "config.xml");
    EXPECT_NE(saved.find("framerate=\"43\""), std::string::npos) << "not started on the newest good copy:\n" << saved;
    for (const char* copy : {"config-last-known-good-startup.xml", "config-last-known-good-shutdown.xml"}) {
      const std::string kept = read_file(config + copy);
      EXPECT_TRUE(kept.find("framerate=\"41\"") != std::string::npos ||
                  kept.find("framerate=\"43\"") != std::string::npos)
          << copy << " lost the operator's settings:\n" << kept;
    }
  }
}

TEST(SettingsRecovery, AConfigThatIsAFolderOrUnreadableStartsOnDefaults) {
  ZVR_REQUIRE_DISPLAY();
  for (const bool folder_in_the_way : {true, false}) {
    SCOPED_TRACE(folder_in_the_way ? "a folder" : "no read permission");
    if (!folder_in_the_way && ::geteuid() == 0) continue;  // root reads every file
    const std::string folder = make_program_folder("settings_unreadable");
    const std::string config = folder + "resources/config/";
    if (folder_in_the_way) {
      fs::create_directories(config + "config.xml/inside");
    } else {
      write(config + "config.xml", settings_with_framerate(37));
      ::chmod((config + "config.xml").c_str(), 0);
    }
    ASSERT_TRUE(run_and_close(folder));
    EXPECT_TRUE(file_exists(config + "config.xml.damaged"));
    // The run's settings were saved where the unusable one was.
    EXPECT_TRUE(fs::is_regular_file(config + "config.xml"));
  }
}

// Saves killed in the last run left partial files beside config.xml, the
// remembered set and playlist files and the preload bank's default file: the
// next start removes them and nothing else.
TEST(SettingsRecovery, PartialFilesOfKilledSavesGoAtTheNextStart) {
  ZVR_REQUIRE_DISPLAY();
  const std::string folder = make_program_folder("settings_leftovers");
  const std::string config = folder + "resources/config/";
  const std::string shows = folder + "shows/";
  const std::string preload = folder + "resources/preload/";
  fs::create_directories(shows);
  fs::create_directories(preload);
  write(config + "config.xml",
        "<?xml version=\"1.0\" ?>\n<ZorvanderConfiguration20><Configuration0><filesaving><lastfile>"
        "<set lastfilename=\"show.zvs\" lastdirname=\"" + shows + "\" />"
        "<playlist lastfilename=\"show.zvrplaylist\" lastdirname=\"" + shows + "\" />"
        "</lastfile></filesaving></Configuration0></ZorvanderConfiguration20>\n");
  const std::string leftovers[] = {config + "config.xml.zvr-partial.999999.1", shows + "show.zvs.zvr-partial.999999.2",
                                   shows + "show.zvrplaylist.zvr-partial.999999.3",
                                   preload + "default.zvrpreload.zvr-partial.999999.4"};
  for (const std::string& path : leftovers) write(path, "<cut");
  write(shows + "show.zvs.notes", "the operator's own file");

  ASSERT_TRUE(run_and_close(folder));
  for (const std::string& path : leftovers) EXPECT_FALSE(file_exists(path)) << path;
  EXPECT_TRUE(file_exists(shows + "show.zvs.notes"));
}

// The encoder writes its settings file, so its next run finds one whose
// access it can set (the store reports S003 only for a file that is there).
TEST(SettingsRecovery, TheEncoderWritesItsSettingsFile) {
  ZVR_REQUIRE_DISPLAY();
  const std::string encoder_folder = make_program_folder("settings_encoder");
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    child_program encoder(encoder_folder, "zvrencoder");
    ASSERT_TRUE(encoder.wait_for_window(45000, "Video Batch Encoder")) << read_file(encoder_folder + "output.txt");
    ASSERT_TRUE(request_close(encoder.main_window()));
    int status = -2;
    ASSERT_TRUE(encoder.wait_exit(20000, status)) << read_file(encoder_folder + "output.txt");
    EXPECT_TRUE(file_exists(encoder_folder + "resources/config/config.xml")) << "the encoder wrote no settings";
  }
}

}  // namespace
