// A layer's OSC "load" and a clip's media name in the running program with
// paths that are no medium: a FIFO (whose open would wait for a writer for
// ever), a device, a folder, a text file and a missing file. None may stop
// the frames, and the layer keeps the clip it showed until a medium opens.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

#include "clips/clip.h"
#include "log_capture.h"
#include "output_pictures.h"
#include "program_test.h"
#include "show/layer.h"
#include "show/track.h"
#include "show/track_manager.h"
#include "test_environment.h"

namespace {

namespace fs = std::filesystem;
using steady = std::chrono::steady_clock;

// Opens the FIFO for writing once `after` has passed, so that a program
// that blocked on it goes on and the test fails instead of hanging. Joined
// when it goes.
class fifo_release {
 public:
  fifo_release(std::string path, std::chrono::seconds after)
      : path_(std::move(path)), thread_([this, after] { run(after); }) {}
  ~fifo_release() {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      done_ = true;
    }
    wake_.notify_all();
    thread_.join();
  }
  fifo_release(const fifo_release&) = delete;
  fifo_release& operator=(const fifo_release&) = delete;

 private:
  void run(std::chrono::seconds after) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (wake_.wait_for(lock, after, [this] { return done_; })) return;
    // Until a reader is there the non-blocking open fails (ENXIO).
    while (!done_) {
      const int fd = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK);
      if (fd >= 0) {
        ::close(fd);
        return;
      }
      wake_.wait_for(lock, std::chrono::milliseconds(20), [this] { return done_; });
    }
  }

  const std::string path_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool done_ = false;  // mutex_
  std::thread thread_;
};

class MediaLoadProgram : public zvr_test::program_test {
 protected:
  void SetUp() override {
    program_test::SetUp();
    if (!zvr_test::have_display()) GTEST_SKIP() << "no X display";
    if (!have_tool("oscsend")) GTEST_SKIP() << "liblo-tools missing";
    start_program_with_osc(64, 48);
  }

  // The clip of layer 1 of track 1, null without one.
  static zvr_clip* shown_clip() {
    const auto& tracks = zvr_trackmanager::instance->tracks;
    if (tracks.empty() || !tracks[0] || tracks[0]->layers.empty() || !tracks[0]->layers[0]) return nullptr;
    return tracks[0]->layers[0]->clip.get();
  }
  bool load(const std::string& path) const { return send_osc("/zvr/track/1/layer/1 ss load '" + path + "'"); }
};

TEST_F(MediaLoadProgram, PathsThatAreNoMediumFailQuicklyAndTheLayerKeepsItsClip) {
  const wxString red = zvr_test::write_still("load-red", {220, 0, 0}, 16, 16);
  const wxString blue = zvr_test::write_still("load-blue", {0, 0, 220}, 16, 16);
  ASSERT_FALSE(red.empty());
  ASSERT_FALSE(blue.empty());
  // An empty layer, which the loads fill.
  ASSERT_FALSE(zvr_trackmanager::instance->tracks.empty());
  ASSERT_TRUE(zvr_trackmanager::instance->tracks[0]->load_clip_into_layer(0, zvr_wptr<zvr_clip>()));
  ASSERT_TRUE(load(red.ToStdString()));
  ASSERT_TRUE(frames_until([&] { return shown_clip() != nullptr && near_rgb(output_centre(), {220, 0, 0}); }))
      << "a still loads by OSC";
  zvr_clip* const before = shown_clip();

  const fs::path folder = fs::path(zvr_test::scratch_directory()) / "not-media";
  fs::create_directories(folder / "folder.mov");
  const std::string fifo = (folder / "waits.mov").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const fifo_release release(fifo, std::chrono::seconds(12));

  const struct {
    std::string path;
    bool refused_unread;  // refused before any reader sees it
  } cases[] = {
      {fifo, true},                                    // a reader's open would wait for a writer
      {"/dev/zero", true},                             // a device: reading never ends
      {(folder / "folder.mov").string(), true},        // a folder
      {(folder / "missing.mov").string(), true},       // nothing there
      {"/etc/passwd", false},                          // a regular file, but no medium
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    zvr_test::log_capture log;
    const auto start = steady::now();
    ASSERT_TRUE(load(c.path));
    const std::string failed = "L001: Layer load error, cannot open media " + c.path;
    ASSERT_TRUE(frames_until([&] { return log.contains(failed); })) << "the load is answered";
    EXPECT_LT(steady::now() - start, std::chrono::seconds(5)) << "the frames went on";
    if (c.refused_unread) {
      EXPECT_TRUE(log.contains("ME031: Not opening " + c.path));
    }
    EXPECT_EQ(shown_clip(), before) << "a failed load keeps the clip";
    ASSERT_TRUE(frame());
    EXPECT_TRUE(near_rgb(output_centre(), {220, 0, 0})) << "and the output shows it";
  }

  // A clip's own media name goes through the same door.
  {
    const std::string clip_fifo = (folder / "clip-waits.mov").string();
    ASSERT_EQ(::mkfifo(clip_fifo.c_str(), 0600), 0);
    const fifo_release clip_release(clip_fifo, std::chrono::seconds(12));
    zvr_test::log_capture log;
    const auto start = steady::now();
    ASSERT_TRUE(send_osc("/zvr/track/1/layer/1/clip s '" + clip_fifo + "'"));
    ASSERT_TRUE(frames_until([&] { return log.contains("OSC: media does not open: " + clip_fifo); }));
    EXPECT_LT(steady::now() - start, std::chrono::seconds(5)) << "the frames went on";
    EXPECT_TRUE(log.contains("ME031: Not opening " + clip_fifo));
    EXPECT_EQ(shown_clip(), before);
    EXPECT_EQ(shown_clip()->media, before->media) << "the clip keeps its medium";
  }

  ASSERT_TRUE(load(blue.ToStdString()));
  ASSERT_TRUE(frames_until([&] { return near_rgb(output_centre(), {0, 0, 220}); })) << "a medium still loads";
  EXPECT_NE(shown_clip(), before);
}

}  // namespace
