// Shared pictures as live sources: the program's own output publisher runs
// against a real PipeWire daemon that the test starts in a private runtime
// folder, and a live-capture medium lists it as "Syphon/<application>/<name>",
// links itself to it (no session manager runs) and shows its picture.
#include <GL/glew.h>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "media/live_capture.h"
#include "media_cache_test.h"
#include "platform/capture_backend_pipewire.h"
#include "platform/capture_backend_synthetic.h"
#include "platform/frame_publisher.h"
#include "test_environment.h"

namespace {

namespace fs = std::filesystem;
using steady = std::chrono::steady_clock;

// The environment variable set for the test and put back after.
class scoped_env {
 public:
  scoped_env(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    ::setenv(name, value.c_str(), 1);
  }
  ~scoped_env() {
    if (old_)
      ::setenv(name_, old_->c_str(), 1);
    else
      ::unsetenv(name_);
  }
  scoped_env(const scoped_env&) = delete;
  scoped_env& operator=(const scoped_env&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// The PipeWire daemon, ended with the test (also when the test process dies).
class daemon_process {
 public:
  explicit daemon_process(const std::string& output) {
    const pid_t parent = ::getpid();
    pid_ = ::fork();
    if (pid_ == 0) {
      ::prctl(PR_SET_PDEATHSIG, SIGTERM);
      if (::getppid() != parent) ::_exit(127);
      const int fd = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (fd >= 0) {
        ::dup2(fd, 1);
        ::dup2(fd, 2);
      }
      ::execlp("pipewire", "pipewire", static_cast<char*>(nullptr));
      ::_exit(127);
    }
  }
  ~daemon_process() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }
  daemon_process(const daemon_process&) = delete;
  daemon_process& operator=(const daemon_process&) = delete;
  bool started() const { return pid_ > 0; }

 private:
  pid_t pid_ = -1;
};

constexpr int w = 32;
constexpr int h = 16;

class FrameSharingSource : public zvr_mtest::media_cache_test {
 protected:
  void SetUp() override {
    media_cache_test::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    if (std::system("command -v pipewire >/dev/null 2>&1") != 0) GTEST_SKIP() << "pipewire is not installed";
    folder_ = fs::path(zvr_test::scratch_directory()) / "pipewire-source";
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    fs::permissions(folder_, fs::perms::owner_all, fs::perm_options::replace);
    env_.push_back(std::make_unique<scoped_env>("PIPEWIRE_RUNTIME_DIR", folder_.string()));
    env_.push_back(std::make_unique<scoped_env>("XDG_RUNTIME_DIR", folder_.string()));
    env_.push_back(std::make_unique<scoped_env>("PIPEWIRE_REMOTE", "pipewire-0"));
    // No session bus here: the daemon must not launch one.
    env_.push_back(std::make_unique<scoped_env>("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (folder_ / "no-bus").string()));
    cfg().set_int("/performance/", "framerate", 100);
    make_cache();
  }
  void TearDown() override {
    if (win_) win_->make_current();
    medium_.reset();
    publisher_.reset();
    daemon_.reset();
    env_.clear();
    media_cache_test::TearDown();
  }
  bool start_daemon() {
    daemon_ = std::make_unique<daemon_process>((folder_ / "daemon.txt").string());
    const auto deadline = steady::now() + std::chrono::seconds(10);
    while (!fs::exists(folder_ / "pipewire-0") && steady::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return fs::exists(folder_ / "pipewire-0");
  }

  fs::path folder_;
  std::vector<std::unique_ptr<scoped_env>> env_;
  std::unique_ptr<daemon_process> daemon_;
  std::unique_ptr<zvr_frame_publisher> publisher_;
  std::unique_ptr<zvr_livecapture> medium_;
};

TEST_F(FrameSharingSource, ThePublishedOutputIsListedOpenedAndShown) {
  const auto devices = std::make_shared<zvr_platform::synthetic_capture_backend>(
      std::vector<zvr_platform::t_synthetic_device>{});
  const std::shared_ptr<zvr_platform::capture_backend> sharing = zvr_platform::make_pipewire_capture_backend();
  EXPECT_TRUE(zvr_livecapture::list_devices(*devices, sharing.get()).empty()) << "no daemon: nothing shared";

  ASSERT_TRUE(start_daemon());
  publisher_ = make_frame_publisher("ZorvanderTest");
  ASSERT_NE(publisher_, nullptr);
  // The picture: red rises to the right, green upwards; the published rows
  // go top first.
  std::vector<uint8_t> rgba;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      rgba.insert(rgba.end(), {static_cast<uint8_t>(x * 8), static_cast<uint8_t>(y * 15), 90, 255});
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  glBindTexture(GL_TEXTURE_2D, 0);
  const auto publish = [&] { publisher_->publish_frame_texture(texture, GL_TEXTURE_2D, 0, 0, w, h, w, h, false); };
  publish();

  // The publisher's node appears under its program's name.
  wxString name;
  const auto list_deadline = steady::now() + std::chrono::seconds(10);
  while (name.empty() && steady::now() < list_deadline) {
    for (const wxString& device : zvr_livecapture::list_devices(*devices, sharing.get()))
      if (device.StartsWith("Syphon/") && device.EndsWith("/ZorvanderTest")) name = device;
    if (name.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_FALSE(name.empty()) << "the publisher is listed";

  medium_ = std::make_unique<zvr_livecapture>(devices, [] { return 0u; }, sharing);
  ASSERT_TRUE(medium_->openVerifyInit(name)) << medium_->error_text;
  EXPECT_EQ(medium_->width, static_cast<uint32_t>(w)) << "the size the source gives";
  EXPECT_EQ(medium_->height, static_cast<uint32_t>(h));
  EXPECT_EQ(medium_->get_display_shader(), "sys_jitter");
  double speed = 1.0;
  medium_->set_speed(zvr_wptr<zvr_widget>(), speed);
  EXPECT_TRUE(medium_->is_capturing());

  const auto deadline = steady::now() + std::chrono::seconds(20);
  while (medium_->frames_taken() == 0 && steady::now() < deadline) {
    publish();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_GT(medium_->frames_taken(), 0u) << "frames arrive";

  uint32_t shown = 0;
  medium_->get_texture(shown, zvr_wptr<zvr_widget>(), 1);
  ASSERT_NE(shown, zvr_globalmediacache::default_texture);
  std::vector<uint8_t> bytes(static_cast<std::size_t>(w) * h * 4, 0);
  glBindTexture(GL_TEXTURE_2D, shown);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_BGRA, GL_UNSIGNED_BYTE, bytes.data());
  glBindTexture(GL_TEXTURE_2D, 0);
  int wrong = 0;
  for (int row = 0; row < h; ++row)
    for (int x = 0; x < w; ++x) {
      // A, R, G, B as the ring keeps them; the texture's row y is picture row h - 1 - y.
      const uint8_t* p = &bytes[(static_cast<std::size_t>(row) * w + x) * 4];
      const int y = h - 1 - row;
      if ((p[1] != x * 8 || p[2] != y * 15 || p[3] != 90) && wrong++ < 3)
        ADD_FAILURE() << "pixel (" << x << ", " << row << ") is " << int(p[1]) << "," << int(p[2]) << ","
                      << int(p[3]);
    }
  EXPECT_EQ(wrong, 0);

  speed = 0.0;
  medium_->set_speed(zvr_wptr<zvr_widget>(), speed);
  EXPECT_FALSE(medium_->is_capturing());
  medium_.reset();  // unlinks before the publisher goes

  // A clip or layer naming the source opens it as a live source, though the
  // start-up did not; an absent one opens nothing.
  install_live_capture_kind([] { return 0u; }, devices, sharing);
  zvr_cached_media* by_name = g_globalmediacache->get_media(name);
  ASSERT_NE(by_name, nullptr);
  EXPECT_EQ(by_name->get_type(), 5);
  EXPECT_EQ(g_globalmediacache->get_media(name), by_name) << "once";
  EXPECT_EQ(g_globalmediacache->get_media("Syphon/Nobody/Nothing"), nullptr);
  glDeleteTextures(1, &texture);
}

}  // namespace
