#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include <sys/eventfd.h>
#include <unistd.h>

#include "platform/command_runner.h"

namespace {

std::size_t thread_count() {
  std::size_t n = 0;
  for ([[maybe_unused]] const auto& task : std::filesystem::directory_iterator("/proc/self/task")) ++n;
  return n;
}

// A tool started without waiting leaves no thread behind that could outlive
// the program, and is reaped once it has ended.
TEST(CommandRunner, AToolStartedWithoutWaitingIsReapedWithoutAThreadOfItsOwn) {
  const std::size_t threads = thread_count();
  ASSERT_EQ(zvr_platform::command_runner::run({"sleep", "0.2"}, false), 0);
  ASSERT_EQ(zvr_platform::command_runner::run({"true"}, false), 0);
  EXPECT_EQ(thread_count(), threads);
  EXPECT_GE(zvr_platform::command_runner::unreaped_count(), 1u);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (zvr_platform::command_runner::unreaped_count() > 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(zvr_platform::command_runner::unreaped_count(), 0u);
  EXPECT_EQ(zvr_platform::command_runner::run({"zvr-no-such-tool"}, false), -1);
  EXPECT_EQ(zvr_platform::command_runner::run({"sh", "-c", "exit 3"}, true), 3);
  EXPECT_EQ(thread_count(), threads);
}

// The output comes back up to its bound; a child still running when the
// cancel descriptor fires is killed at once, not waited for.
TEST(CommandRunner, ReadsAToolsOutputWithinItsBoundAndACancelEndsIt) {
  std::string output;
  EXPECT_EQ(zvr_platform::command_runner::run_reading({"sh", "-c", "printf 'a\\tb\\n'; exit 4"}, output, 100, -1), 4);
  EXPECT_EQ(output, "a\tb\n");
  EXPECT_EQ(zvr_platform::command_runner::run_reading({"sh", "-c", "head -c 100000 /dev/zero"}, output, 10, -1), 0);
  EXPECT_EQ(output, std::string(10, '\0'));
  EXPECT_EQ(zvr_platform::command_runner::run_reading({"zvr-no-such-tool"}, output, 10, -1), -1);

  const int cancel = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  ASSERT_GE(cancel, 0);
  int status = 0;
  const auto started = std::chrono::steady_clock::now();
  std::thread reader([&] { status = zvr_platform::command_runner::run_reading({"sleep", "60"}, output, 10, cancel); });
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  const uint64_t one = 1;
  ASSERT_EQ(::write(cancel, &one, sizeof one), static_cast<ssize_t>(sizeof one));
  reader.join();
  EXPECT_EQ(status, -1);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30)) << "the cancel waited for the child";
  ::close(cancel);
}

}  // namespace
