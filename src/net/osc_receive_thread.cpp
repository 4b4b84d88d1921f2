/*
 * Runs a UDP receive loop on its own thread and passes datagrams to the two sinks. The constructor
 * makes a pipe and starts run, which binds the socket, publishes its state and then polls socket
 * and pipe together. The destructor writes to the pipe to end the loop and joins. State and port
 * are shared with other threads under state_mutex_.
 */
#include "net/osc_receive_thread.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/logging.h"

namespace {

// One file descriptor, closed with its holder.
class unique_fd {
 public:
  // Takes ownership of the descriptor; a negative one is held but never closed. Copying is deleted
  // because two holders would close the same number twice.
  explicit unique_fd(int fd) : fd_(fd) {}
  ~unique_fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  unique_fd(const unique_fd&) = delete;
  unique_fd& operator=(const unique_fd&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// The texts the receive loop has always reported, so that logs stay comparable.
const char* const k_bind_error = "unable to bind udp socket\n";
const char* const k_socket_error = "unable to create udp socket\n";

void report_init_error(const std::string& text) {
  log_error("OSC init error: " + text + " (Port already in use?)");
}

}  // namespace

zvr_oscthread::zvr_oscthread(const osc_endpoint& endpoint, packet_sink on_packet, oversize_sink on_oversize)
    : endpoint_(endpoint), on_packet_(std::move(on_packet)), on_oversize_(std::move(on_oversize)) {
  int fds[2];
  // Made before the thread starts, because run reads wake_read_ without a lock. If this fails both
  // ends stay -1 and run ends in the failed state.
  if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
    wake_read_ = fds[0];
    wake_write_ = fds[1];
  }
  thread_ = std::thread([this] { run(); });
}

zvr_oscthread::~zvr_oscthread() {
  // The order matters: wake the loop, join, and only then close the pipe the thread polls. The
  // join also waits for a sink still running, so a sink must not destroy this object.
  if (wake_write_ >= 0) {
    const char stop = '!';
    while (::write(wake_write_, &stop, 1) < 0 && errno == EINTR) {
    }
  }
  if (thread_.joinable()) thread_.join();
  if (wake_read_ >= 0) ::close(wake_read_);
  if (wake_write_ >= 0) ::close(wake_write_);
}

void zvr_oscthread::set_state(state s, int port) {
  {
    std::lock_guard<std::mutex> lock(state_mutex_);
    state_ = s;
    bound_port_ = port;
  }
  // Notified after the lock is released, so a woken waiter can take the mutex at once.
  state_changed_.notify_all();
}

zvr_oscthread::state zvr_oscthread::wait_until_started(std::chrono::milliseconds timeout) const {
  std::unique_lock<std::mutex> lock(state_mutex_);
  // The predicate covers spurious wake-ups and a thread that left starting before this call.
  state_changed_.wait_for(lock, timeout, [this] { return state_ != state::starting; });
  return state_;
}

zvr_oscthread::state zvr_oscthread::current_state() const {
  std::lock_guard<std::mutex> lock(state_mutex_);
  return state_;
}

int zvr_oscthread::bound_port() const {
  std::lock_guard<std::mutex> lock(state_mutex_);
  return bound_port_;
}

void zvr_oscthread::run() {
  try {
    // Without the pipe nothing could wake the endless poll, and the destructor would hang in join.
    if (wake_read_ < 0) throw std::runtime_error("no break pipe for the receive loop");
    // Closed on every way out of the try block, exceptions included.
    const unique_fd socket(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    if (socket.get() < 0) {
      report_init_error(k_socket_error);
      set_state(state::failed, 0);
      return;
    }
    // Room for bursts while this thread waits for a core: the system's default holds a few hundred datagrams.
    { const int bytes = 4 << 20; ::setsockopt(socket.get(), SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes); }
    sockaddr_in local{};
    local.sin_family = AF_INET;
    // -1 stands for any address or port; on the wire it is 0.
    local.sin_addr.s_addr = endpoint_.address == -1 ? htonl(INADDR_ANY) : htonl(static_cast<uint32_t>(endpoint_.address));
    local.sin_port = endpoint_.port == -1 ? 0 : htons(static_cast<uint16_t>(endpoint_.port));
    if (::bind(socket.get(), reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
      report_init_error(k_bind_error);
      set_state(state::failed, 0);
      return;
    }
    // Port 0 lets the system choose, so the real port is read back before running is published;
    // whoever sees running also sees the port.
    socklen_t length = sizeof local;
    ::getsockname(socket.get(), reinterpret_cast<sockaddr*>(&local), &length);
    set_state(state::running, ntohs(local.sin_port));

    // One buffer serves all datagrams, so a sink must copy what it keeps before it returns.
    std::vector<char> buffer(receive_capacity);
    pollfd waits[2] = {{socket.get(), POLLIN, 0}, {wake_read_, POLLIN, 0}};
    for (;;) {
      if (::poll(waits, 2, -1) < 0) {
        if (errno == EINTR) continue;
        throw std::runtime_error(std::strerror(errno));
      }
      // The pipe is tested first, so a stop wins over datagrams still waiting.
      if (waits[1].revents != 0) break;
      if (waits[0].revents == 0) continue;
      sockaddr_in sender{};
      socklen_t sender_length = sizeof sender;
      // MSG_TRUNC: the datagram's real length, so that a longer one is
      // refused whole rather than handed on cut.
      const ssize_t n = ::recvfrom(socket.get(), buffer.data(), buffer.size(), MSG_TRUNC | MSG_DONTWAIT,
                                   reinterpret_cast<sockaddr*>(&sender), &sender_length);
      if (n < 0) {
        // These errors leave the socket usable, for instance when poll reported data that is no
        // longer there; other errors end the thread.
        if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK || errno == ECONNREFUSED) continue;
        report_init_error(std::strerror(errno));
        set_state(state::failed, 0);
        return;
      }
      if (n == 0) continue;
      const osc_endpoint from{static_cast<int32_t>(ntohl(sender.sin_addr.s_addr)),
                              static_cast<int32_t>(ntohs(sender.sin_port))};
      try {
        // With a capacity of 8192, a 9000-byte datagram gives n = 9000, and its size is reported
        // without data.
        if (static_cast<std::size_t>(n) > buffer.size()) {
          if (on_oversize_) on_oversize_(static_cast<std::size_t>(n), from);
        } else if (on_packet_) {
          on_packet_(buffer.data(), static_cast<std::size_t>(n), from);
        }
      } catch (...) {
        // The module's queue is the sink's business; the loop goes on.
      }
    }
    // Reached only through the pipe; failures leave by the other paths.
    set_state(state::stopped, 0);
  } catch (const std::exception& e) {
    report_init_error(e.what());
    set_state(state::failed, 0);
  } catch (...) {
    log_error("severe exception at zvr_osc");
    set_state(state::failed, 0);
  }
}
