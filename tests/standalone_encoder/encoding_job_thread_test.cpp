// The job thread against a plain event handler standing in for the window.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <wx/app.h>

#include "core/config.h"
#include "core/heapmanager.h"
#include "core/singleton.h"
#include "encoder_test_support.h"
#include "standalone_encoder/encoder_movie_source.h"
#include "standalone_encoder/encoding_job_thread.h"
#include "test_environment.h"

namespace {

namespace fs = std::filesystem;

// The window's side: the events in the order they arrive.
class recording_window : public wxEvtHandler {
 public:
  recording_window() {
    // The handlers run in the thread that pumps the events, the test's own, so the vector needs no
    // lock.
    const auto record = [this](wxCommandEvent& e) { events.push_back(e.GetEventType()); };
    Bind(zvrse_evt_jobs_changed, record);
    Bind(zvrse_evt_job_error, record);
    Bind(zvrse_evt_all_done, record);
  }
  int count(wxEventType type) const { return static_cast<int>(std::count(events.begin(), events.end(), type)); }
  std::vector<wxEventType> events;
};

// Runs a real job thread against a recording window. Both sides share state_, whose jobs are
// touched under job_mutex while the thread runs, and the two flags of hold_at_read. A test fills
// the jobs, sets running, calls start and then pumps events until the outcome it waits for has
// arrived.
class JobThreadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = zvrse_test::fresh_folder(::testing::UnitTest::GetInstance()->current_test_info()->name());
    const std::string clips = zvr_test::scratch_directory() + "clips/";
    fs::create_directories(clips);
    clip_ = clips + "thread.mov";
    if (!fs::exists(clip_)) {
      // A fatal failure in SetUp keeps the test body from running without its clip.
      ASSERT_TRUE(zvrse_test::make_clip(clip_, 64, 48, 120));
    }
  }
  void TearDown() override {
    // The thread ends first, because it calls read_fault and uses members that are destroyed after
    // this.
    stop();
    zvrse_movie_source::read_fault() = nullptr;
    zvr_test::remove_config_files();
  }
  void start() {
    thread_ = std::make_unique<zvrse_compressthread>(&window_, state_);
    ASSERT_EQ(thread_->Create(), wxTHREAD_NO_ERROR);
    // 0 is the lowest wxThread priority, set before Run so that it holds from the first pass.
    thread_->SetPriority(0);
    ASSERT_EQ(thread_->Run(), wxTHREAD_NO_ERROR);
  }
  void stop() {
    if (!thread_) return;
    thread_->Delete();
    thread_.reset();
  }
  // Hands the window its events until pred holds.
  bool pump_until(const std::function<bool()>& pred, int timeout_ms = 30000) {
    // The steady clock is untouched by changes of the system time. On a timeout the caller's
    // ASSERT fails instead of the test hanging.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (std::chrono::steady_clock::now() < until) {
      // Through the application: a handler asked with nothing pending keeps its lock.
      if (wxTheApp) wxTheApp->ProcessPendingEvents();
      if (pred()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
  // A job on a copy of the clip of its own (so of its own cache folder).
  compressiontask job(const std::string& name, int32_t state = compressiontask::waiting) {
    // The cache folder follows from the file name, as a.mov gives cache/amov, so jobs with
    // different names do not find each other's chunks.
    fs::copy_file(clip_, dir_ + name, fs::copy_options::overwrite_existing);
    compressiontask j(wxString::FromUTF8(dir_ + name));
    j.quality = compressiontask::lossless;
    j.state = state;
    return j;
  }
  std::vector<int32_t> states() {
    std::lock_guard<std::recursive_mutex> lock(state_.job_mutex);
    std::vector<int32_t> out;
    for (const auto& j : state_.jobs) out.push_back(j.state);
    return out;
  }
  // Blocks the job thread at one read of the encode loop until released.
  void hold_at_read(int32_t read) {
    // The pre-run is the first open of the movie and the encode loop the second. Returning 0 lets
    // the read go on as usual. Once release_ is true a later match passes straight through, so the
    // hook can stay in place for the jobs that follow.
    zvrse_movie_source::read_fault() = [this, read](int32_t opens, int32_t reads) {
      if (opens == 2 && reads == read) {
        held_ = true;
        while (!release_) std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
      return 0;
    };
  }

  SingletonAccessor<zvr_config> cfg_;
  SingletonAccessor<zvr_heapmanager> heap_;
  zvrse_job_state state_;
  recording_window window_;
  std::unique_ptr<zvrse_compressthread> thread_;
  std::atomic<bool> held_{false};
  std::atomic<bool> release_{false};
  std::string dir_;
  std::string clip_;
};

}  // namespace

TEST_F(JobThreadTest, WithNothingWaitingItAnnouncesAllDone) {
  state_.jobs = {job("a.mov", compressiontask::disabled), job("b.mov", compressiontask::ready)};
  state_.running = true;
  start();
  // Neither state counts as waiting, so the thread posts all_done pass after pass; the other tests
  // therefore ask for at least one, not exactly one.
  ASSERT_TRUE(pump_until([&] { return window_.count(zvrse_evt_all_done) >= 2; })) << "again on every pass";
  EXPECT_EQ(window_.count(zvrse_evt_jobs_changed), 0);
  EXPECT_EQ(states(), (std::vector<int32_t>{compressiontask::disabled, compressiontask::ready}));
}

TEST_F(JobThreadTest, TakesWaitingJobsInOrderAndRecordsAFailure) {
  compressiontask missing(wxString::FromUTF8(dir_ + "missing.mov"));
  state_.jobs = {job("a.mov", compressiontask::disabled), missing, job("c.mov")};
  state_.running = true;
  start();
  ASSERT_TRUE(pump_until([&] { return window_.count(zvrse_evt_all_done) >= 1; }));
  state_.running = false;
  EXPECT_EQ(states(), (std::vector<int32_t>{compressiontask::disabled, compressiontask::error, compressiontask::ready}));
  // The missing movie gives changed, error, changed and c.mov gives changed, changed: one at the
  // start and one at the end of a job. The disabled row gives none.
  const std::vector<wxEventType> first_five(window_.events.begin(), window_.events.begin() + 5);
  EXPECT_EQ(first_five, (std::vector<wxEventType>{zvrse_evt_jobs_changed, zvrse_evt_job_error, zvrse_evt_jobs_changed,
                                                  zvrse_evt_jobs_changed, zvrse_evt_jobs_changed}));
  EXPECT_EQ(window_.count(zvrse_evt_job_error), 1);
  std::lock_guard<std::recursive_mutex> lock(state_.job_mutex);
  EXPECT_EQ(state_.last_error, "FFMPeg open error: file cannot be opened");
  EXPECT_EQ(state_.current_job, 2);
  // 120 frames in chunks of 50 start at 0, 50 and 100, so this is the movie's last chunk.
  EXPECT_TRUE(fs::exists(dir_ + "cache/cmov/__100.zvc"));
}

TEST_F(JobThreadTest, RowsChangedAndAddedWhileAJobRunsAreKept) {
  state_.jobs = {job("a.mov"), job("b.mov")};
  // Read 30 falls inside the encode of a.mov, so the rows change while its job is under way.
  hold_at_read(30);
  state_.running = true;
  start();
  ASSERT_TRUE(pump_until([&] { return held_.load(); }));
  {
    std::lock_guard<std::recursive_mutex> lock(state_.job_mutex);
    EXPECT_EQ(state_.jobs[0].state, compressiontask::running);
    state_.jobs[1].quality = compressiontask::fast;                                    // a changed row
    state_.jobs.insert(state_.jobs.begin(), job("first.mov", compressiontask::disabled));  // rows move down
    state_.jobs.push_back(job("added.mov"));                                            // an added job
  }
  release_ = true;
  ASSERT_TRUE(pump_until([&] { return window_.count(zvrse_evt_all_done) >= 1; }));
  state_.running = false;
  // The insert moves a.mov from row 0 to row 1 and b.mov from 1 to 2. The thread must put ready on
  // the job's new row; writing to the old index would mark the disabled row and leave a.mov
  // running.
  EXPECT_EQ(states(), (std::vector<int32_t>{compressiontask::disabled, compressiontask::ready, compressiontask::ready,
                                            compressiontask::ready}));
  std::lock_guard<std::recursive_mutex> lock(state_.job_mutex);
  EXPECT_EQ(state_.jobs[2].quality, compressiontask::fast);
  EXPECT_EQ(state_.jobs[3].filename, wxString::FromUTF8(dir_ + "added.mov"));
  EXPECT_EQ(state_.current_job, 3);
  EXPECT_EQ(zvrse_test::read_file(dir_ + "cache/bmov/__0.zvc").at(52), 'z');
  EXPECT_EQ(zvrse_test::read_file(dir_ + "cache/bmov/__0.zvc").at(55), '6') << "b was encoded with its new quality";
}

TEST_F(JobThreadTest, PauseEndsTheJobInErrorAndRunningAgainCompletesIt) {
  state_.jobs = {job("a.mov")};
  // Read 60 lies in the second chunk: 50 frames have filled __0.zvc and __50.zvc is only begun.
  hold_at_read(60);
  state_.running = true;
  start();
  ASSERT_TRUE(pump_until([&] { return held_.load(); }));
  // Cleared before the release, so the thread meets the pause as soon as it goes on.
  state_.running = false;
  release_ = true;
  // The second change marks the end of the job and comes after its error event.
  ASSERT_TRUE(pump_until([&] { return window_.count(zvrse_evt_jobs_changed) == 2; }));
  EXPECT_EQ(window_.count(zvrse_evt_job_error), 1);
  EXPECT_EQ(states(), std::vector<int32_t>{compressiontask::error});
  {
    std::lock_guard<std::recursive_mutex> lock(state_.job_mutex);
    EXPECT_EQ(state_.last_error, "User canceled second encoding loop");
    state_.jobs[0].state = compressiontask::waiting;  // the grid's status choice
  }
  EXPECT_FALSE(fs::exists(dir_ + "cache/amov/__50.zvc")) << "the chunk the pause cut short";
  zvrse_movie_source::read_fault() = nullptr;
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(window_.count(zvrse_evt_jobs_changed), 2) << "idle while paused";
  state_.running = true;
  ASSERT_TRUE(pump_until([&] { return window_.count(zvrse_evt_all_done) >= 1; }));
  state_.running = false;
  EXPECT_EQ(states(), std::vector<int32_t>{compressiontask::ready});
  zvrse_test::chunk_medium medium(64, 48, 120, dir_ + "cache/amov/");
  std::vector<uint8_t> frame(64 * 48 * 4);
  // First and last frames of chunks 0 and 50, then the movie's last frame from chunk 100.
  for (int32_t f : {0, 49, 50, 99, 119}) EXPECT_TRUE(medium.frame(f, frame)) << f;
}
