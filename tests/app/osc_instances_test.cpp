// Two real instances of the program, each in a network namespace of its own
// on a bridge that scripts/test-osc-instances.sh makes: the one with the
// lower address is the master, the other's frame clock follows its time
// signal, and a picture launched on the master shows on the slave through
// the master's track snapshot; an effect chosen for the picture's clip on the
// master and its parameter set there change the slave's picture too. The
// watch lasts ZVR_OSC_FOLLOW_SECONDS (8 here; 60 for the long check).
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "child_program.h"
#include "platform/resources_dir.h"
#include "test_environment.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define ZVR_SANITIZED_BUILD 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define ZVR_SANITIZED_BUILD 1
#endif

namespace {

namespace fs = std::filesystem;

// The script beside the sources: the build folder sits in the source tree.
std::string instances_script() {
  fs::path at = fs::path(zvr_platform::executable_directory());
  for (int up = 0; up < 4 && !at.empty(); ++up, at = at.parent_path()) {
    const fs::path script = at / "scripts" / "test-osc-instances.sh";
    if (fs::exists(script)) return script.string();
  }
  return std::string();
}

int follow_seconds() {
  const char* text = std::getenv("ZVR_OSC_FOLLOW_SECONDS");
  const int seconds = text ? std::atoi(text) : 0;
  return seconds > 0 ? seconds : 8;
}

std::string quoted(const std::string& s) {
  std::string out = "'";
  for (const char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// Named Real...: the one-frame bound is real time of two processes, so it
// runs in the test run's quiet phase, one test at a time, like the tests
// that drive the X server's pointer.
TEST(OscInstances, RealSlaveFollowsTheMastersTimeAndTracksAcrossNamespaces) {
  ZVR_REQUIRE_DISPLAY();
#ifdef ZVR_SANITIZED_BUILD
  GTEST_SKIP() << "two sanitized processes cannot keep within a frame of each other";
#endif
  const std::string script = instances_script();
  ASSERT_FALSE(script.empty()) << "scripts/test-osc-instances.sh not found above " << zvr_platform::executable_directory();
  const std::string work = zvr_test::scratch_directory() + "osc-instances";
  const std::string log = zvr_test::scratch_directory() + "osc-instances.txt";
  const std::string command = "ZVR_OSC_MIRROR=1 bash " + quoted(script) + " " + quoted(zvr_platform::executable_directory() + "zorvander") +
                              " " + quoted(zvr_test::build_resources_directory()) + " " + quoted(work) + " " +
                              std::to_string(follow_seconds()) + " >" + quoted(log) + " 2>&1";
  const int raw = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(raw)) << zvr_test::read_file(log);
  const int status = WEXITSTATUS(raw);
  if (status == 77) GTEST_SKIP() << "the namespaces cannot be made here: " << zvr_test::read_file(log);
  const std::string output = zvr_test::read_file(log);
  EXPECT_EQ(status, 0) << output;
  EXPECT_NE(output.find("follow: "), std::string::npos) << output;
  EXPECT_NE(output.find("mirror: the slave shows the picture"), std::string::npos) << output;
  EXPECT_NE(output.find("mirror: the slave takes the effect"), std::string::npos) << output;
  EXPECT_EQ(output.find("FAIL"), std::string::npos) << output;
  // The measured lines, for the run's log.
  for (std::size_t at = output.find("follow: "); at != std::string::npos; at = output.find("follow: ", at + 1))
    std::printf("%s\n", output.substr(at, output.find('\n', at) - at).c_str());
}

}  // namespace
