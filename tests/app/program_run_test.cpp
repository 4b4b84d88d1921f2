// The program as a child process: crash marker, configuration copies and the
// splash after a run that did not end.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "child_program.h"
#include "test_environment.h"
#include "x11_windows.h"

namespace {

using namespace zvr_test;

// Starts with error counters of 4 and 9, a lasterror text and no runcount, so a test can tell the
// start-up's reset (0, 0, "noerror") and the first counted run (runcount 1) from values that were
// merely carried over. The copies are compared with this text byte for byte.
const char* const k_initial_config =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\" ?>\n"
    "<ZorvanderConfiguration20>\n"
    "    <Configuration0>\n"
    "        <stability lasterrcount=\"4\" allerrcount=\"9\" lasterror=\"E5: earlier\" />\n"
    "        <performance framerate=\"30\" />\n"
    "    </Configuration0>\n"
    "</ZorvanderConfiguration20>\n";

// The folder must end in a slash, since paths are joined by plain concatenation, and
// resources/config must already exist because a stream creates no folders.
void write_config(const std::string& folder, const char* text) {
  // The temporary stream closes at the end of the statement, so the whole text is in the file
  // before a child program is started on it.
  std::ofstream(folder + "resources/config/config.xml", std::ios::binary) << text;
}

TEST(ProgramRun, CleanCloseKeepsTheConfigurationCopiesAndRemovesTheMarker) {
  ZVR_REQUIRE_DISPLAY();
  const std::string folder = make_program_folder("clean_run");
  const std::string config = folder + "resources/config/";
  write_config(folder, k_initial_config);

  child_program program(folder);
  ASSERT_TRUE(program.started());
  ASSERT_TRUE(program.wait_for_windows(45000)) << read_file(folder + "output.txt");

  // While it runs: the marker (not world-writable) and this run's start-up copy.
  struct stat st {};
  // lstat looks at the entry itself: a symbolic link in the marker's place would show the link's
  // own mode and not that of its target.
  ASSERT_EQ(lstat((folder + ".zvr_running").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
  // Equality with the initial text holds only if the copy was taken before the run saved changes
  // of its own.
  EXPECT_EQ(read_file(config + "config_startup_copy.xml"), k_initial_config);

  ASSERT_TRUE(program.close_confirmed());
  // -2 is no exit status, so a value that wait_exit did not fill in cannot pass for the clean 0
  // expected below.
  int status = -2;
  ASSERT_TRUE(program.wait_exit(20000, status)) << read_file(folder + "output.txt");
  EXPECT_EQ(status, 0);

  EXPECT_FALSE(file_exists(folder + ".zvr_running"));
  EXPECT_FALSE(file_exists(config + "config_startup_copy.xml"));
  // The content of the start-up copy now stands under the last-known-good name. The clean close
  // makes the difference: the killed run in the next test leaves the start-up copy and no such
  // file.
  EXPECT_EQ(read_file(config + "config-last-known-good-startup.xml"), k_initial_config);
  const std::string saved = read_file(config + "config.xml");
  // Both files are read after the process has ended, so neither can still be half written.
  EXPECT_EQ(read_file(config + "config-last-known-good-shutdown.xml"), saved);
  // The start-up's reset of the error counters reached the saved file.
  EXPECT_NE(saved.find("lasterrcount=\"0\""), std::string::npos) << saved;
  EXPECT_NE(saved.find("allerrcount=\"0\""), std::string::npos) << saved;
  EXPECT_NE(saved.find("lasterror=\"noerror\""), std::string::npos) << saved;
  // The initial text has no runcount, so the first run saves 1.
  EXPECT_NE(saved.find("runcount=\"1\""), std::string::npos) << saved;
}

TEST(ProgramRun, AfterAKilledRunTheMarkerRemainsAndTheSplashStaysUp) {
  ZVR_REQUIRE_DISPLAY();
  const std::string folder = make_program_folder("killed_run");
  const std::string config = folder + "resources/config/";
  write_config(folder, k_initial_config);
  {
    // The block ends the first child object before a second program starts in the same folder.
    child_program first(folder);
    ASSERT_TRUE(first.wait_for_windows(45000)) << read_file(folder + "output.txt");
    first.kill_now();
    // The status is not checked, as a killed process has no clean one; what matters is that the
    // process is gone before its files are examined.
    int status = 0;
    ASSERT_TRUE(first.wait_exit(5000, status));
  }
  EXPECT_TRUE(file_exists(folder + ".zvr_running"));
  EXPECT_TRUE(file_exists(config + "config_startup_copy.xml"));
  EXPECT_FALSE(file_exists(config + "config-last-known-good-startup.xml"));
  // The next start copies config.xml as it is then.
  const std::string at_second_start = read_file(config + "config.xml");

  child_program second(folder);
  ASSERT_TRUE(second.wait_for_windows(45000)) << read_file(folder + "output.txt");
  // The splash closes itself after 6 s unless the previous run crashed.
  std::this_thread::sleep_for(std::chrono::milliseconds(7000));
  // The wait of 7 s outlasts the 6 s of an ordinary splash, so an untitled window that is still
  // there is one that did not close by itself.
  EXPECT_TRUE(second.has_untitled_window());

  ASSERT_TRUE(second.close_confirmed());
  int status = -2;
  ASSERT_TRUE(second.wait_exit(20000, status)) << read_file(folder + "output.txt");
  EXPECT_EQ(status, 0);
  EXPECT_FALSE(file_exists(folder + ".zvr_running"));
  // Compared with the file as the second run found it and not with k_initial_config, because the
  // first run may have saved changes before it was killed.
  EXPECT_EQ(read_file(config + "config-last-known-good-startup.xml"), at_second_start);
}

// A TCP port on loopback that this test listens on, so that nobody else can.
class taken_tcp_port {
 public:
  // Each step needs the one before it, and the first failure returns with port_ still 0, which is
  // how the test learns that no port was taken.
  taken_tcp_port() {
    // SOCK_CLOEXEC keeps the socket out of programs executed later; an inherited descriptor would
    // hold the port open in the child too.
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Zeroed, so sin_port is 0 and bind lets the system choose a free port; getsockname then reads
    // back which one it was.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd_, 1) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
      return;
    port_ = ntohs(address.sin_port);
  }
  ~taken_tcp_port() {
    // Also closes a socket whose bind or listen failed, since fd_ is set before those steps.
    if (fd_ >= 0) ::close(fd_);
  }
  // A copy would close the same descriptor a second time, perhaps after the number had been given
  // to another file.
  taken_tcp_port(const taken_tcp_port&) = delete;
  taken_tcp_port& operator=(const taken_tcp_port&) = delete;
  int port() const { return port_; }

 private:
  int fd_ = -1;
  int port_ = 0;
};

// A second instance started beside a running one, in its folder, whose CITP
// port is taken: it opens its windows without a box (nobody may be there to
// click), and its clean quit leaves the first instance's crash marker.
TEST(ProgramRun, ASecondInstanceStartsWithoutABoxAndLeavesTheFirstsMarker) {
  ZVR_REQUIRE_DISPLAY();
  const std::string folder = make_program_folder("second_instance");
  write_config(folder, k_initial_config);
  child_program first(folder);
  ASSERT_TRUE(first.wait_for_windows(45000)) << read_file(folder + "output.txt");
  ASSERT_TRUE(file_exists(folder + ".zvr_running"));

  // Lives to the end of the test, so the port stays taken for the second instance's whole run.
  taken_tcp_port taken;
  ASSERT_GT(taken.port(), 0);
  // Replaces config.xml while the first instance runs, so only the second starts from it. The
  // splash is off because its untitled window would count as an extra one in the check below.
  const std::string second_config =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\" ?>\n<ZorvanderConfiguration20><Configuration0>"
      "<windows><misc showsplash=\"0\" /></windows>"
      "<io><dmx><artnet open_citp=\"1\" citp_tcp_port=\"" + std::to_string(taken.port()) +
      "\" networkinterface=\"127.0.0.1\" /></dmx></io>"
      "</Configuration0></ZorvanderConfiguration20>\n";
  write_config(folder, second_config.c_str());
  {
    child_program second(folder);
    ASSERT_TRUE(second.wait_for_windows(45000)) << "the second instance did not open its windows\n"
                                                << read_file(folder + "output.txt");
    // Hidden windows are passed over; a visible one must bear one of the two titles exactly,
    // blanks included, so a message box fails the test.
    for (const x_window& w : windows_of_process(second.pid()))
      EXPECT_FALSE(w.viewable && w.title != " Zorvander 5.2.22  " && w.title != "Zorvander Output Window")
          << "a window \"" << w.title << "\" beside the two";
    ASSERT_TRUE(second.close_confirmed());
    int status = -2;
    ASSERT_TRUE(second.wait_exit(20000, status)) << read_file(folder + "output.txt");
    EXPECT_EQ(status, 0);
  }
  EXPECT_TRUE(file_exists(folder + ".zvr_running")) << "the second instance's quit took the first's marker";

  ASSERT_TRUE(first.close_confirmed());
  int status = -2;
  ASSERT_TRUE(first.wait_exit(20000, status)) << read_file(folder + "output.txt");
  EXPECT_EQ(status, 0);
  // Only now may the marker go: the first instance, whose start it was there for, has quit
  // cleanly.
  EXPECT_FALSE(file_exists(folder + ".zvr_running"));
}

TEST(ProgramRun, BrandingFileMakesThePartnerTitleOnlyWhenItIsExactlyTheWord) {
  ZVR_REQUIRE_DISPLAY();
  struct branding_case {
    const char* content;
    const char* title;
  };
  // The two contents differ by one trailing newline, which is enough to bring back the ordinary
  // title.
  const branding_case cases[] = {
      {"vestrel", "Vestrel Edition by Zorvander v5.2.22 "},
      {"vestrel\n", " Zorvander 5.2.22  "},
  };
  for (const branding_case& c : cases) {
    const std::string folder = make_program_folder("branding");
    // Binary mode and no added newline, so the file holds exactly the bytes of the case.
    std::ofstream(folder + "resources/branding.txt", std::ios::binary) << c.content;
    child_program program(folder);
    ASSERT_TRUE(program.wait_for_windows(45000, c.title)) << c.title << read_file(folder + "output.txt");
    ASSERT_TRUE(program.close_confirmed());
    int status = -2;
    ASSERT_TRUE(program.wait_exit(20000, status));
    const std::string saved = read_file(folder + "resources/config/config.xml");
    // The expectation follows the same exact comparison: "vestrel" must save the flag as 1,
    // "vestrel" with a newline must not.
    const bool partner = std::string(c.content) == "vestrel";
    EXPECT_EQ(saved.find("vestrel_branding=\"1\"") != std::string::npos, partner) << saved;
  }
}

}  // namespace
