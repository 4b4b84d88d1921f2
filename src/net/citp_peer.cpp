#include "net/citp_peer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <algorithm>
#include <optional>
#include <vector>
#include <wx/log.h>

#include "core/logging.h"

// The accepted console: its socket, the bytes of a message not yet whole and
// the output a non-blocking write could not take yet.
struct CITP_Peer::connection {
  connection(int descriptor, const wxString& from) : fd(descriptor), address(from) {}
  ~connection() {
    if (fd >= 0) ::close(fd);
  }
  connection(const connection&) = delete;
  connection& operator=(const connection&) = delete;

  std::size_t queued() const { return output.size() - output_sent; }
  // Writes what it can; false when the connection failed.
  bool flush() {
    while (queued() > 0) {
      const ssize_t n = ::send(fd, output.data() + output_sent, queued(), MSG_NOSIGNAL);
      if (n < 0) {
        if (errno == EINTR) continue;
        return errno == EAGAIN || errno == EWOULDBLOCK;
      }
      output_sent += static_cast<std::size_t>(n);
    }
    output.clear();
    output_sent = 0;
    return true;
  }

  int fd;
  const wxString address;  // the console's IPv4 address, for the log
  citp_framer framer;
  std::vector<std::uint8_t> output;
  std::size_t output_sent = 0;
  // Set when a read or write found it gone: it is closed at once and released
  // at the end of the poll, never while a message from its buffer is handled.
  bool lost = false;
  // The queue refused a message and no note was written since it last emptied.
  bool full_noted = false;
  // Since when a whole message is awaited: from the accept, then from the
  // first byte of each message; empty while the console is idle between messages.
  std::optional<std::chrono::steady_clock::time_point> waiting_since = std::chrono::steady_clock::now();
};

CITP_Peer::CITP_Peer(const wxString& listening_address, std::uint16_t listening_port, const wxString& name,
                     const wxString& state)
    : CITP_PacketHandler(this),
      state_(state),
      name_(name),
      listening_address_(listening_address),
      listening_port_(listening_port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(listening_port);
  address.sin_addr.s_addr = htonl(INADDR_ANY);
  const std::string text = listening_address.ToStdString();
  bool usable = text.empty() || ::inet_pton(AF_INET, text.c_str(), &address.sin_addr) == 1;

  int fd = usable ? ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0) : -1;
  if (!usable) listen_error_ = "not an IPv4 address: " + listening_address;
  else if (fd < 0) listen_error_ = wxString::FromUTF8(std::strerror(errno));
  if (fd >= 0) {
    // A restart from the settings must bind again while the last console's
    // connection lingers in TIME_WAIT.
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in bound{};
    socklen_t bound_size = sizeof bound;
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 4) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &bound_size) != 0) {
      listen_error_ = wxString::FromUTF8(std::strerror(errno));
      ::close(fd);
      fd = -1;
    } else {
      bound_port_ = ntohs(bound.sin_port);
    }
  }
  server_fd_ = fd;
  if (server_fd_ < 0) wxLogDebug("CITP_Peer: socket creation error");
  register_content_types();
}

CITP_Peer::~CITP_Peer() {
  connections_.clear();
  if (server_fd_ >= 0) ::close(server_fd_);
  handlers_.clear();
}

bool CITP_Peer::connectToPeer() const {
  if (listening_port_ == 0) {
    wxLogDebug("CITP_Peer::connect() - CITP_Peer is not listening for connections");
    return false;
  }
  return server_fd_ >= 0;
}

void CITP_Peer::register_handler(std::uint32_t content_type, CITP_PacketHandler* handler) {
  handlers_[content_type] = handler;
}

void CITP_Peer::unregister_handler(std::uint32_t content_type) { handlers_.erase(content_type); }

bool CITP_Peer::has_connection() const {
  return std::any_of(connections_.begin(), connections_.end(), [](const auto& c) { return !c->lost; });
}

std::size_t CITP_Peer::connection_count() const {
  return static_cast<std::size_t>(
      std::count_if(connections_.begin(), connections_.end(), [](const auto& c) { return !c->lost; }));
}

std::size_t CITP_Peer::queued_output_bytes() const {
  std::size_t n = 0;
  for (const auto& c : connections_)
    if (!c->lost) n += c->queued();
  return n;
}

void CITP_Peer::drop_connection(connection& c, const char* why) {
  if (c.lost) return;
  wxLogDebug("CITP_Peer::OnSocket - lost (%s)", why);
  c.lost = true;
  ::close(c.fd);
  c.fd = -1;
  c.output.clear();
  c.output_sent = 0;
}

bool CITP_Peer::send_to(connection& c, const citp_packet_stream& packet) {
  if (c.lost) return false;
  if (!c.flush()) {
    drop_connection(c, "write failed");
    return false;
  }
  if (c.queued() + packet.size() > send_queue_limit) {
    // Once per stall: a console that reads nothing would fill the log otherwise.
    if (!c.full_noted)
      log_info_text(wxString::Format("IO044: CITP: send queue to the console at %s full (%u bytes waiting), "
                                     "messages to it are dropped until it reads",
                                     c.address, static_cast<unsigned>(c.queued())));
    c.full_noted = true;
    return false;
  }
  c.output.insert(c.output.end(), packet.data(), packet.data() + packet.size());
  if (!c.flush()) {
    drop_connection(c, "write failed");
    return false;
  }
  if (c.queued() == 0) c.full_noted = false;
  return true;
}

bool CITP_Peer::send(const citp_packet_stream& packet) {
  // A reply goes to the console that asked; anything else to every console.
  if (replying_) return send_to(*replying_, packet);
  bool any = false;
  for (const auto& c : connections_)
    if (send_to(*c, packet)) any = true;
  return any;
}

void CITP_Peer::accept_waiting() {
  if (server_fd_ < 0) return;
  for (;;) {
    sockaddr_in from{};
    socklen_t from_size = sizeof from;
    const int fd = ::accept4(server_fd_, reinterpret_cast<sockaddr*>(&from), &from_size, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno == EINTR) continue;
      return;  // none waiting (or an accept that gave nothing: try next poll)
    }
    char text[INET_ADDRSTRLEN] = "?";
    ::inet_ntop(AF_INET, &from.sin_addr, text, sizeof text);
    if (connection_count() >= max_connections) {
      // The consoles already served keep their place: a newcomer cannot push them off.
      ::close(fd);
      log_info_text(wxString::Format("IO045: CITP: console at %s refused, %u consoles are connected already", text,
                                     static_cast<unsigned>(max_connections)));
      continue;
    }
    const wxString address = wxString::FromAscii(text);
    const auto same_address = std::count_if(connections_.begin(), connections_.end(), [&](const auto& c) {
      return !c->lost && c->address == address;
    });
    if (static_cast<std::size_t>(same_address) >= max_connections_per_address) {
      ::close(fd);
      log_info_text(wxString::Format("IO060: CITP: console at %s refused, that address has %u connections already",
                                     text, static_cast<unsigned>(max_connections_per_address)));
      continue;
    }
    wxLogDebug("CITP_Peer::OnSocket - connecting");
    connections_.push_back(std::make_unique<connection>(fd, address));
  }
}

void CITP_Peer::read_available(connection& c) {
  std::uint8_t chunk[16384];
  std::size_t budget = read_budget_per_poll;
  while (!c.lost && budget > 0) {
    const ssize_t n = ::recv(c.fd, chunk, std::min(sizeof chunk, budget), 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno != EAGAIN && errno != EWOULDBLOCK) drop_connection(c, "read failed");
      return;
    }
    if (n == 0) {
      drop_connection(c, "closed by the console");
      return;
    }
    if (budget == read_budget_per_poll) wxLogDebug("CITP_Peer::OnSocket - input");
    budget -= static_cast<std::size_t>(n);
    c.framer.feed(
        chunk, static_cast<std::size_t>(n),
        [this, &c](const citp_message& message) {
          c.waiting_since.reset();
          replying_ = &c;
          try {
            parsePacket(message);
          } catch (...) {
            wxLogDebug("CITP_Peer::OnSocket - exception in handleReadyRead()");
          }
          replying_ = nullptr;
        },
        [](citp_framer::note kind, std::uint64_t value) {
          wxLogDebug("CITP_Peer::read_message - %s (%llu)", citp_framer_note_text(kind),
                     static_cast<unsigned long long>(value));
        });
    // What is left is the start of a message: its time runs from now.
    if (!c.waiting_since && (c.framer.buffered() > 0 || c.framer.skipping() > 0))
      c.waiting_since = std::chrono::steady_clock::now();
  }
}

void CITP_Peer::close_if_overdue(connection& c, std::chrono::steady_clock::time_point now) {
  if (c.lost || !c.waiting_since || now - *c.waiting_since <= message_deadline) return;
  log_info_text(wxString::Format("IO061: CITP: the console at %s sent no whole message within %d s, its connection "
                                 "is closed",
                                 c.address, static_cast<int>(message_deadline.count() / 1000)));
  drop_connection(c, "no whole message in time");
}

void CITP_Peer::poll() {
  accept_waiting();
  // By index: a handler's reply never adds or removes connections, but stay safe.
  for (std::size_t i = 0; i < connections_.size(); ++i) {
    connection& c = *connections_[i];
    if (!c.lost && !c.flush()) drop_connection(c, "write failed");
    if (!c.lost && c.queued() == 0) c.full_noted = false;
    if (!c.lost) read_available(c);
    close_if_overdue(c, std::chrono::steady_clock::now());
  }
  connections_.erase(std::remove_if(connections_.begin(), connections_.end(), [](const auto& c) { return c->lost; }),
                     connections_.end());
}

void CITP_Peer::parsePacket(const citp_message& message) {
  CITP_Header header;
  if (!read_citp_header(message, header)) return;
  if (header.Cookie != citp_cookie) {
    wxLogDebug("parsePacket:invalidCookie%u", header.Cookie);
    return;
  }
  if (header.VersionMajor != 1) {
    wxLogDebug("parsePacket:invalidVersionMajor:%u", static_cast<unsigned>(header.VersionMajor));
    return;
  }
  if (header.VersionMinor != 0) {
    wxLogDebug("parsePacket:invalidVersionMinor:%u", static_cast<unsigned>(header.VersionMinor));
    return;
  }
  const auto found = handlers_.find(header.ContentType);
  if (found == handlers_.end() || !found->second) {
    wxLogDebug("CITP parsePacket: no handler for%u", header.ContentType);
    return;
  }
  found->second->handle_packet(message);
}
