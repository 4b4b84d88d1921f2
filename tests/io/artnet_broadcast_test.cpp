// The Art-Net node hears broadcast DMX on its interface, the limited
// broadcast 255.255.255.255 included, and nothing that came to another
// interface. Runs in a network namespace of its own with a veth pair
// (v0 10.77.0.1/24, v1 10.77.1.1/24): nothing leaves this computer.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "platform/artnet_node.h"

namespace {

namespace artnet = zvr_platform::artnet;
using zvr_platform::artnet_node;

const char* k_namespace_env = "ZVR_ARTNET_NETNS";

// One ArtDmx for universe 0 whose first channel is `mark`, from `from` to `to`.
bool send_marked(const char* from, const char* to, uint16_t port, uint8_t mark) {
  const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  const int on = 1;
  // Linux refuses to send to a broadcast address from a socket without this option, so the
  // broadcast cases would fail here and never reach the node.
  setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
  sockaddr_in source{};
  source.sin_family = AF_INET;
  inet_pton(AF_INET, from, &source.sin_addr);
  sockaddr_in destination{};
  destination.sin_family = AF_INET;
  destination.sin_port = htons(port);
  inet_pton(AF_INET, to, &destination.sin_addr);
  const uint8_t channels[2] = {mark, 0};
  const std::vector<uint8_t> packet = artnet::make_dmx(0, 1, channels, sizeof channels);
  // The bind comes first because it picks the way out: for a limited broadcast Linux takes the
  // interface that owns the bound source address. Source port 0 lets the system choose one.
  const bool sent = bind(fd, reinterpret_cast<const sockaddr*>(&source), sizeof source) == 0 &&
                    sendto(fd, packet.data(), packet.size(), 0, reinterpret_cast<const sockaddr*>(&destination),
                           sizeof destination) == static_cast<ssize_t>(packet.size());
  close(fd);
  return sent;
}

TEST(ArtnetBroadcast, RunsInANetworkNamespaceOfItsOwn) {
  if (std::system("unshare -rn true >/dev/null 2>&1") != 0) GTEST_SKIP() << "no network namespaces here";
  char self[4096] = {};
  // readlink writes no terminating zero, so the path is later built from exactly n bytes.
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  ASSERT_GT(n, 0);
  const std::string setup =
      "ip link set lo up && ip link add v0 type veth peer name v1 && "
      "ip addr add 10.77.0.1/24 brd + dev v0 && ip addr add 10.77.1.1/24 brd + dev v1 && "
      "ip link set v0 up && ip link set v1 up";
  // The steps are joined by &&, so a failed setup step keeps the test from starting, and exec
  // makes the shell's exit status that of the test program.
  const std::string command = "unshare -rn sh -c '" + setup + " && " + k_namespace_env + "=1 exec " +
                              std::string(self, static_cast<std::size_t>(n)) +
                              " --gtest_filter=ArtnetBroadcastInNamespace.*' 2>&1";
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  ASSERT_NE(p, nullptr);
  char buffer[4096];
  std::size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, got);
  const int status = pclose(p);
  if (out.find("Unknown device type") != std::string::npos) GTEST_SKIP() << "no veth here: " << out;
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << out;
  // A skipped test also ends with status 0; this line in the output shows that the inner test
  // really ran.
  EXPECT_NE(out.find("[       OK ]"), std::string::npos) << out;
}

TEST(ArtnetBroadcastInNamespace, TheInterfacesBroadcastsArriveAndNothingForAnotherInterface) {
  const char* inside = std::getenv(k_namespace_env);
  if (!inside || std::string(inside) != "1") GTEST_SKIP() << "runs inside ArtnetBroadcast.RunsInANetwork...";
  artnet_node node("10.77.0.1", 0);
  ASSERT_TRUE(node.valid()) << node.error();
  node.allow_receiving_from_localhost(true);  // the senders are this computer
  node.set_port_type(0, artnet_node::port_output_enabled, 0);
  node.set_port_addr(0, artnet_node::direction_output, 0);
  // A multiset, so that a datagram delivered twice counts 2 and fails against the expected 1.
  std::multiset<uint8_t> marks;
  node.set_dmx_handler([&](int, const uint8_t* data, std::size_t) { marks.insert(data[0]); });
  node.set_send_address("10.77.0.1", 9);  // its announcement goes nowhere
  ASSERT_TRUE(node.start()) << node.error();
  const uint16_t port = node.bound_port();

  const struct {
    const char* from;
    const char* to;
    uint8_t mark;
    bool heard;
    const char* why;
  } cases[] = {
      {"10.77.0.1", "255.255.255.255", 1, true, "limited broadcast out of the interface"},
      {"10.77.0.1", "10.77.0.255", 2, true, "the interface's directed broadcast"},
      {"10.77.0.1", "10.77.1.1", 3, false, "unicast to another interface's address"},
      {"10.77.1.1", "10.77.1.255", 4, false, "another interface's directed broadcast"},
      {"10.77.0.1", "10.77.0.1", 5, true, "unicast to the interface"},
  };
  for (const auto& c : cases) ASSERT_TRUE(send_marked(c.from, c.to, port, c.mark)) << c.why;
  // The loop runs the whole second even when the expected marks are in, because marks 3 and 4 can
  // be shown absent only by waiting.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  while (std::chrono::steady_clock::now() < until) node.read(20);
  for (const auto& c : cases) EXPECT_EQ(marks.count(c.mark), c.heard ? 1u : 0u) << c.why;
}

}  // namespace
