// The program as a child process quit again and again, with no sound
// device, with a JACK server through the whole run, and with a JACK server
// that went away during the run: each quit ends with status 0 and leaves
// config.xml written (its run count one higher) and its shut-down copy.
#include <gtest/gtest.h>

#include <tinyxml.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "child_program.h"
#include "jack_dummy_server.h"
#include "test_environment.h"

namespace {

using namespace zvr_test;
namespace fs = std::filesystem;

enum class t_server { none, kept, gone };

struct t_quit_case {
  t_server server;
  bool jack_device;  // the settings choose the JACK device at its rate
};

const char* name_of(t_server s) { return s == t_server::none ? "none" : s == t_server::kept ? "kept" : "gone"; }

// Settings of a run: the JACK device is the first output (the only host with
// devices here) at the dummy server's rate; otherwise nothing opens at 44100.
void write_config(const std::string& folder, int runcount, bool jack_device) {
  std::ofstream(folder + "resources/config/config.xml", std::ios::binary)
      << "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\" ?>\n<ZorvanderConfiguration20><Configuration0>"
      << "<stability runcount=\"" << runcount << "\" />"
      << (jack_device ? "<audiomanager><out samplerate=\"48000\" latency=\"0.1\" device=\"0\" /></audiomanager>" : "")
      << "</Configuration0></ZorvanderConfiguration20>\n";
}

int saved_runcount(const std::string& folder) {
  TiXmlDocument doc;
  if (!doc.LoadFile(folder + "resources/config/config.xml")) return -1;
  const TiXmlElement* e = doc.RootElement();
  for (const char* part : {"Configuration0", "stability"}) e = e ? e->FirstChildElement(part) : nullptr;
  int value = -1;
  return e && e->QueryIntAttribute("runcount", &value) == TIXML_SUCCESS ? value : -1;
}

// The program's watch on the JACK server is connected (JACK names a
// semaphore after every client).
bool watch_connected() {
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator("/dev/shm", ec)) {
    const std::string name = entry.path().filename().string();
    if (name.size() > 17 && name.compare(name.size() - 17, 17, "_zvr-server-watch") == 0) return true;
  }
  return false;
}

template <class Pred>
bool wait_for(Pred pred, int timeout_ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (!pred()) {
    if (std::chrono::steady_clock::now() >= end) return pred();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

void quit_in_a_row(const std::string& folder_name, const std::vector<t_quit_case>& cases) {
  const std::string folder = make_program_folder(folder_name);
  const std::string config = folder + "resources/config/";
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const t_quit_case& c = cases[i];
    SCOPED_TRACE("quit " + std::to_string(i + 1) + ": server " + name_of(c.server) +
                 (c.jack_device ? ", JACK device" : ", no device"));
    write_config(folder, static_cast<int>(i), c.jack_device);
    fs::remove(config + "config-last-known-good-shutdown.xml");
    std::unique_ptr<jack_dummy_server> server;
    std::vector<std::string> environment;
    if (c.server != t_server::none) {
      server = std::make_unique<jack_dummy_server>();
      if (!server->running()) GTEST_SKIP() << "no JACK server: " << server->why_not();
      environment = {"JACK_DEFAULT_SERVER"};  // the machine's default server, the one just started
    }
    child_program program(folder, "zorvander", environment);
    ASSERT_TRUE(program.wait_for_windows(45000)) << read_file(folder + "output.txt");
    if (server) {
      ASSERT_TRUE(wait_for(watch_connected, 20000)) << "the program never reached the JACK server";
      if (c.server == t_server::gone) server.reset();
    }
    ASSERT_TRUE(program.close_confirmed()) << read_file(folder + "output.txt");
    int status = -2;
    ASSERT_TRUE(program.wait_exit(30000, status)) << "the quit hangs\n" << read_file(folder + "output.txt");
    EXPECT_EQ(status, 0) << read_file(folder + "output.txt");
    EXPECT_EQ(saved_runcount(folder), static_cast<int>(i) + 1) << "config.xml not written";
    EXPECT_EQ(read_file(config + "config-last-known-good-shutdown.xml"), read_file(config + "config.xml"));
    EXPECT_FALSE(file_exists(folder + ".zvr_running"));
    if (::testing::Test::HasFatalFailure()) return;
  }
}

TEST(QuitProgram, TenQuitsInARowWithoutASoundDeviceEachWriteTheSettings) {
  ZVR_REQUIRE_DISPLAY();
  quit_in_a_row("quit_no_device", std::vector<t_quit_case>(10, {t_server::none, false}));
}

// The sound library's JACK host connects to a running server even when no
// JACK device is chosen; a server that goes away leaves it a dead client, and
// a JACK stream that can neither stop nor close.
TEST(QuitProgram, TenQuitsInARowWithAJackServerKeptOrGoneEachWriteTheSettings) {
  ZVR_REQUIRE_DISPLAY();
  if (std::system("command -v jackd >/dev/null 2>&1") != 0) GTEST_SKIP() << "no jackd";
  std::vector<t_quit_case> cases;
  for (int round = 0; round < 2; ++round)
    for (const t_quit_case c : {t_quit_case{t_server::gone, false}, t_quit_case{t_server::gone, true},
                                t_quit_case{t_server::kept, true}, t_quit_case{t_server::gone, true},
                                t_quit_case{t_server::kept, false}})
      cases.push_back(c);
  quit_in_a_row("quit_jack", cases);
}

}  // namespace
