#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "media/latest_frame_worker.h"

namespace {

// A job that holds until released, recording the frames it ran for.
struct t_gate {
  std::mutex mutex;
  std::condition_variable changed;
  bool open = false;            // guarded by mutex
  std::vector<int32_t> ran;     // guarded by mutex
  bool running = false;         // guarded by mutex
  bool stopped_seen = false;    // guarded by mutex

  void job(int32_t frame, const std::atomic<bool>& stop) {
    std::unique_lock<std::mutex> lock(mutex);
    running = true;
    changed.notify_all();
    // The stop is raised without a word to this gate: look now and then.
    while (!open && !stop.load()) changed.wait_for(lock, std::chrono::milliseconds(5));
    if (stop.load()) stopped_seen = true;
    ran.push_back(frame);
    running = false;
    changed.notify_all();
  }
  bool wait(const std::function<bool()>& what) {
    std::unique_lock<std::mutex> lock(mutex);
    return changed.wait_for(lock, std::chrono::seconds(30), what);
  }
};

}  // namespace

// Asks while a job runs replace each other: after the frame in progress
// only the newest one runs, and the worker takes the next ask after that.
TEST(LatestFrameWorker, AsksWhileBusyLeaveOnlyTheNewest) {
  t_gate gate;
  {
    t_latest_frame_worker worker([&](int32_t frame, const std::atomic<bool>& stop) { gate.job(frame, stop); });
    worker.request(1);
    ASSERT_TRUE(gate.wait([&] { return gate.running; }));
    for (int32_t frame : {2, 3, 1, 4}) worker.request(frame);
    worker.request(-1);
    {
      std::lock_guard<std::mutex> lock(gate.mutex);
      gate.open = true;
    }
    gate.changed.notify_all();
    ASSERT_TRUE(gate.wait([&] { return gate.ran.size() == 2 && !gate.running; }));
    // The job for 4 may not have been marked done yet: another frame is
    // never taken for it.
    worker.request(5);
    ASSERT_TRUE(gate.wait([&] { return gate.ran.size() == 3 && !gate.running; }));
  }
  EXPECT_EQ(gate.ran, (std::vector<int32_t>{1, 4, 5}));
  EXPECT_FALSE(gate.stopped_seen);
}

// The destructor raises the stop for the job in progress and joins it.
TEST(LatestFrameWorker, TheDestructorStopsAndJoinsTheJobInProgress) {
  t_gate gate;
  {
    t_latest_frame_worker worker([&](int32_t frame, const std::atomic<bool>& stop) { gate.job(frame, stop); });
    worker.request(7);
    ASSERT_TRUE(gate.wait([&] { return gate.running; }));
    worker.request(8);
  }
  std::lock_guard<std::mutex> lock(gate.mutex);
  EXPECT_EQ(gate.ran, (std::vector<int32_t>{7}));
  EXPECT_TRUE(gate.stopped_seen);
}
