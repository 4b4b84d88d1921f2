// The beacon sends multicast: it runs only inside a network namespace this
// test makes, with nothing but loopback and a multicast route on it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "net/citp_beacon.h"

namespace {

constexpr const char* inside_variable = "ZVR_CITP_BEACON_NAMESPACE";

// The interfaces of this process's network namespace.
std::vector<std::string> interfaces() {
  std::ifstream dev("/proc/self/net/dev");
  std::vector<std::string> names;
  std::string line;
  while (std::getline(dev, line)) {
    const auto colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::istringstream name(line.substr(0, colon));
    std::string n;
    name >> n;
    names.push_back(n);
  }
  return names;
}

std::string hex_of(const citp_packet_stream& p) {
  static const char digits[] = "0123456789abcdef";
  std::string s;
  for (auto v : p.bytes()) {
    s += digits[v >> 4];
    s += digits[v & 15];
  }
  return s;
}

// Runs this test again inside a new network namespace; false when the
// machine cannot make one (the caller skips).
bool run_inside_namespace(const char* test) {
  if (std::system("unshare -rn true >/dev/null 2>&1") != 0) return false;
  char self[4096] = {};
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return false;
  const std::string command = std::string("env -u DISPLAY ") + inside_variable +
                              "=1 unshare -rn sh -c 'ip link set lo up && exec \"$0\" --gtest_filter=" + test +
                              "' " + self;
  const int status = std::system(command.c_str());
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the run inside the namespace failed";
  return true;
}

}  // namespace

TEST(CitpBeacon, PlocGoesOutEverySecondInsideANamespace) {
  if (!std::getenv(inside_variable)) {
    if (std::system("python3 -c 'import socket' >/dev/null 2>&1") != 0) GTEST_SKIP() << "no python3";
    if (!run_inside_namespace("CitpBeacon.PlocGoesOutEverySecondInsideANamespace"))
      GTEST_SKIP() << "no network namespace here";
    return;
  }
  // Never on a real network: refuse unless loopback is all there is.
  ASSERT_EQ(interfaces(), std::vector<std::string>{"lo"}) << "not inside the test's own namespace";

  {
    // Without a multicast route the group cannot be joined: no thread, the reason told.
    CITP_MasterNode node;
    wxString error;
    EXPECT_FALSE(node.init("Zorvan", "Running", "", 60000, error));
    EXPECT_EQ(error, "CITP_PeerInformationSocket::init: could not join multicast group");
    EXPECT_FALSE(node.beacon().running());
  }
  ASSERT_EQ(std::system("ip route add 224.0.0.0/4 dev lo"), 0);

  FILE* receiver = ::popen((std::string("python3 ") + ZVR_CITP_CONSOLE_PEER + " beacon 4.6").c_str(), "r");
  ASSERT_NE(receiver, nullptr);
  char line[4096];
  ASSERT_NE(std::fgets(line, sizeof line, receiver), nullptr);
  ASSERT_EQ(std::string(line), "ready\n");

  auto node = std::make_unique<CITP_MasterNode>();
  wxString error;
  ASSERT_TRUE(node->init("Zorvan", "Running", "127.0.0.1", 60000, error)) << error;
  EXPECT_TRUE(node->beacon().running());
  EXPECT_EQ(node->beacon().get_name(), "Zorvan");
  citp_packet_stream expected;
  build_ploc_packet(1, 60000, "Zorvan", "Running", expected);
  ASSERT_EQ(expected.size(), 53u);

  std::vector<double> times;
  while (std::fgets(line, sizeof line, receiver)) {
    std::istringstream words(line);
    std::string kind, hex;
    double time = 0;
    words >> kind >> time >> hex;
    ASSERT_EQ(kind, "datagram");
    EXPECT_EQ(hex, hex_of(expected));
    times.push_back(time);
  }
  EXPECT_EQ(::pclose(receiver), 0);
  // Four or five in 4.6 s, depending on where the ticks stood at start.
  ASSERT_GE(times.size(), 4u);
  for (std::size_t i = 1; i < times.size(); ++i) {
    EXPECT_GT(times[i] - times[i - 1], 0.8) << i;
    EXPECT_LT(times[i] - times[i - 1], 1.5) << i;
  }

  // Stopping ends the thread within its tick and closes the socket.
  const auto before = std::chrono::steady_clock::now();
  node.reset();
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(2));
}
