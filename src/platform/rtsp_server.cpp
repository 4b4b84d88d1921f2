/*
 * Serves RTSP clients from one thread with a poll loop that reads their bytes, has them parsed and
 * answered, and sends the answers back. start() binds the listener and launches run(); the
 * destructor raises stop_ and joins, which the loop notices after at most about one poll interval.
 * The clients and their buffers are local to run() and need no lock. Other threads share the
 * session map with it under sessions_mutex_, and the stop flag and the client count as atomics.
 */
#include "platform/rtsp_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <random>
#include <vector>

namespace zvr_platform {

namespace {

constexpr int poll_interval_ms = 10;

// A plain record that does not close its descriptor: run() does, and sets fd to -1 to mark the
// entry for removal. input holds bytes not yet parsed, output answers not yet sent.
struct client {
  int fd = -1;
  in_addr_t peer = 0;  // network order
  std::string input;
  std::string output;
  std::string session_id;
  std::chrono::steady_clock::time_point last_heard;  // the last whole request, or the connection

  // Answers wait unsent: no more are made until the client takes them.
  bool answers_stalled() const { return output.size() >= rtsp_server::max_pending_output; }
};

// Whether a descriptor just accepted leaves the reserve free. Descriptors
// are handed out lowest first, so every one below `fd` is in use.
bool leaves_reserve(int fd) {
  // With a limit of 1024 and a reserve of 64, descriptor 959 passes (1023 < 1024) and 960 does
  // not. When the limit is unlimited or cannot be read, every descriptor passes.
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return true;
  return static_cast<long long>(fd) + rtsp_server::descriptor_reserve < static_cast<long long>(limit.rlim_cur);
}

std::string first_interface_address() {
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return "127.0.0.1";
  std::string found = "127.0.0.1";
  for (ifaddrs* a = list; a; a = a->ifa_next) {
    // ifa_addr is null for an interface without an address, so it is tested before the family is
    // read.
    if (!a->ifa_addr || a->ifa_addr->sa_family != AF_INET || (a->ifa_flags & IFF_LOOPBACK) || !(a->ifa_flags & IFF_UP))
      continue;
    char text[INET_ADDRSTRLEN] = {};
    if (inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(a->ifa_addr)->sin_addr, text, sizeof text)) {
      found = text;
      break;
    }
  }
  freeifaddrs(list);
  return found;
}

std::string new_session_id(std::mt19937_64& random) {
  // Sixteen hex digits and the terminator; the zero padding gives every id the same length.
  char text[17];
  std::snprintf(text, sizeof text, "%016llX", static_cast<unsigned long long>(random()));
  return text;
}

}  // namespace

rtsp_server::rtsp_server(std::chrono::milliseconds client_timeout) : client_timeout_(client_timeout) {}

rtsp_server::~rtsp_server() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
  if (listener_ >= 0) ::close(listener_);
}

bool rtsp_server::start(const std::string& address, uint16_t port, std::string& error) {
  // Once the thread exists a further call keeps the first listener and ignores its arguments.
  if (thread_.joinable()) return true;
  sockaddr_in where{};
  where.sin_family = AF_INET;
  where.sin_port = htons(port);
  if (inet_pton(AF_INET, address.c_str(), &where.sin_addr) != 1) {
    error = "\"" + address + "\" is no IPv4 address";
    return false;
  }
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    error = std::strerror(errno);
    return false;
  }
  const int on = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&where), sizeof where) != 0 || ::listen(fd, 16) != 0) {
    error = std::strerror(errno);
    ::close(fd);
    return false;
  }
  // Reads the bound address back: for port 0 the system chose the port, and port() and url() have
  // to report the real one.
  socklen_t length = sizeof where;
  getsockname(fd, reinterpret_cast<sockaddr*>(&where), &length);
  port_ = ntohs(where.sin_port);
  host_ = where.sin_addr.s_addr == htonl(INADDR_ANY) ? first_interface_address() : address;
  listener_ = fd;
  // Started last, so that the listener, port and host are set before the thread can read them.
  thread_ = std::thread([this] { run(); });
  return true;
}

std::string rtsp_server::url(const std::string& name) const {
  return "rtsp://" + host_ + ":" + std::to_string(port_) + "/" + name;
}

bool rtsp_server::add_session(const std::string& name, const rtsp::t_session_info& info) {
  const std::lock_guard<std::mutex> lock(sessions_mutex_);
  return sessions_.emplace(name, info).second;
}

void rtsp_server::remove_session(const std::string& name) {
  const std::lock_guard<std::mutex> lock(sessions_mutex_);
  sessions_.erase(name);
}

bool rtsp_server::has_session(const std::string& name) const {
  const std::lock_guard<std::mutex> lock(sessions_mutex_);
  return sessions_.count(name) > 0;
}

void rtsp_server::run() {
  std::vector<client> clients;
  std::mt19937_64 random(std::random_device{}());
  // Copies the session under the lock, so the answer is composed without holding it and the
  // session may be removed meanwhile.
  const rtsp::t_session_lookup lookup = [this](const std::string& name, rtsp::t_session_info& info) {
    const std::lock_guard<std::mutex> lock(sessions_mutex_);
    const auto it = sessions_.find(name);
    if (it == sessions_.end()) return false;
    info = it->second;
    return true;
  };
  // Whole seconds for the Session header, at least 1: a timeout of 500 ms would otherwise be
  // announced as 0.
  const auto timeout_seconds = static_cast<int32_t>(
      std::max<long long>(1, std::chrono::duration_cast<std::chrono::seconds>(client_timeout_).count()));
  std::vector<pollfd> polled;
  // Out of descriptors: waiting connections are left queued a while, not
  // retried on every turn.
  std::chrono::steady_clock::time_point accept_again{};
  while (!stop_) {
    polled.clear();
    const bool accepting = std::chrono::steady_clock::now() >= accept_again;
    // The listener always takes slot 0, so client i is found at polled[i + 1]. While accepting is
    // paused it asks for no events, or a queued connection would end each poll at once.
    polled.push_back({listener_, static_cast<short>(accepting ? POLLIN : 0), 0});
    // POLLOUT is asked for only while output waits, because an idle socket is nearly always
    // writable and would keep the loop spinning.
    for (const client& c : clients) polled.push_back({c.fd, static_cast<short>(POLLIN | (c.output.empty() ? 0 : POLLOUT)), 0});
    if (::poll(polled.data(), polled.size(), poll_interval_ms) < 0 && errno != EINTR) break;
    const auto now = std::chrono::steady_clock::now();

    for (std::size_t i = 0; i < clients.size(); ++i) {
      client& c = clients[i];
      const short events = polled[i + 1].revents;
      bool drop = (events & (POLLERR | POLLNVAL)) != 0;
      if (!drop && (events & (POLLIN | POLLHUP))) {
        char buffer[4096];
        // One read per client and turn, so a busy client cannot hold up the others; poll reports
        // what is left on the next turn.
        const ssize_t n = ::recv(c.fd, buffer, sizeof buffer, 0);
        if (n > 0) {
          c.input.append(buffer, static_cast<std::size_t>(n));
        } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
          drop = true;
        }
      }
      // Requests sent on without their answers read: past the bound the client goes.
      if (c.answers_stalled() && c.input.size() > max_unanswered_input) drop = true;
      // One read may bring several requests, and they are answered in order. When the answers
      // stall, the remaining requests stay in input until enough output has been sent.
      while (!drop && !c.answers_stalled()) {
        rtsp::t_request request;
        std::size_t used = 0;
        const rtsp::t_parse parsed = rtsp::parse_request(c.input, request, used);
        if (parsed == rtsp::t_parse::incomplete) {
          c.input.erase(0, used);
          break;
        }
        if (parsed == rtsp::t_parse::malformed) {
          c.output += rtsp::bad_request();
          c.input.clear();
          drop = true;  // after the answer below
          break;
        }
        c.input.erase(0, used);
        c.last_heard = now;
        bool close_after = false;
        c.output += rtsp::respond(request, lookup, c.session_id, timeout_seconds, close_after);
        if (close_after) drop = true;
      }
      if (!c.output.empty()) {
        // Also tried for a client about to be dropped, so that the 400 answer can still go out. A
        // partial send keeps the rest for later, and MSG_NOSIGNAL turns a closed peer into an
        // error instead of a signal that would end the process.
        const ssize_t n = ::send(c.fd, c.output.data(), c.output.size(), MSG_NOSIGNAL);
        if (n > 0) c.output.erase(0, static_cast<std::size_t>(n));
        else if (n < 0 && errno != EAGAIN && errno != EINTR) drop = true;
      }
      if (now - c.last_heard > client_timeout_) drop = true;
      if (drop) {
        ::close(c.fd);
        // Only marked here: erasing inside the loop would shift the later clients away from their
        // slots in polled.
        c.fd = -1;
      }
    }
    clients.erase(std::remove_if(clients.begin(), clients.end(), [](const client& c) { return c.fd < 0; }), clients.end());

    // New clients join after the loop above, since they have no slot in this turn's polled.
    if (polled[0].revents & POLLIN) {
      // Takes the whole queue; the listener does not block, so accept4 fails once no connection
      // waits and the loop ends.
      for (;;) {
        sockaddr_in from{};
        socklen_t from_length = sizeof from;
        const int fd = ::accept4(listener_, reinterpret_cast<sockaddr*>(&from), &from_length,
                                 SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
          if (errno == EMFILE || errno == ENFILE) accept_again = now + std::chrono::seconds(1);
          break;
        }
        // Counts the open connections from this address without the new one, so with four open the
        // fifth is refused.
        const auto same_peer = static_cast<std::size_t>(std::count_if(
            clients.begin(), clients.end(), [&](const client& c) { return c.peer == from.sin_addr.s_addr; }));
        if (clients.size() >= max_clients || same_peer >= max_clients_per_peer || !leaves_reserve(fd)) {
          ::close(fd);  // refused: the client reads the end at once
          continue;
        }
        client c;
        c.fd = fd;
        c.peer = from.sin_addr.s_addr;
        c.session_id = new_session_id(random);
        c.last_heard = now;
        clients.push_back(std::move(c));
      }
    }
    clients_open_ = clients.size();
  }
  for (const client& c : clients) ::close(c.fd);
  clients_open_ = 0;
}

}  // namespace zvr_platform
