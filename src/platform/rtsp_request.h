#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace zvr_platform {

// The RTSP/1.0 subset of a passive multicast broadcaster: requests are read
// from the bytes of one client connection, answers composed from what the
// server announces. Kept apart from the sockets so that they can be checked alone.
namespace rtsp {

constexpr std::size_t max_request_bytes = 8192;  // a longer head is refused

struct t_request {
  std::string method;
  std::string url;
  std::string cseq;     // echoed as it came; empty when missing
  std::string session;  // the "Session" header without its parameters
  std::size_t content_length = 0;
};

enum class t_parse { incomplete, complete, malformed };

// One request from the front of `bytes`; `consumed` is its length with its
// body when complete. A head longer than max_request_bytes, a line without
// method, URL and "RTSP/1.0", or a bad Content-Length is malformed.
t_parse parse_request(std::string_view bytes, t_request& request, std::size_t& consumed);

// The session name a URL names: its first path segment ("zvrstream_1" of
// "rtsp://host:9000/zvrstream_1/track1"); empty for "*" or no path.
std::string session_name(std::string_view url);

// What the server knows of an announced session.
struct t_session_info {
  std::string sdp;
  std::string group;  // multicast destination
  int32_t rtp_port = 0;
  int32_t ttl = 7;
};
using t_session_lookup = std::function<bool(const std::string& name, t_session_info& info)>;

// The answer to one request; `client_session` is the RTSP session id of the
// connection (made by the caller), `close` set when the connection ends after it
// (nothing the subset answers ends it today: the client closes).
std::string respond(const t_request& request, const t_session_lookup& lookup, const std::string& client_session,
                    int32_t timeout_seconds, bool& close);
// "400 Bad Request" for bytes that did not parse.
std::string bad_request();

}  // namespace rtsp
}  // namespace zvr_platform
