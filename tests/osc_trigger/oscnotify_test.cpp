// oscnotify as a script runs it, against oscdump on loopback: what arrives,
// and the exit code and message when nothing can be sent.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "test_environment.h"

namespace {

// Runs the real oscnotify and oscdump as child processes and judges them by exit code and by the
// text they print into files. Both start through spawn: t_oscdump keeps a receiver alive on a
// loopback port, while OscNotify::run waits for its sender to end. Each test has its own folder
// for data.cfg and the output files. A file that cannot be opened reads as empty text, so received
// can poll early.
std::string text_of(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A UDP port of loopback nobody holds right now.
int free_udp_port() {
  // Binding to port 0 lets the kernel choose, and getsockname tells which port it was. The socket
  // is closed again, so the number is not reserved; 0 means that binding failed.
  const int fd = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof a;
  int port = 0;
  if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length) == 0)
    port = ntohs(a.sin_port);
  close(fd);
  return port;
}

bool port_taken(int port) {
  const int fd = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<uint16_t>(port));
  const bool taken = bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0;
  close(fd);
  return taken;
}

// Runs argv in `dir` with stdout and stderr into `out`; returns the child.
pid_t spawn(const std::vector<std::string>& argv, const std::string& dir, const std::string& out) {
  const pid_t child = fork();
  if (child != 0) return child;
  // From here on only the child runs. It opens `out` before changing folder, so a relative path is
  // taken from the parent's folder. _exit leaves without running the test program's exit handlers.
  const int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (fd < 0 || chdir(dir.c_str()) != 0) _exit(126);
  dup2(fd, 1);
  dup2(fd, 2);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  execvp(args[0], args.data());
  _exit(127);
}

// oscdump on a free port for as long as this lives.
class t_oscdump {
 public:
  explicit t_oscdump(const std::string& out) : out_(out) {
    // Tries up to five ports and gives oscdump 200 waits of 10 ms, about 2 s, to bind each. If all
    // fail, ready_ stays false, so a test has to check ready() first.
    for (int attempt = 0; attempt < 5 && !ready_; ++attempt) {
      port_ = free_udp_port();
      // -L makes oscdump flush after each line even into a file, so received can see a message
      // while oscdump still runs.
      pid_ = spawn({"oscdump", "-L", std::to_string(port_)}, "/", out_);
      for (int i = 0; i < 200 && !ready_; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ready_ = port_taken(port_);
      }
      if (!ready_) stop();
    }
  }
  ~t_oscdump() { stop(); }
  t_oscdump(const t_oscdump&) = delete;
  t_oscdump& operator=(const t_oscdump&) = delete;
  bool ready() const { return ready_; }
  int port() const { return port_; }
  // Waits for a line holding `text`.
  bool received(const std::string& text) const {
    for (int i = 0; i < 300; ++i) {
      if (text_of(out_).find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
  std::string lines() const { return text_of(out_); }

 private:
  void stop() {
    // kill with pid -1 would signal every process it may reach, hence the check. waitpid reaps the
    // child, and resetting pid_ turns a second stop, from the destructor, into a no-op.
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    pid_ = -1;
  }
  std::string out_;
  int port_ = 0;
  pid_t pid_ = -1;
  bool ready_ = false;
};

class OscNotify : public ::testing::Test {
 protected:
  void SetUp() override {
    if (system("command -v oscdump >/dev/null 2>&1") != 0) GTEST_SKIP() << "oscdump (liblo-tools) is missing";
    static int counter = 0;
    dir_ = zvr_test::scratch_directory() + "/oscnotify" + std::to_string(counter++);
    ASSERT_EQ(mkdir(dir_.c_str(), 0700), 0);
  }
  // The temporary stream closes at the end of the statement, so the text is in the file before run
  // starts oscnotify.
  void write_config(const std::string& text) const { std::ofstream(dir_ + "/data.cfg") << text; }
  // Exit code of oscnotify with these arguments, run in the test's folder.
  int run(const std::vector<std::string>& arguments) {
    std::vector<std::string> argv = {ZVR_OSCNOTIFY};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    const pid_t child = spawn(argv, dir_, dir_ + "/said.txt");
    int status = 0;
    // -1 marks a child that did not exit by itself, such as one ended by a signal; real exit codes
    // are 0 to 255.
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    said_ = text_of(dir_ + "/said.txt");
    return WEXITSTATUS(status);
  }
  std::string dir_;
  std::string said_;
};

}  // namespace

TEST_F(OscNotify, SendsTheMessageTheConfigurationOrTheCommandLineNames) {
  t_oscdump dump(dir_ + "/dump.txt");
  ASSERT_TRUE(dump.ready());
  const std::string port = std::to_string(dump.port());

  write_config("server = \"127.0.0.1\";\nport = \"" + port + "\";\n");
  EXPECT_EQ(run({"/zvr/render", "f", "0.5"}), 0) << said_;
  EXPECT_TRUE(dump.received("/zvr/render f 0.500000")) << dump.lines();

  // A port written as a number does not count: host and port come first.
  write_config("server = \"127.0.0.2\";\nport = " + port + ";\n");
  EXPECT_EQ(run({"127.0.0.1", port, "/zvr/layer/1", "i", "42"}), 0) << said_;
  EXPECT_TRUE(dump.received("/zvr/layer/1 i 42")) << dump.lines();

  ASSERT_EQ(unlink((dir_ + "/data.cfg").c_str()), 0);
  EXPECT_EQ(run({"127.0.0.1", port, "/zvr/x", "s", "hello"}), 0) << said_;
  EXPECT_TRUE(dump.received("/zvr/x s \"hello\"")) << dump.lines();
}

TEST_F(OscNotify, ExitsNonZeroWithAMessageWhenNothingIsSent) {
  const std::string port = std::to_string(free_udp_port());
  struct row {
    const char* why;
    std::vector<std::string> arguments;
    // Looked for in the printed text; the exit code only has to differ from 0.
    const char* code;
  };
  // No data.cfg exists here, so host and port must come from the arguments. Port 99999 cut to 16
  // bits would be 99999 - 65536 = 34463, a usable port, and "4x" begins with a valid integer: both
  // need the whole text checked.
  const std::vector<row> rows = {
      {"no arguments", {}, "N001"},
      {"no value", {"127.0.0.1", port, "/zvr/x", "f"}, "N001"},
      {"one too many", {"127.0.0.1", port, "/zvr/x", "f", "1", "2"}, "N001"},
      {"an address without its slash", {"127.0.0.1", port, "zvr/x", "f", "1"}, "N002"},
      {"a tag of its own", {"127.0.0.1", port, "/zvr/x", "d", "1"}, "N003"},
      {"two tags", {"127.0.0.1", port, "/zvr/x", "ii", "1"}, "N003"},
      {"an integer that is not one", {"127.0.0.1", port, "/zvr/x", "i", "4x"}, "N005"},
      {"a float that is not one", {"127.0.0.1", port, "/zvr/x", "f", ""}, "N005"},
      {"a host that cannot be resolved", {"no-such-host.invalid", port, "/zvr/x", "f", "1"}, "N004"},
      {"a port past 65535, which would wrap", {"127.0.0.1", "99999", "/zvr/x", "f", "1"}, "N008"},
      {"port 0", {"127.0.0.1", "0", "/zvr/x", "f", "1"}, "N008"},
      {"a negative port", {"127.0.0.1", "-1", "/zvr/x", "f", "1"}, "N008"},
      {"a port that is no number", {"127.0.0.1", "7000x", "/zvr/x", "f", "1"}, "N008"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    EXPECT_NE(run(r.arguments), 0);
    EXPECT_NE(said_.find(r.code), std::string::npos) << said_;
  }
}
