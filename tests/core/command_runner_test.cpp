#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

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

}  // namespace
