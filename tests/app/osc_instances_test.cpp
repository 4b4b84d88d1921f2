// Two real instances of the program, each in a network namespace of its own
// on a bridge that scripts/test-osc-instances.sh makes: the one with the
// lower address is the master, the other's frame clock follows its time
// signal, and a picture launched on the master shows on the slave through
// the master's track snapshot; an effect chosen for the picture's clip on the
// master and its parameter set there change the slave's picture too. The
// watch lasts ZVR_OSC_FOLLOW_SECONDS (8 here; 60 for the long check). A
// movie launched on the master shows the same frame on the slave; the
// master's time moved by "/zvr/sync" runs on, and a slave whose master ends
// runs on alone.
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

// The script's output and exit status with the given switches (ZVR_OSC_...=...);
// skips when the namespaces cannot be made here.
struct lab_run {
  int status = -1;
  std::string output;
  bool skipped = false;
};

lab_run run_lab(const std::string& name, const std::string& switches, int seconds) {
  lab_run run;
  const std::string script = instances_script();
  EXPECT_FALSE(script.empty()) << "scripts/test-osc-instances.sh not found above " << zvr_platform::executable_directory();
  if (script.empty()) return run;
  const std::string work = zvr_test::scratch_directory() + name;
  const std::string log = zvr_test::scratch_directory() + name + ".txt";
  const std::string command = switches + " bash " + quoted(script) + " " + quoted(zvr_platform::executable_directory() + "zorvander") +
                              " " + quoted(zvr_test::build_resources_directory()) + " " + quoted(work) + " " +
                              std::to_string(seconds) + " >" + quoted(log) + " 2>&1";
  const int raw = std::system(command.c_str());
  run.output = zvr_test::read_file(log);
  EXPECT_TRUE(WIFEXITED(raw)) << run.output;
  if (!WIFEXITED(raw)) return run;
  run.status = WEXITSTATUS(raw);
  run.skipped = run.status == 77;
  return run;
}

// The measured lines, for the run's log.
void print_lines(const std::string& output, const std::string& head) {
  for (std::size_t at = output.find(head); at != std::string::npos; at = output.find(head, at + 1))
    std::printf("%s\n", output.substr(at, output.find('\n', at) - at).c_str());
}

// Named Real...: the one-frame bound is real time of two processes, so it
// runs in the test run's quiet phase, one test at a time, like the tests
// that drive the X server's pointer.
TEST(OscInstances, RealSlaveFollowsTheMastersTimeAndTracksAcrossNamespaces) {
  ZVR_REQUIRE_DISPLAY();
#ifdef ZVR_SANITIZED_BUILD
  GTEST_SKIP() << "two sanitized processes cannot keep within a frame of each other";
#endif
  const lab_run run = run_lab("osc-instances", "ZVR_OSC_MIRROR=1", follow_seconds());
  if (run.skipped) GTEST_SKIP() << "the namespaces cannot be made here: " << run.output;
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("follow: "), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("mirror: the slave shows the picture"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("mirror: the slave takes the effect"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("FAIL"), std::string::npos) << run.output;
  print_lines(run.output, "follow: ");
}

// A movie whose pictures carry their frame numbers, launched on the master:
// read from one screenshot every half second, the slave's output shows the
// master's frame within one at the 99th percentile, with every value
// mirrored and with the positions left out by the master's send filter.
class OscInstancesMovie : public ::testing::TestWithParam<const char*> {};

TEST_P(OscInstancesMovie, RealSlaveShowsTheMastersFrame) {
  ZVR_REQUIRE_DISPLAY();
#ifdef ZVR_SANITIZED_BUILD
  GTEST_SKIP() << "two sanitized processes cannot keep within a frame of each other";
#endif
  const std::string filter = GetParam();
  const lab_run run = run_lab(filter.empty() ? "osc-movie" : "osc-movie-filtered",
                              "ZVR_OSC_MOVIE=20 ZVR_OSC_FILTER=" + quoted(filter), 3);
  if (run.skipped) GTEST_SKIP() << "the namespaces cannot be made here: " << run.output;
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("pictures (follow): "), std::string::npos) << run.output;
  print_lines(run.output, "pictures ");
}

INSTANTIATE_TEST_SUITE_P(Mirroring, OscInstancesMovie, ::testing::Values("", "-,clip/position"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           return std::string(info.param[0] ? "PositionsFiltered" : "EverythingMirrored");
                         });

// "/zvr/sync" on the master moves the time, which runs on and stays, to
// 12345, an hour on and back; the live signs and pictures of both go on.
// Then the master is killed: the slave runs on from its time with no
// stand-still and follows the master started again.
TEST(OscInstances, RealSyncMovesTheTimeAndASlaveRunsOnWhenItsMasterEnds) {
  ZVR_REQUIRE_DISPLAY();
#ifdef ZVR_SANITIZED_BUILD
  GTEST_SKIP() << "two sanitized processes cannot keep within a frame of each other";
#endif
  const lab_run run = run_lab("osc-sync", "ZVR_OSC_MOVIE=8 ZVR_OSC_PICTURE_BOUND=- ZVR_OSC_SYNC=1 ZVR_OSC_QUIT=1", 3);
  if (run.skipped) GTEST_SKIP() << "the namespaces cannot be made here: " << run.output;
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("sync: the time moved"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("quit: the slave ran on alone"), std::string::npos) << run.output;
  print_lines(run.output, "signs ");
  print_lines(run.output, "pictures ");
}

}  // namespace
