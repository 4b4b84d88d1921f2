#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "media/decoder_threads.h"

namespace {

std::size_t thread_count() {
  std::size_t n = 0;
  for ([[maybe_unused]] const auto& task : std::filesystem::directory_iterator("/proc/self/task")) ++n;
  return n;
}

// A joined thread's task can stay listed a moment after the join returns
// (the kernel wakes the joiner before it removes the task): wait for it.
std::size_t thread_count_settled_at(std::size_t expected, std::chrono::seconds wait = std::chrono::seconds(10)) {
  const auto deadline = std::chrono::steady_clock::now() + wait;
  std::size_t n = thread_count();
  while (n > expected && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    n = thread_count();
  }
  return n;
}

// Ended threads are joined when the next one starts; join_all waits for a
// thread that works until it is asked to end, and later threads run as usual.
TEST(DecoderThreads, EndedThreadsAreJoinedAndTheEndWaitsForEveryOne) {
  zvr_decoder_threads& threads = zvr_decoder_threads::instance();
  // A first thread, joined: a sanitizer's own helper thread starts with the
  // process's first one and stays (so the count may settle above one).
  ASSERT_TRUE(threads.start([] {}));
  threads.join_all();
  const std::size_t before = thread_count_settled_at(1, std::chrono::seconds(1));

  // Short threads one after another: each start joins those that have
  // ended, so they do not pile up.
  std::atomic<int> finished{0};
  int started = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  do {
    ASSERT_TRUE(threads.start([&] { finished.fetch_add(1); }));
    ++started;
    while (finished.load() < started && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  } while (threads.unjoined_count() > 1 && std::chrono::steady_clock::now() < deadline);
  EXPECT_EQ(threads.unjoined_count(), 1) << "ended threads are joined by the next start";

  std::atomic<bool> saw_end{false};
  ASSERT_TRUE(threads.start([&] {
    while (!threads.ending()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    saw_end.store(true);
  }));
  threads.join_all();
  EXPECT_TRUE(saw_end.load());
  EXPECT_FALSE(threads.ending());
  EXPECT_EQ(threads.unjoined_count(), 0);
  EXPECT_LE(thread_count_settled_at(before), before);

  ASSERT_TRUE(threads.start([&] { finished.fetch_add(1); }));
  threads.join_all();
  EXPECT_EQ(finished.load(), started + 1);
  EXPECT_LE(thread_count_settled_at(before), before);
}

}  // namespace
