// Map lines with scripts: the hooks dispatch calls, what a failing script
// leaves behind, and a send_osc that reaches a real OSC peer on loopback.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "core/config.h"
#include "core/singleton.h"
#include "io/script_engine.h"
#include "io/script_hooks.h"
#include "log_capture.h"
#include "net/osc_module.h"
#include "script_test_support.h"
#include "test_environment.h"

extern char** environ;

using namespace zvr_scripttest;

namespace {

class ScriptHooks : public script_fixture {
 protected:
  // Stores one line (0, 5) with the script on the device.
  void load_line(const char* receiver, const std::string& script, int32_t type = io_action_pass) {
    auto map = zvr_iotest::map_of({{0, 5, receiver, type}});
    map->FirstChildElement("iomapline")
        ->SetAttribute("script", encode_script_text(wxString::FromUTF8(script.c_str())).utf8_str().data());
    device->apply_maplines(*map);
  }
  const t_eventmap& line() const { return device->find_entry(0, 5)->maplines.at(0); }
  void trigger(float value, double at_ms) {
    device->post_event(0, 5, value, io_mode_fix, io_tag_midi);
    frame(at_ms);
  }
  std::string console() const { return jsconsole_text().utf8_str().data(); }
};

// The module's own destinations on loopback before it exists: a script's
// sends name their own peers.
void loopback_destinations() {
  SingletonAccessor<zvr_config> cfg;
  for (const char* section : {"/osc/sending/", "/osc/sendingreply/", "/osc/broadcast/"})
    cfg->set_string(section, "address", "127.0.0.1");
}

TEST_F(ScriptHooks, OnTriggerSeesTheReceiverAfterTheAction) {
  load_line("/zvr/render/level", "function on_trigger(v) { zvr.print_console('t ' + v.toFixed(2)); }");
  EXPECT_TRUE(line().has_on_trigger);
  EXPECT_FALSE(line().has_on_repeat);
  trigger(0.25f, 40.0);
  EXPECT_EQ(console(), "t 0.25\n");
  load_line("[no receiver]", "function on_trigger(v) { zvr.print_console('t ' + v); }");
  zvr_test::log_capture logs;
  cfg->set_int("/stability/", "loglevel", 2);
  trigger(0.5f, 80.0);
  EXPECT_EQ(console(), "t 0.25\nt -33\n") << "no receiver: -33";
  EXPECT_FALSE(logs.contains("IO001")) << "script lines are not logged as unresolved";
}

TEST_F(ScriptHooks, OnRepeatRunsWhileItReturnsAPositiveNumber) {
  const struct {
    const char* returns;
    int calls_after_three_frames;
  } cases[] = {
      {"1", 3}, {"0.5", 3}, {"NaN", 3}, {"0", 1}, {"-1", 1}, {"false", 1}, {"true", 1}, {"undefined", 1}, {"'2'", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.returns);
    load_line("/zvr/render/level", std::string("var n = 0; function on_trigger(v) {} function on_repeat() {"
                                               " n++; zvr.print_console(n); return ") +
                                       c.returns + "; }");
    destroy_jsconsole();
    frame(0.0);
    EXPECT_EQ(console(), "") << "not before a trigger";
    trigger(1.0f, 40.0);  // the trigger's frame runs the first repeat
    frame(80.0);
    frame(120.0);
    std::string expected;
    for (int i = 1; i <= c.calls_after_three_frames; ++i) expected += std::to_string(i) + "\n";
    EXPECT_EQ(console(), expected);
  }
}

TEST_F(ScriptHooks, OnAlwaysRunsEveryFrameFromTheLoadOn) {
  load_line("/zvr/render/level", "var n = 0; function on_always() { n++; zvr.print_console(n); }");
  EXPECT_TRUE(line().has_on_always);
  EXPECT_FALSE(line().has_on_trigger);
  frame(0.0);
  frame(40.0);
  EXPECT_EQ(console(), "1\n2\n");
  device->clear_maplines();
  frame(80.0);
  EXPECT_EQ(console(), "1\n2\n") << "a cleared line's context is gone";
}

TEST_F(ScriptHooks, ASyntaxErrorShowsTheReportWithItsMarker) {
  load_line("/zvr/render/level", "var a = 1;\nvar b = = 2;\nfunction on_trigger(v) {}");
  EXPECT_FALSE(line().has_on_trigger) << "a script that fails to evaluate gets no hooks";
  const std::string text = console();
  EXPECT_EQ(text.rfind("Javascript error in (probemappings,0,5) Line 2:\nSyntaxError: ", 0), 0u) << text;
  const std::string marker_line = std::string(8, '-') + "^" + std::string(71, '-') + "\n";
  EXPECT_NE(text.find("\nvar b = = 2;\n" + marker_line), std::string::npos) << text;
  trigger(1.0f, 40.0);  // nothing runs, nothing breaks
  if (zvr_test::have_display()) {
    EXPECT_NE(jsconsole_window(), nullptr);
  }
}

TEST_F(ScriptHooks, CheckingCompilesWithoutRunning) {
  EXPECT_EQ(script_check("dmxmappings,0,1", "zvr.print_console('ran'); function on_trigger(v) {}"), "");
  EXPECT_EQ(console(), "") << "nothing ran, nothing shown";
  const std::string report = script_check("dmxmappings,0,1", "function on_trigger(v) {").utf8_str().data();
  EXPECT_EQ(report.rfind("Javascript error in (dmxmappings,0,1) Line 1:\nSyntaxError: ", 0), 0u) << report;
  EXPECT_EQ(console(), "") << "the caller decides where the report goes";
}

TEST_F(ScriptHooks, ARuntimeErrorStopsOnlyThatCall) {
  load_line("/zvr/render/level", "var n = 0; function on_trigger(v) { n++; if (n == 1) nosuch(); zvr.print_console(n); }");
  trigger(1.0f, 40.0);
  EXPECT_NE(console().find("ReferenceError: nosuch is not defined"), std::string::npos) << console();
  destroy_jsconsole();
  trigger(0.0f, 80.0);
  EXPECT_EQ(console(), "2\n") << "the hook stays: the next trigger runs it again";
}

TEST_F(ScriptHooks, EndlessRecursionIsStoppedNotACrash) {
  load_line("/zvr/render/level", "function f(n) { return f(n + 1) + 1; } function on_trigger(v) { f(0); }");
  trigger(1.0f, 40.0);
  EXPECT_NE(console().find("too much recursion"), std::string::npos) << console();
  EXPECT_TRUE(line().has_on_trigger) << "a script error, not ours: the hook stays";
}

TEST_F(ScriptHooks, AScriptThatNeverReturnsIsStoppedAndSwitchedOff) {
  script_set_time_limit_ms(200);
  zvr_test::log_capture logs;
  load_line("/zvr/render/level", "var n = 0; function on_trigger(v) { n++; zvr.print_console(n); while (true) {} }");
  trigger(1.0f, 40.0);
  EXPECT_NE(console().find("script stopped: it ran longer than 200 ms"), std::string::npos) << console();
  EXPECT_FALSE(line().has_on_trigger);
  EXPECT_TRUE(logs.contains("Javascript error, stop execution"));
  destroy_jsconsole();
  trigger(0.0f, 80.0);
  EXPECT_EQ(console(), "") << "not called again";
  // Top-level code that never ends: the line gets no hooks.
  load_line("/zvr/render/level", "for (;;) {} function on_always() {}");
  EXPECT_FALSE(line().has_on_always);
  script_set_time_limit_ms(2000);
}

// The hooks of all lines share a third of a frame period (13.3 ms at 25
// frames a second): five on_always hooks of 1.9 s each, under the time limit
// of one call, are each stopped where the frame's script time ends, so that
// no frame waits much longer than that, and after three such calls in a row
// each is switched off with its line's name; on_trigger too.
TEST_F(ScriptHooks, SlowHooksKeepTheFrameWithinItsScriptTimeAndAreSwitchedOff) {
  show_frame_script_time();
  show_jsconsole();  // made before: the first print would make it within a hook
  zvr_test::log_capture logs;
  auto map = zvr_iotest::map_of({{0, 5, "/zvr/render/level", io_action_pass},
                                 {0, 6, "/zvr/render/level", io_action_pass},
                                 {0, 7, "/zvr/render/level", io_action_pass},
                                 {0, 8, "/zvr/render/level", io_action_pass},
                                 {0, 9, "/zvr/render/level", io_action_pass}});
  const std::string slow = "function on_always() { var end = Date.now() + 1900; while (Date.now() < end) {} }";
  for (TiXmlElement* e = map->FirstChildElement("iomapline"); e; e = e->NextSiblingElement("iomapline"))
    e->SetAttribute("script", encode_script_text(wxString::FromUTF8(slow.c_str())).utf8_str().data());
  device->apply_maplines(*map);
  double longest_ms = 0.0;
  int frames = 0;
  const auto all_stopped = [&] {
    for (int key = 5; key <= 9; ++key)
      if (console().find("probemappings,0," + std::to_string(key)) == std::string::npos) return false;
    return true;
  };
  for (; frames < 40 && !all_stopped(); ++frames) {
    const auto begin = std::chrono::steady_clock::now();
    frame(40.0 * frames);
    const auto took = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin);
    longest_ms = std::max(longest_ms, took.count());
  }
  // Loosely: a stall detector, not a measurement.
  EXPECT_LT(longest_ms, 1500.0) << "a frame waited for the scripts";
  for (int key = 5; key <= 9; ++key) {
    const std::string name = "probemappings,0," + std::to_string(key);
    EXPECT_NE(console().find("Javascript error in (" + name + ")"), std::string::npos) << console();
    EXPECT_TRUE(logs.contains("IO049: script stopped: its hooks overran the frame's script time of 13.2 ms 3 times in a row (" +
                              name + ")"))
        << name;
  }
  EXPECT_LE(frames, 5 * script_overruns_allowed + 2);
  // Switched off: frames take no script time any more.
  const std::string stopped = console();
  const auto begin = std::chrono::steady_clock::now();
  for (int k = 0; k < 5; ++k) frame(4000.0 + 40.0 * k);
  const auto took = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin);
  EXPECT_LT(took.count(), 1500.0);
  EXPECT_EQ(console(), stopped);

  // A slow on_trigger: stopped at its own frame's time, off after three.
  destroy_jsconsole();
  load_line("/zvr/render/level", "function on_trigger(v) { var end = Date.now() + 1900; while (Date.now() < end) {} }");
  for (int k = 0; k < script_overruns_allowed; ++k) {
    EXPECT_TRUE(line().has_on_trigger) << k;
    trigger(k % 2 ? 0.0f : 1.0f, 5000.0 + 40.0 * k);
  }
  EXPECT_FALSE(line().has_on_trigger);
  EXPECT_NE(console().find("IO049: script stopped"), std::string::npos) << console();

  // A quick on_repeat beside a slow on_always: the line's frames overran.
  destroy_jsconsole();
  load_line("/zvr/render/level",
            "function on_trigger(v) {} function on_repeat() { return 1; }"
            " function on_always() { var end = Date.now() + 1900; while (Date.now() < end) {} }");
  trigger(1.0f, 6000.0);
  for (int k = 1; k < script_overruns_allowed; ++k) frame(6000.0 + 40.0 * k);
  EXPECT_NE(console().find("IO049: script stopped"), std::string::npos) << console();
}

// A hook that is slow only now and then keeps running: only overruns in a
// row count.
TEST_F(ScriptHooks, AHookThatOverrunsNowAndThenKeepsRunning) {
  show_frame_script_time();
  show_jsconsole();
  load_line("/zvr/render/level",
            "var n = 0; function on_always() { n++; zvr.print_console(n);"
            " if (n % 2) { var end = Date.now() + 200; while (Date.now() < end) {} } }");
  for (int k = 0; k < 4 * script_overruns_allowed; ++k) frame(40.0 * k);
  EXPECT_TRUE(line().has_on_always);
  EXPECT_EQ(console().find("IO049"), std::string::npos) << console();
  EXPECT_NE(console().find(std::to_string(4 * script_overruns_allowed) + "\n"), std::string::npos) << console();
}

// AddressSanitizer keeps freed memory in quarantine, resident: there the
// bound shows in the stopped script alone.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool k_resident_memory_tells = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool k_resident_memory_tells = false;
#else
constexpr bool k_resident_memory_tells = true;
#endif
#else
constexpr bool k_resident_memory_tells = true;
#endif

// The process's resident bytes.
long resident_bytes() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * sysconf(_SC_PAGESIZE);
}

TEST_F(ScriptHooks, AScriptOverItsLinesHeapBoundIsStoppedAndSwitchedOff) {
  zvr_test::log_capture logs;
  const long before = resident_bytes();
  // Array storage lies outside the engine's own heap bound: 1.6 GB of it
  // went through without a word. Each case stops after a few calls even
  // without a bound, so that a failing run stays small.
  const struct {
    const char* script;
    const char* why;
  } cases[] = {
      {"var a = []; function on_trigger(v) { zvr.print_console('in');"
       " for (var i = 0; i < 10000000; ++i) a.push(i + 0.5); }",
       "one call that fills an array with 80 MB"},
      {"var s = []; function on_trigger(v) { zvr.print_console('in');"
       " for (var i = 0; i < 500000; ++i) s.push('text ' + i + ' ' + v); }",
       "strings a call at a time"},
      {"var a = []; for (var i = 0; i < 10000000; ++i) a.push(i + 0.5); function on_trigger(v) {}", "top-level code"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    destroy_jsconsole();
    load_line("/zvr/render/level", c.script);
    for (int k = 0; k < 4 && line().has_on_trigger; ++k) trigger(k % 2 ? 0.0f : 1.0f, 40.0 * (k + 1));
    EXPECT_NE(console().find("IO047: script stopped: its heap grew above 32 MiB"), std::string::npos) << console();
    EXPECT_FALSE(line().has_on_trigger);
    const std::string stopped = console();
    trigger(1.0f, 4000.0);
    EXPECT_EQ(console(), stopped) << "not called again";
    // What it held is given back: far less than it would have taken.
    if (k_resident_memory_tells) {
      EXPECT_LT(resident_bytes() - before, 150L << 20);
    }
  }
  EXPECT_TRUE(logs.contains("IO047: script stopped"));
  // A line that stays small keeps running.
  load_line("/zvr/render/level", "var a = []; function on_trigger(v) { a.push('x' + v); if (a.length > 1000) a = []; }");
  for (int k = 0; k < 400; ++k) trigger(k % 2 ? 0.0f : 1.0f, 5000.0 + 40.0 * k);
  EXPECT_TRUE(line().has_on_trigger);
}

TEST_F(ScriptHooks, OurOwnFailureInsideAHookSwitchesItOff) {
  // 9000 bytes of string do not fit the 8192-byte OSC buffer.
  load_line("/zvr/render/level",
            "var n = 0; function on_trigger(v) { n++; zvr.print_console(n);"
            " send_osc('127.0.0.1', 9, '/a', 'c', 'x'.repeat(9000)); }");
  zvr_test::log_capture logs;
  trigger(1.0f, 40.0);
  trigger(0.0f, 80.0);
  EXPECT_EQ(console(), "1\n") << "the second trigger no longer calls it";
  EXPECT_FALSE(line().has_on_trigger);
  EXPECT_TRUE(logs.contains("Javascript error, stop execution"));
}

TEST_F(ScriptHooks, AMapOfHundredsOfScriptedLinesKeepsEveryHook) {
  // Each line's global costs the engine heap some 100 KiB: its default bound
  // held about 300 and left the rest without hooks, silently.
  std::vector<zvr_iotest::t_line> lines;
  for (int k = 1; k <= 400; ++k) lines.push_back({1, k, "[no receiver]", io_action_pass});
  auto map = zvr_iotest::map_of(lines);
  const std::string script = encode_script_text("function on_trigger(v) {}").utf8_str().data();
  for (TiXmlElement* e = map->FirstChildElement("iomapline"); e; e = e->NextSiblingElement("iomapline"))
    e->SetAttribute("script", script.c_str());
  device->apply_maplines(*map);
  int hooked = 0;
  for (int k = 1; k <= 400; ++k) hooked += device->find_entry(1, k)->maplines.at(0).has_on_trigger ? 1 : 0;
  EXPECT_EQ(hooked, 400);
  device->clear_maplines();
}

TEST_F(ScriptHooks, ReloadingEndsTheOldContexts) {
  load_line("/zvr/render/level", "function on_always() { zvr.print_console('old'); }");
  load_line("/zvr/render/level", "function on_always() { zvr.print_console('new'); }");
  frame(0.0);
  EXPECT_EQ(console(), "new\n");
}

// A UDP port on loopback nobody uses right now.
int free_udp_port() {
  const int s = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t n = sizeof a;
  getsockname(s, reinterpret_cast<sockaddr*>(&a), &n);
  close(s);
  return ntohs(a.sin_port);
}

// liblo's oscdump on a port, writing what it receives to a file.
class oscdump_peer {
 public:
  explicit oscdump_peer(int port) : path_(zvr_test::scratch_directory() + "/oscdump.txt") {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const std::string port_text = std::to_string(port);
    char* argv[] = {const_cast<char*>("oscdump"), const_cast<char*>("-L"), const_cast<char*>(port_text.c_str()),
                    nullptr};
    if (posix_spawnp(&pid_, "oscdump", &actions, nullptr, argv, environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // until it listens
  }
  ~oscdump_peer() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  bool running() const { return pid_ > 0; }
  std::string received() const {
    std::ifstream in(path_);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

 private:
  std::string path_;
  pid_t pid_ = -1;
};

TEST_F(ScriptHooks, SendOscFromOnTriggerReachesAnOscPeer) {
  const int port = free_udp_port();
  oscdump_peer peer(port);
  ASSERT_TRUE(peer.running()) << "oscdump (liblo-tools) is needed";
  loopback_destinations();
  zvr_osc osc;
  set_osc_module(&osc);
  load_line("[no receiver]",
            "function on_trigger(v) { zvr.print_console(send_osc('127.0.0.1', " + std::to_string(port) +
                ", '/a', 'i', 1)); send_osc('localhost', " + std::to_string(port) +
                ", '/b', 'dcb', 0.5, 'hi', [1, 256, 257]); }");
  trigger(1.0f, 40.0);
  std::string got;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  while (std::chrono::steady_clock::now() < until) {
    got = peer.received();
    if (got.find("/b") != std::string::npos) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  set_osc_module(nullptr);
  EXPECT_EQ(console(), "127.0.0.1\n");
  EXPECT_NE(got.find("/a i 1"), std::string::npos) << got;
  EXPECT_NE(got.find("/b fsb 0.5"), std::string::npos) << "d goes as a float, c as a string: " << got;
  EXPECT_NE(got.find("\"hi\""), std::string::npos) << got;
  EXPECT_NE(got.find("[3b 0x1 00 0x1]"), std::string::npos) << "the blob's bytes 1, 0, 1: " << got;
}

TEST_F(ScriptHooks, SendOscToAHostThatDoesNotResolveSaysSo) {
  loopback_destinations();
  zvr_osc osc;
  set_osc_module(&osc);
  EXPECT_EQ(show("send_osc('no-such-host.invalid', 9, '/a', 'i', 1)"),
            "send_osc error: cannot resolve host no-such-host.invalid");
  set_osc_module(nullptr);
}

}  // namespace
