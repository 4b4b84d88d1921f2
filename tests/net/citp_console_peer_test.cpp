// The console of these tests is citp_console_peer.py: a peer written from
// the wire format alone, on 127.0.0.1.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "citp_test_console.h"
#include "net/msex_handler.h"

namespace {

// Two lower-case digits per byte, high half first, so FF D8 gives "ffd8". This has to match the
// script's own output, which the StFr check compares as text.
std::string hex_of(const zvr_test::bytes& b) {
  static const char digits[] = "0123456789abcdef";
  std::string s;
  for (auto v : b) {
    s += digits[v >> 4];
    s += digits[v & 15];
  }
  return s;
}

// Runs the script with its arguments and collects its output lines on a
// thread, so that the test's loop can keep polling the peer meanwhile.
class script_run {
 public:
  explicit script_run(const std::string& arguments) {
    const std::string command = std::string("python3 ") + ZVR_CITP_CONSOLE_PEER + " " + arguments;
    // The lambda takes command by value because that local ends with the constructor, while the
    // thread runs on. It also keeps this, which is why copying is deleted.
    thread_ = std::thread([this, command] {
      if (FILE* out = ::popen(command.c_str(), "r")) {
        char line[1 << 18];
        while (std::fgets(line, sizeof line, out)) {
          std::string text(line);
          if (!text.empty() && text.back() == '\n') text.pop_back();
          lines_.push_back(text);
        }
        // pclose waits for the command and returns its wait status, 0 only for a normal exit with
        // code 0. If popen fails, status_ stays -1 and the test's check fails.
        status_ = ::pclose(out);
      }
      // Stored last: a reader that has seen done_ true may read lines_ and status_ without a lock,
      // since the thread writes neither afterwards.
      done_ = true;
    });
  }
  // Blocks until the script has ended, also when a failed ASSERT leaves the test early.
  ~script_run() { thread_.join(); }
  script_run(const script_run&) = delete;
  script_run& operator=(const script_run&) = delete;

  bool done() const { return done_; }
  // Once done(): the output and the exit status.
  const std::vector<std::string>& lines() const { return lines_; }
  int status() const { return status_; }

 private:
  std::vector<std::string> lines_;  // written by the thread until done_
  int status_ = -1;
  std::atomic<bool> done_{false};
  std::thread thread_;
};

class named_server : public CITP_Mediaserver {
 public:
  using CITP_Mediaserver::CITP_Mediaserver;
  // The name starts at byte 24, straight after the PINF header.
  void On_Receive_PNam_Message(const citp_message& m) override { console_name = m.text8(24); }
  std::string console_name;
};

}  // namespace

TEST(CitpConsolePeer, NameSourcesAndOneStreamFrame) {
  if (std::system("python3 -c 'import socket, struct' >/dev/null 2>&1") != 0) GTEST_SKIP() << "no python3";
  CITP_Peer peer("127.0.0.1", 0, "Zorvander Mediaserver", "Running");
  named_server server(&peer);
  server.set_video_sources({{"Render", "/zvr/render", 320, 240, 0}, {"Track 1", "/zvr/track/1", 320, 240, 1}});
  const zvr_test::bytes frame = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0x00, 0xFF, 0xD9};

  script_run console("console " + std::to_string(peer.bound_port()));
  int frames_offered = 0;
  // The program's frame cycle: poll, then a frame for every standing request.
  zvr_test::pump_until(
      peer,
      [&] {
        for (const auto& source : server.get_video_sources()) {
          const auto number = static_cast<std::uint16_t>(source.number);
          if (!server.has_stream_request(number)) continue;
          const auto size = server.get_stream_request_size(number);
          // The size comes from the console's request, not from the source, which is 320 by 240.
          EXPECT_EQ(size, std::make_pair(160, 120));
          ++frames_offered;
          server.send_stream_frame(number, frame.data(), frame.size(), size.first, size.second);
        }
        return console.done();
      },
      10000);
  ASSERT_TRUE(console.done());
  ASSERT_EQ(console.status(), 0);

  EXPECT_EQ(server.console_name, "Test Desk");
  // The loop asks again on each poll, so a count of 1 shows that the one frame used the request
  // up.
  EXPECT_EQ(frames_offered, 1);
  std::vector<std::string> vsrc, stfr, other;
  for (const auto& line : console.lines()) {
    if (line.rfind("MSEX VSrc ", 0) == 0) vsrc.push_back(line);
    else if (line.rfind("MSEX StFr ", 0) == 0) stfr.push_back(line);
    else other.push_back(line);
  }
  ASSERT_EQ(vsrc.size(), 1u);
  // 78 bytes: 26 of header, 2 of count, 24 for "Render" and 26 for "Track 1", each name in
  // two-byte characters with its terminator. The script prints the space as an underscore.
  EXPECT_EQ(vsrc[0].rfind("MSEX VSrc 78 78 v1.0 2 0:Render:255:255:0:320x240 1:Track_1:255:255:0:320x240 ", 0), 0u)
      << vsrc[0];
  ASSERT_EQ(stfr.size(), 1u);
  // 51 bytes: 26 of header, 12 of frame fields and the 13 of the frame.
  EXPECT_EQ(stfr[0], "MSEX StFr 51 51 v1.0 0 JPEG 160 120 13 " + hex_of(frame));
  EXPECT_EQ(other, std::vector<std::string>{"left_over 0"});
}
