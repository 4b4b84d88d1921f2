// The frame publisher against a real PipeWire daemon that the test starts in
// a private runtime folder, read by a real consumer (GStreamer's PipeWire
// source) that writes one frame to a file.
#include <GL/glew.h>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "gl_test_window.h"
#include "platform/frame_publisher.h"
#include "test_environment.h"

namespace {

namespace fs = std::filesystem;
using clock_type = std::chrono::steady_clock;

// Tries each PATH entry in turn with access and X_OK, so a file that exists but can't be executed
// doesn't count. Empty entries are skipped, and an unset PATH gives false.
bool on_path(const std::string& tool) {
  const char* path = std::getenv("PATH");
  std::string rest = path ? path : "";
  while (!rest.empty()) {
    const auto colon = rest.find(':');
    const std::string dir = rest.substr(0, colon);
    if (!dir.empty() && ::access((dir + "/" + tool).c_str(), X_OK) == 0) return true;
    // The last entry has no colon. Without this break, npos + 1 would wrap to 0, substr would
    // return the same text again and the loop would not end.
    if (colon == std::string::npos) break;
    rest = rest.substr(colon + 1);
  }
  return false;
}

// A child process, killed and reaped when it goes.
class child {
 public:
  // The child ends with the test process, even when that one crashes.
  explicit child(const std::vector<std::string>& argv, const std::string& output) {
    // The pointers borrow the strings in argv, which outlive the fork and exec. execvp needs the
    // closing null to find the end of the list.
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const pid_t parent = ::getpid();
    pid_ = ::fork();
    if (pid_ == 0) {
      ::prctl(PR_SET_PDEATHSIG, SIGTERM);
      // A parent that died before prctl took effect sends no death signal any more. The changed
      // parent id shows that case, and the child leaves at once.
      if (::getppid() != parent) ::_exit(127);
      const int fd = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (fd >= 0) {
        ::dup2(fd, 1);
        ::dup2(fd, 2);
      }
      ::execvp(args[0], args.data());
      ::_exit(127);
    }
  }
  // Asks with SIGTERM, then polls for up to 100 x 20 ms, about two seconds, before SIGKILL. If the
  // loop already reaped the child, the next waitpid returns -1 rather than 0, so no signal goes to
  // a process id that is free again.
  ~child() {
    if (pid_ <= 0 || reaped_) return;
    ::kill(pid_, SIGTERM);
    int status = 0;
    for (int i = 0; i < 100 && ::waitpid(pid_, &status, WNOHANG) == 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (::waitpid(pid_, &status, WNOHANG) == 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, &status, 0);
    }
  }
  // Two copies would both signal and reap the same process id.
  child(const child&) = delete;
  child& operator=(const child&) = delete;

  bool started() const { return pid_ > 0; }
  // The exit status once it ended.
  std::optional<int> exited() {
    // A process can be reaped only once, so later calls answer from the kept status.
    if (reaped_) return status_;
    int status = 0;
    if (pid_ <= 0 || ::waitpid(pid_, &status, WNOHANG) != pid_) return std::nullopt;
    reaped_ = true;
    // A child ended by a signal reads as -1, which no normal exit status (0 to 255) can be. A
    // failed exec reads as 127.
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return status_;
  }

 private:
  pid_t pid_ = -1;
  bool reaped_ = false;
  int status_ = -1;
};

// Waits at most 250 x 20 ms, about five seconds plus the polling. A timeout, a failed fork and a
// death by signal all give -1; on a timeout the destructor of c ends the tool.
int run_tool(const std::vector<std::string>& argv, const std::string& output) {
  child c(argv, output);
  for (int i = 0; i < 250 && c.started(); ++i) {
    if (auto s = c.exited()) return *s;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return -1;
}

// A file that can't be opened gives an empty string, so failure messages can quote logs that were
// not written yet.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The environment variable set for the test and put back after.
class scoped_env {
 public:
  // Only the pointer to the name is kept, so it must outlive this object; the callers pass
  // literals. An empty old_ means the variable was unset, which differs from set to an empty
  // value.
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

// At this size the colour formulas stay within a byte: at most 31 * 8 = 248, 15 * 15 = 225 and (31
// + 15) * 3 = 138.
constexpr int w = 32;
constexpr int h = 16;

// BGRx bytes of the picture's pixel (x, y), y counted from the top.
std::array<uint8_t, 3> expected_bgr(int x, int y_from_top) {
  // For (2, 0) y becomes 15, giving blue 51, green 225 and red 16, the values the test uploads for
  // that texel.
  const int y = h - 1 - y_from_top;  // the texture's rows start at the bottom
  return {static_cast<uint8_t>((x + y) * 3), static_cast<uint8_t>(y * 15), static_cast<uint8_t>(x * 8)};
}

TEST(FramePublisher, PublishesTheTextureAsAVideoSourceThatAConsumerReads) {
  ZVR_REQUIRE_DISPLAY();
  for (const char* tool : {"pipewire", "pw-link", "gst-launch-1.0"})
    if (!on_path(tool)) GTEST_SKIP() << tool << " is not installed";

  const fs::path folder = fs::path(zvr_test::scratch_directory()) / "pipewire";
  // A socket left by an earlier run would end the wait for the daemon too early.
  fs::remove_all(folder);
  fs::create_directories(folder);
  fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace);
  // These must be set before the daemon, the publisher and the tools start, as child processes
  // inherit the environment at the fork.
  const scoped_env runtime("PIPEWIRE_RUNTIME_DIR", folder.string());
  const scoped_env xdg("XDG_RUNTIME_DIR", folder.string());
  const scoped_env remote("PIPEWIRE_REMOTE", "pipewire-0");
  // No session bus here: the daemon must not launch one.
  const scoped_env bus("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (folder / "no-bus").string());

  // No daemon: nothing to publish to.
  EXPECT_EQ(make_frame_publisher("Zorvander"), nullptr);

  child daemon({"pipewire"}, (folder / "daemon.txt").string());
  ASSERT_TRUE(daemon.started());
  const auto deadline = clock_type::now() + std::chrono::seconds(10);
  // The socket's appearance is the sign that the daemon can be reached.
  while (!fs::exists(folder / "pipewire-0") && clock_type::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_TRUE(fs::exists(folder / "pipewire-0")) << read_file(folder / "daemon.txt");

  std::unique_ptr<zvr_frame_publisher> publisher = make_frame_publisher("ZorvanderTest");
  if (!publisher) GTEST_SKIP() << "built without PipeWire";
  EXPECT_EQ(publisher->name(), "ZorvanderTest");

  zvr_test::gl_test_window window(16, 16);
  ASSERT_TRUE(window.ok());
  // A picture larger than the published region, which is its lower left part.
  const int tw = w + 8, th = h + 4;
  // Row 0 is the bottom row. Values that wrap past 255, such as 39 * 8, lie only outside the
  // published region.
  std::vector<uint8_t> rgba;
  for (int y = 0; y < th; ++y)
    for (int x = 0; x < tw; ++x)
      rgba.insert(rgba.end(), {static_cast<uint8_t>(x * 8), static_cast<uint8_t>(y * 15),
                               static_cast<uint8_t>((x + y) * 3), 255});
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, tw, th, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  glBindTexture(GL_TEXTURE_2D, 0);

  const auto publish = [&] { publisher->publish_frame_texture(texture, GL_TEXTURE_2D, 0, 0, w, h, tw, th, false); };
  publish();

  const fs::path frame_file = folder / "frame.raw";
  // The consumer quits after one buffer, so its exit tells the test that the frame file is
  // complete. The caps fix the layout at four bytes per pixel.
  child consumer({"gst-launch-1.0", "-q", "pipewiresrc", "target-object=ZorvanderTest", "client-name=zvr-consumer",
                  "num-buffers=1", "!", "video/x-raw,format=BGRx", "!", "filesink",
                  "location=" + frame_file.string()},
                 (folder / "consumer.txt").string());
  ASSERT_TRUE(consumer.started());
  // No session manager runs here: the test links the two nodes itself.
  bool linked = false;
  std::optional<int> consumer_status;
  const auto read_deadline = clock_type::now() + std::chrono::seconds(20);
  // Publishing goes on in each round because the consumer can receive a frame only once it is
  // linked. pw-link fails until both ports exist, so it is retried until it succeeds.
  while (!(consumer_status = consumer.exited()) && clock_type::now() < read_deadline) {
    publish();
    if (!linked)
      linked = run_tool({"pw-link", "ZorvanderTest:out_0", "zvr-consumer:in_0"}, (folder / "link.txt").string()) == 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_TRUE(consumer_status.has_value()) << "no frame arrived; " << read_file(folder / "consumer.txt")
                                           << read_file(folder / "link.txt") << read_file(folder / "daemon.txt");
  EXPECT_EQ(*consumer_status, 0) << read_file(folder / "consumer.txt");

  const std::string frame = read_file(frame_file);
  // 32 * 16 * 4 = 2048 bytes. This has to stop the test on a mismatch, since the loop below
  // indexes the whole frame.
  ASSERT_EQ(frame.size(), static_cast<std::size_t>(w * h * 4));
  int wrong = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const std::size_t i = (static_cast<std::size_t>(y) * w + x) * 4;
      const auto want = expected_bgr(x, y);
      // The fourth byte is padding and isn't compared. Every mismatch is counted, but only the
      // first three are reported one by one.
      for (int c = 0; c < 3; ++c)
        if (static_cast<uint8_t>(frame[i + c]) != want[c] && wrong++ < 3)
          ADD_FAILURE() << "pixel (" << x << ", " << y << ") byte " << c;
    }
  EXPECT_EQ(wrong, 0);

  // The texture is still alive here, so the late publish tests the stopped publisher and not a
  // deleted texture.
  publisher->stop();
  publish();  // dropped after the end
  glDeleteTextures(1, &texture);
}

}  // namespace
