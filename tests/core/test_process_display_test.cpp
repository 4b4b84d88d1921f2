// A test process whose X display cannot be reached ends with a message, not a crash.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace {

std::string own_executable() {
  char path[4096];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  return n > 0 ? std::string(path, static_cast<size_t>(n)) : std::string();
}

}  // namespace

TEST(TestProcess, WithoutItsDisplayItFailsWithAMessage) {
  const std::string self = own_executable();
  ASSERT_FALSE(self.empty());
  // A display number no server here listens on.
  const std::string command = "DISPLAY=:4711 ZVR_TEST_DISPLAY_WAIT_MS=500 '" + self +
                              "' --gtest_filter=ProcessState.StartValuesAndSetters 2>&1";
  FILE* child = popen(command.c_str(), "r");
  ASSERT_NE(child, nullptr);
  std::string output;
  char buffer[512];
  while (const size_t n = fread(buffer, 1, sizeof buffer, child)) output.append(buffer, n);
  const int status = pclose(child);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by a signal: " << output;
  EXPECT_EQ(WEXITSTATUS(status), 3) << output;
  EXPECT_NE(output.find("cannot reach the X display \":4711\""), std::string::npos) << output;
  EXPECT_EQ(output.find("GtkMessageDialog"), std::string::npos) << output;
}
