// Bytes of an RTSP client connection through the stream server's request
// reader and answers, as the server's loop takes them: requests one after
// another from the front, each answered from a registry of one session.
//   Nothing undefined happens and the reader always moves on or waits;
//   a complete request is never longer than the bytes;
//   no answer holds a line break inside a header line (nothing echoed
//   from the request splits or adds a header).
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "platform/rtsp_request.h"

namespace rtsp = zvr_platform::rtsp;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const rtsp::t_session_lookup lookup = [](const std::string& name, rtsp::t_session_info& info) {
    if (name != "zvrstream_1") return false;
    info.sdp = "v=0\r\n";
    info.group = "239.255.42.42";
    info.rtp_port = 8888;
    return true;
  };
  for (int rounds = 0; rounds < 64 && !bytes.empty(); ++rounds) {
    rtsp::t_request request;
    std::size_t used = 0;
    const rtsp::t_parse parsed = rtsp::parse_request(bytes, request, used);
    ZVR_FUZZ_CHECK(used <= bytes.size());
    if (parsed != rtsp::t_parse::complete) break;
    ZVR_FUZZ_CHECK(used > 0);
    bool close = false;
    const std::string answer = rtsp::respond(request, lookup, "0123456789ABCDEF", 65, close);
    const std::size_t head_end = answer.find("\r\n\r\n");
    ZVR_FUZZ_CHECK(head_end != std::string::npos);
    const std::string_view head(answer.data(), head_end);
    for (std::size_t i = 0; i < head.size(); ++i) {
      if (head[i] == '\n') ZVR_FUZZ_CHECK(i > 0 && head[i - 1] == '\r');
      if (head[i] == '\r') ZVR_FUZZ_CHECK(i + 1 < head.size() && head[i + 1] == '\n');
    }
    bytes.remove_prefix(used);
  }
  return 0;
}
