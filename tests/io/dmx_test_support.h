#pragma once
// What the DMX, Art-Net and Enttec tests share: a fresh configuration with
// every Art-Net address on this host's loopback, a widget registry with
// named widgets, a UDP peer on loopback and a pty with a fake interface on
// its far end.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <tinyxml.h>

#include "core/config.h"
#include "core/process_state.h"
#include "core/singleton.h"
#include "test_environment.h"
#include "widgets/widget.h"
#include "widgets/widget_registry.h"

namespace zvr_dmx_test {

// True once done() holds, polling for up to timeout_ms.
inline bool eventually(const std::function<bool()>& done, int timeout_ms = 5000) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// Loopback addresses of this test process, so that two runs on one computer
// can both use the fixed Art-Net port: 127.100.x.y for the program and
// 127.101.x.y for the peer.
inline std::string process_loopback(int second_octet) {
  const unsigned pid = static_cast<unsigned>(getpid());
  return "127." + std::to_string(second_octet) + "." + std::to_string((pid / 254) % 256) + "." +
         std::to_string(1 + pid % 254);
}
inline std::string program_address() { return process_loopback(100); }
inline std::string peer_address() { return process_loopback(101); }

// A UDP socket on a loopback address: the plain Art-Net peer.
class udp_peer {
 public:
  explicit udp_peer(const std::string& address = "127.0.0.1", uint16_t port = 0) {
    fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0) return;
    const int on = 1;
    setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    inet_pton(AF_INET, address.c_str(), &a.sin_addr);
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return;
    socklen_t len = sizeof a;
    getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
  }
  ~udp_peer() {
    if (fd_ >= 0) ::close(fd_);
  }
  udp_peer(const udp_peer&) = delete;
  udp_peer& operator=(const udp_peer&) = delete;

  bool ok() const { return port_ > 0; }
  uint16_t port() const { return port_; }

  // Only to loopback: a test never sends anywhere else.
  bool send_to(const std::string& address, uint16_t port, const std::vector<uint8_t>& bytes) const {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    if (inet_pton(AF_INET, address.c_str(), &to.sin_addr) != 1 || (ntohl(to.sin_addr.s_addr) >> 24) != 127)
      return false;
    return ::sendto(fd_, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to) ==
           static_cast<ssize_t>(bytes.size());
  }
  // The next datagram, or an empty one when none arrives within timeout_ms.
  std::vector<uint8_t> receive(int timeout_ms, std::string* from = nullptr) const {
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, timeout_ms) <= 0) return {};
    std::vector<uint8_t> buffer(2048);
    sockaddr_in a{};
    socklen_t len = sizeof a;
    const ssize_t n = ::recvfrom(fd_, buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr*>(&a), &len);
    if (n <= 0) return {};
    buffer.resize(static_cast<std::size_t>(n));
    if (from) {
      char text[INET_ADDRSTRLEN] = {};
      inet_ntop(AF_INET, &a.sin_addr, text, sizeof text);
      *from = text;
    }
    return buffer;
  }

 private:
  int fd_ = -1;
  uint16_t port_ = 0;
};

// A pty pair: the program opens slave_path(); the test plays the interface
// on the master side.
class pty_pair {
 public:
  pty_pair() {
    int slave = -1;
    char name[256] = {};
    if (openpty(&master_, &slave, name, nullptr, nullptr) != 0) return;
    // The program opens the path itself; this end stays open so that the
    // pty lives between its opens.
    slave_keep_ = slave;
    termios t{};
    tcgetattr(slave, &t);
    cfmakeraw(&t);
    tcsetattr(slave, TCSANOW, &t);
    path_ = name;
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
  }
  ~pty_pair() {
    if (master_ >= 0) ::close(master_);
    if (slave_keep_ >= 0) ::close(slave_keep_);
  }
  pty_pair(const pty_pair&) = delete;
  pty_pair& operator=(const pty_pair&) = delete;

  bool ok() const { return master_ >= 0; }
  const std::string& slave_path() const { return path_; }

  bool write(const std::vector<uint8_t>& bytes) const {
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = ::write(master_, bytes.data() + done, bytes.size() - done);
      if (n > 0) {
        done += static_cast<std::size_t>(n);
        continue;
      }
      pollfd p{master_, POLLOUT, 0};
      if (::poll(&p, 1, 1000) <= 0) return false;
    }
    return true;
  }
  // What the program wrote, waiting up to timeout_ms for the first byte and
  // then until the line stays quiet for 30 ms.
  std::vector<uint8_t> read_all(int timeout_ms) const {
    std::vector<uint8_t> got;
    int wait = timeout_ms;
    for (;;) {
      pollfd p{master_, POLLIN, 0};
      if (::poll(&p, 1, wait) <= 0) return got;
      uint8_t buffer[4096];
      const ssize_t n = ::read(master_, buffer, sizeof buffer);
      if (n <= 0) return got;
      got.insert(got.end(), buffer, buffer + n);
      wait = 30;
    }
  }
  int master() const { return master_; }

 private:
  int master_ = -1;
  int slave_keep_ = -1;
  std::string path_;
};

// One Enttec message: 7E label length-low length-high data E7.
inline std::vector<uint8_t> enttec_message(uint8_t label, const std::vector<uint8_t>& data) {
  std::vector<uint8_t> m = {0x7E, label, static_cast<uint8_t>(data.size() & 0xFF),
                            static_cast<uint8_t>(data.size() >> 8)};
  m.insert(m.end(), data.begin(), data.end());
  m.push_back(0xE7);
  return m;
}
// A received universe: status 0, start code 0, then the channels.
inline std::vector<uint8_t> enttec_dmx(const std::vector<uint8_t>& channels) {
  std::vector<uint8_t> data = {0, 0};
  data.insert(data.end(), channels.begin(), channels.end());
  return enttec_message(5, data);
}

// A widget with nothing but a value.
class value_widget : public zvr_widget {
 public:
  int32_t get_type_id() const override { return 22; }
};

// A fresh configuration per test, with Art-Net's addresses on loopback, and
// a widget registry for named widgets.
class dmx_fixture : public ::testing::Test {
 protected:
  void SetUp() override {
    zvr_test::remove_config_files();
    cfg_ = std::make_unique<SingletonAccessor<zvr_config>>();
    // Art-Net's addresses on loopback first: its default output is a
    // broadcast address off this machine.
    config().set_string("/io/dmx/artnet/", "networkinterface", program_address());
    config().set_string("/io/dmx/artnet/", "output_address", peer_address());
    config().set_bool("/io/dmx/artnet/", "open_artnet", false);
    config().set_bool("/io/dmx/", "connectonstart", false);
    g_widgetregistry = new zvr_widgetregistry;
    zvr_startup_complete = true;
  }
  void TearDown() override {
    widgets_.clear();
    g_widgetregistry->clear();
    delete g_widgetregistry;
    g_widgetregistry = nullptr;
    zvr_widget::touched_widgets().clear();
    zvr_startup_complete = false;
    cfg_.reset();
    zvr_test::remove_config_files();
  }
  zvr_config& config() { return **cfg_; }

  // A widget the resolver finds under the address.
  value_widget& widget(const std::string& address) {
    auto& w = widgets_[address];
    if (!w) {
      w = std::make_unique<value_widget>();
      w->set_name(address);
    }
    return *w;
  }

  // A map of "iomapline" elements: keyA, keyB, receiver, type.
  struct t_line {
    int keyA, keyB;
    std::string receiver;
    int type;
  };
  static std::unique_ptr<TiXmlElement> map_of(const std::vector<t_line>& lines) {
    auto map = std::make_unique<TiXmlElement>("config0");
    for (const t_line& l : lines) {
      TiXmlElement e("iomapline");
      e.SetAttribute("keyA", l.keyA);
      e.SetAttribute("keyB", l.keyB);
      e.SetAttribute("receiver", l.receiver.c_str());
      e.SetAttribute("type", l.type);
      map->InsertEndChild(e);
    }
    return map;
  }

 private:
  std::unique_ptr<SingletonAccessor<zvr_config>> cfg_;
  std::map<std::string, std::unique_ptr<value_widget>> widgets_;
};

}  // namespace zvr_dmx_test
