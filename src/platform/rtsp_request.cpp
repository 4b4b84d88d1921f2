/*
 * Parses RTSP requests out of a connection's byte buffer and composes the text of the answers,
 * keeping no state between calls. The caller passes all its unread input to parse_request, erases
 * `consumed` bytes and gives a complete request to respond. That finds the stream through
 * session_name and the caller's lookup. The request holds copies, so it stays valid after the
 * buffer is erased.
 */
#include "platform/rtsp_request.h"

#include <cctype>
#include <string>

namespace zvr_platform {
namespace rtsp {

namespace {

// Compares without regard to case, so "cseq" matches "CSeq". The casts are needed because tolower
// is undefined for negative char values.
bool same_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// Header values are echoed into answers: no line breaks or controls get through.
bool printable(std::string_view s) {
  for (const char c : s)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return false;
  return true;
}

// Stops after the Server header without the blank line that ends a head, so each caller adds its
// own headers and the closing "\r\n".
std::string status_line(int code, const char* reason, const t_request& request) {
  std::string out = "RTSP/1.0 " + std::to_string(code) + " " + reason + "\r\n";
  if (!request.cseq.empty()) out += "CSeq: " + request.cseq + "\r\n";
  out += "Server: Zorvander\r\n";
  return out;
}

}  // namespace

t_parse parse_request(std::string_view bytes, t_request& request, std::size_t& consumed) {
  consumed = 0;
  request = t_request{};
  // A client may send blank lines between requests.
  std::size_t start = 0;
  while (start < bytes.size() && (bytes[start] == '\r' || bytes[start] == '\n')) ++start;
  // The search begins after the leading line breaks; otherwise two blank lines sent ahead of a
  // request would pass for the end of its head.
  const std::size_t end = bytes.find("\r\n\r\n", start);
  if (end == std::string_view::npos) {
    // Bounds a head that has not ended yet, so a client that never sends the blank line cannot
    // make the caller's buffer grow without limit.
    if (bytes.size() - start > max_request_bytes) return t_parse::malformed;
    // Nothing but line breaks came, and the caller may drop them. In the other incomplete cases
    // `consumed` stays 0 and the bytes must be kept for the next call.
    if (start == bytes.size()) consumed = start;
    return t_parse::incomplete;
  }
  if (end - start > max_request_bytes) return t_parse::malformed;
  const std::string_view head = bytes.substr(start, end - start);

  std::size_t line_end = head.find("\r\n");
  const std::string_view first = head.substr(0, line_end);
  const std::size_t s1 = first.find(' ');
  const std::size_t s2 = s1 == std::string_view::npos ? s1 : first.find(' ', s1 + 1);
  if (s1 == std::string_view::npos || s2 == std::string_view::npos || s1 == 0 || s2 == s1 + 1) return t_parse::malformed;
  if (first.substr(s2 + 1) != "RTSP/1.0") return t_parse::malformed;
  request.method = std::string(first.substr(0, s1));
  request.url = std::string(first.substr(s1 + 1, s2 - s1 - 1));
  if (!printable(request.method) || !printable(request.url) || request.url.find(' ') != std::string::npos)
    return t_parse::malformed;

  // line_end is the break before the next header line and becomes npos once the last line is
  // taken. A request line without headers skips the loop.
  while (line_end != std::string_view::npos) {
    const std::size_t next = line_end + 2;
    line_end = head.find("\r\n", next);
    const std::string_view line = head.substr(next, line_end == std::string_view::npos ? std::string_view::npos : line_end - next);
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos || colon == 0) return t_parse::malformed;
    const std::string_view name = trim(line.substr(0, colon));
    const std::string_view value = trim(line.substr(colon + 1));
    if (!printable(value)) return t_parse::malformed;
    if (same_name(name, "CSeq")) {
      request.cseq = std::string(value);
    } else if (same_name(name, "Session")) {
      // "4F2A;timeout=65" is kept as "4F2A"; without a ';' find gives npos and substr takes the
      // whole value.
      request.session = std::string(trim(value.substr(0, value.find(';'))));
    } else if (same_name(name, "Content-Length")) {
      // At most five digits keep n at 99999 or less, so the sum cannot overflow before it is
      // compared with the limit.
      if (value.empty() || value.size() > 5) return t_parse::malformed;
      std::size_t n = 0;
      for (const char c : value) {
        if (c < '0' || c > '9') return t_parse::malformed;
        n = n * 10 + static_cast<std::size_t>(c - '0');
      }
      if (n > max_request_bytes) return t_parse::malformed;
      request.content_length = n;
    }
  }
  // Counts from the front of `bytes`, leading line breaks included, plus 4 for the blank line and
  // then the body, which is skipped unread. While the body is short `consumed` stays 0, and the
  // head is parsed again on the next call.
  const std::size_t total = end + 4 + request.content_length;
  if (total > bytes.size()) return t_parse::incomplete;
  consumed = total;
  return t_parse::complete;
}

std::string session_name(std::string_view url) {
  std::string_view path = url;
  const std::size_t scheme = path.find("://");
  if (scheme != std::string_view::npos) {
    path.remove_prefix(scheme + 3);
    const std::size_t slash = path.find('/');
    if (slash == std::string_view::npos) return {};
    path.remove_prefix(slash);
  }
  while (!path.empty() && path.front() == '/') path.remove_prefix(1);
  const std::size_t cut = path.find_first_of("/?");
  return std::string(path.substr(0, cut));
}

std::string bad_request() { return "RTSP/1.0 400 Bad Request\r\nServer: Zorvander\r\n\r\n"; }

// The order of the checks decides the answer: OPTIONS needs no stream, an unknown method gets 405
// even for a missing stream, and only then does a name that is not found give 404.
std::string respond(const t_request& request, const t_session_lookup& lookup, const std::string& client_session,
                    int32_t timeout_seconds, bool& close) {
  close = false;
  const std::string& m = request.method;
  if (m == "OPTIONS")
    return status_line(200, "OK", request) + "Public: OPTIONS, DESCRIBE, SETUP, PLAY, PAUSE, TEARDOWN, GET_PARAMETER\r\n\r\n";
  const bool known = m == "DESCRIBE" || m == "SETUP" || m == "PLAY" || m == "PAUSE" || m == "TEARDOWN" ||
                     m == "GET_PARAMETER";
  if (!known) return status_line(405, "Method Not Allowed", request) + "Allow: OPTIONS, DESCRIBE, SETUP, PLAY, PAUSE, TEARDOWN, GET_PARAMETER\r\n\r\n";

  const std::string name = session_name(request.url);
  t_session_info info;
  // An empty lookup counts as not found, since calling an empty std::function would throw.
  const bool found = !name.empty() && lookup && lookup(name, info);
  // A keep-alive on the connection's own session needs no stream name.
  if (m == "GET_PARAMETER" && (found || name.empty() || request.url == "*")) {
    return status_line(200, "OK", request) + "Session: " + client_session + "\r\n\r\n";
  }
  if (!found) return status_line(404, "Stream Not Found", request) + "\r\n";

  const std::string session = "Session: " + client_session + ";timeout=" + std::to_string(timeout_seconds) + "\r\n";
  if (m == "DESCRIBE") {
    // Clients resolve relative track URLs against this base. With the final '/', "track1" lands
    // below the stream's name; without it, "track1" would replace that name.
    std::string base = request.url;
    if (base.empty() || base.back() != '/') base += '/';
    return status_line(200, "OK", request) + "Content-Base: " + base + "\r\nContent-Type: application/sdp\r\nContent-Length: " +
           std::to_string(info.sdp.size()) + "\r\n\r\n" + info.sdp;
  }
  // The port range names the RTP port and the RTCP port above it: 5004 is announced as
  // "5004-5005".
  if (m == "SETUP") {
    return status_line(200, "OK", request) + "Transport: RTP/AVP;multicast;destination=" + info.group + ";port=" +
           std::to_string(info.rtp_port) + "-" + std::to_string(info.rtp_port + 1) + ";ttl=" + std::to_string(info.ttl) +
           "\r\n" + session + "\r\n";
  }
  if (m == "PLAY") return status_line(200, "OK", request) + session + "Range: npt=0.000-\r\n\r\n";
  return status_line(200, "OK", request) + session + "\r\n";  // PAUSE, GET_PARAMETER
}

}  // namespace rtsp
}  // namespace zvr_platform
