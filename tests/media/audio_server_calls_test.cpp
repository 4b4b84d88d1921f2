// The thread for the calls that wait for a sound server: a held call holds
// only that thread, the calls behind it run once it ends, and a thread still
// held when its owner goes is left to the process instead of being waited for.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "media/audio_server_calls.h"

namespace {

using namespace std::chrono_literals;

// A call that waits until released, as one into a held server would.
struct t_gate {
  std::mutex mutex;
  std::condition_variable opened;
  bool open = false;
  void wait() {
    std::unique_lock<std::mutex> lock(mutex);
    opened.wait(lock, [this] { return open; });
  }
  void release() {
    {
      const std::lock_guard<std::mutex> lock(mutex);
      open = true;
    }
    opened.notify_all();
  }
};

TEST(AudioServerCalls, AHeldCallHoldsOnlyItsThreadAndTheCallsBehindItRunAfter) {
  zvr_audio_server_calls calls;
  std::atomic<int> order{0};
  int quick = -1;
  EXPECT_TRUE(calls.run([&] { quick = order++; }, 5000ms));
  EXPECT_EQ(quick, 0);
  EXPECT_FALSE(calls.busy());

  auto gate = std::make_shared<t_gate>();
  auto behind = std::make_shared<std::atomic<int>>(-1);
  const auto asked = std::chrono::steady_clock::now();
  EXPECT_FALSE(calls.run([gate] { gate->wait(); }, 50ms));
  EXPECT_FALSE(calls.run([behind, &order] { *behind = order++; }, 0ms));
  EXPECT_LT(std::chrono::steady_clock::now() - asked, 2s);
  EXPECT_TRUE(calls.busy());
  EXPECT_EQ(behind->load(), -1);
  gate->release();
  EXPECT_TRUE(calls.run([] {}, 10000ms));
  EXPECT_EQ(behind->load(), 1);
  EXPECT_FALSE(calls.busy());
}

TEST(AudioServerCalls, AnOwnerGoingWhileACallIsHeldDoesNotWaitForIt) {
  auto gate = std::make_shared<t_gate>();
  auto calls = std::make_unique<zvr_audio_server_calls>();
  EXPECT_FALSE(calls->run([gate] { gate->wait(); }, 0ms));
  const auto ending = std::chrono::steady_clock::now();
  zvr_audio_server_calls::end_or_keep_for_process(std::move(calls), 100ms);
  EXPECT_LT(std::chrono::steady_clock::now() - ending, 5s);
  gate->release();  // the kept thread goes on and waits for nothing more

  // Without a held call the thread ends and is joined.
  auto free_calls = std::make_unique<zvr_audio_server_calls>();
  bool ran = false;
  EXPECT_TRUE(free_calls->run([&] { ran = true; }, 5000ms));
  zvr_audio_server_calls::end_or_keep_for_process(std::move(free_calls), 5000ms);
  EXPECT_TRUE(ran);
}

}  // namespace
