#pragma once
// A lighting console written here from the wire format, on 127.0.0.1 only:
// it builds requests byte by byte, and cuts what the server sends into whole
// messages while the server side is pumped (the peer's poll runs on the
// test's thread, as it does in the frame).
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <wx/filename.h>
#include <wx/string.h>

namespace zvr_citp_test {

using t_bytes = std::vector<uint8_t>;

inline void put16(t_bytes& b, uint16_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
inline void put32(t_bytes& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
inline void put_text(t_bytes& b, const std::string& s) {
  b.insert(b.end(), s.begin(), s.end());
  b.push_back(0);
}
inline uint16_t get16(const t_bytes& b, std::size_t at) {
  return static_cast<uint16_t>(b.at(at) | b.at(at + 1) << 8);
}
inline uint32_t get32(const t_bytes& b, std::size_t at) {
  return static_cast<uint32_t>(b.at(at)) | static_cast<uint32_t>(b.at(at + 1)) << 8 |
         static_cast<uint32_t>(b.at(at + 2)) << 16 | static_cast<uint32_t>(b.at(at + 3)) << 24;
}
inline uint64_t get64(const t_bytes& b, std::size_t at) {
  return static_cast<uint64_t>(get32(b, at)) | static_cast<uint64_t>(get32(b, at + 4)) << 32;
}
// An 8-bit text from at to its NUL; *next is after the NUL.
inline std::string get_text(const t_bytes& b, std::size_t at, std::size_t* next = nullptr) {
  std::string s;
  while (at < b.size() && b[at] != 0) s.push_back(static_cast<char>(b[at++]));
  if (next) *next = at + 1;
  return s;
}
// A UTF-16LE text of BMP characters to its zero unit; *next is after it.
inline std::string get_ucs2(const t_bytes& b, std::size_t at, std::size_t* next = nullptr) {
  std::string s;
  while (at + 1 < b.size() && (b[at] | b[at + 1]) != 0) {
    const unsigned u = b[at] | b[at + 1] << 8;
    s += wxString(wxUniChar(u)).utf8_str().data();
    at += 2;
  }
  if (next) *next = at + 2;
  return s;
}

// A whole message: 20-byte CITP header, the layer's header, the body.
inline t_bytes citp_message(const char* layer, const t_bytes& layer_header_and_body) {
  t_bytes m = {'C', 'I', 'T', 'P', 1, 0, 0, 0};
  put32(m, static_cast<uint32_t>(20 + layer_header_and_body.size()));
  put16(m, 1);
  put16(m, 0);
  m.insert(m.end(), layer, layer + 4);
  m.insert(m.end(), layer_header_and_body.begin(), layer_header_and_body.end());
  return m;
}
inline t_bytes msex(const char* type, const t_bytes& body) {
  t_bytes h = {1, 0};
  h.insert(h.end(), type, type + 4);
  h.insert(h.end(), body.begin(), body.end());
  return citp_message("MSEX", h);
}
inline t_bytes pinf(const char* type, const t_bytes& body) {
  t_bytes h(type, type + 4);
  h.insert(h.end(), body.begin(), body.end());
  return citp_message("PINF", h);
}

// The message type a received message carries: the PINF or MSEX one.
inline std::string type_of(const t_bytes& m) {
  if (m.size() < 24) return "";
  const bool is_msex = std::string(m.begin() + 16, m.begin() + 20) == "MSEX";
  const std::size_t at = is_msex ? 22 : 20;
  if (m.size() < at + 4) return "";
  return std::string(m.begin() + static_cast<long>(at), m.begin() + static_cast<long>(at) + 4);
}

inline t_bytes pnam(const std::string& console_name) {
  t_bytes body;
  put_text(body, console_name);
  return pinf("PNam", body);
}
inline t_bytes geli(uint8_t library_type) { return msex("GELI", {library_type, 0}); }
inline t_bytes gein(uint8_t library, const std::vector<uint8_t>& elements = {}) {
  t_bytes body = {1, library, static_cast<uint8_t>(elements.size())};
  body.insert(body.end(), elements.begin(), elements.end());
  return msex("GEIn", body);
}
inline t_bytes geth(uint8_t library, const std::vector<uint8_t>& elements, uint16_t w, uint16_t h) {
  t_bytes body = {'J', 'P', 'E', 'G'};
  put16(body, w);
  put16(body, h);
  body.push_back(0);  // flags
  body.push_back(1);  // media
  body.push_back(library);
  body.push_back(static_cast<uint8_t>(elements.size()));
  body.insert(body.end(), elements.begin(), elements.end());
  return msex("GETh", body);
}
inline t_bytes rqst(uint16_t source, uint16_t w, uint16_t h, uint8_t timeout) {
  t_bytes body;
  put16(body, source);
  body.insert(body.end(), {'J', 'P', 'E', 'G'});
  put16(body, w);
  put16(body, h);
  body.push_back(25);
  body.push_back(timeout);
  return msex("RqSt", body);
}

// ELUp body: LibraryType, LibraryNumber, UpdateFlags.
struct t_elup {
  int type, library, flags;
  bool operator==(const t_elup& o) const { return type == o.type && library == o.library && flags == o.flags; }
};
inline t_elup elup_of(const t_bytes& m) { return {m.at(26), m.at(27), m.at(28)}; }
inline std::ostream& operator<<(std::ostream& os, const t_elup& e) {
  return os << "ELUp(" << e.type << "," << e.library << "," << e.flags << ")";
}

// The console side of one TCP connection to 127.0.0.1.
class console_peer {
 public:
  // from: the loopback address the console connects from (any of 127/8).
  explicit console_peer(uint16_t port, const char* from = "127.0.0.1") {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in source{};
    source.sin_family = AF_INET;
    if (fd_ >= 0 && (::inet_pton(AF_INET, from, &source.sin_addr) != 1 ||
                     (ntohl(source.sin_addr.s_addr) >> 24) != 127 ||
                     ::bind(fd_, reinterpret_cast<const sockaddr*>(&source), sizeof source) != 0)) {
      ::close(fd_);
      fd_ = -1;
    }
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd_ >= 0 && ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) connected_ = true;
    const int on = 1;
    if (connected_) setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  }
  ~console_peer() {
    if (fd_ >= 0) ::close(fd_);
  }
  console_peer(const console_peer&) = delete;
  console_peer& operator=(const console_peer&) = delete;

  bool connected() const { return connected_; }
  // The server ended the connection (seen by a receive).
  bool closed() const { return closed_; }

  bool send(const t_bytes& bytes) const {
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = ::send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
      if (n <= 0) return false;
      done += static_cast<std::size_t>(n);
    }
    return true;
  }

  // The next count whole messages, received within timeout_ms while pump
  // runs (0: everything that comes in the time). Messages beyond count that
  // arrived with them are kept for the next call.
  std::vector<t_bytes> receive(const std::function<void()>& pump, std::size_t count, int timeout_ms = 3000) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (std::chrono::steady_clock::now() < until && (count == 0 || ready_.size() < count)) {
      pump();
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, 5) > 0) {
        uint8_t chunk[65536];
        const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
        if (n == 0) closed_ = true;
        if (n <= 0) break;
        pending_.insert(pending_.end(), chunk, chunk + n);
      }
      while (pending_.size() >= 12) {
        const uint32_t size = get32(pending_, 8);
        if (size < 20 || pending_.size() < size) break;
        ready_.emplace_back(pending_.begin(), pending_.begin() + size);
        pending_.erase(pending_.begin(), pending_.begin() + size);
      }
    }
    const std::size_t n = count == 0 ? ready_.size() : std::min(count, ready_.size());
    std::vector<t_bytes> out(ready_.begin(), ready_.begin() + static_cast<long>(n));
    ready_.erase(ready_.begin(), ready_.begin() + static_cast<long>(n));
    return out;
  }

 private:
  int fd_ = -1;
  bool connected_ = false;
  bool closed_ = false;
  t_bytes pending_;
  std::deque<t_bytes> ready_;
};

// A fresh temporary folder, removed with everything in it at the end.
class temp_folder {
 public:
  temp_folder() {
    char pattern[] = "/tmp/zvr-citp-XXXXXX";
    const char* made = ::mkdtemp(pattern);
    path_ = made ? made : "";
  }
  ~temp_folder() {
    if (!path_.empty()) wxFileName::Rmdir(wxString::FromUTF8(path_), wxPATH_RMDIR_RECURSIVE);
  }
  temp_folder(const temp_folder&) = delete;
  temp_folder& operator=(const temp_folder&) = delete;

  const std::string& path() const { return path_; }
  std::string make_dir(const std::string& relative) const {
    const std::string p = path_ + "/" + relative;
    wxFileName::Mkdir(wxString::FromUTF8(p), 0755, wxPATH_MKDIR_FULL);
    return p;
  }
  std::string write(const std::string& relative, const std::string& content) const {
    const std::string p = path_ + "/" + relative;
    std::ofstream(p, std::ios::binary) << content;
    return p;
  }

 private:
  std::string path_;
};

inline std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs a command and returns its standard output.
inline std::string run_output(const std::string& command) {
  std::string out;
  if (FILE* p = ::popen(command.c_str(), "r")) {
    char buffer[4096];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
    ::pclose(p);
  }
  return out;
}

}  // namespace zvr_citp_test
