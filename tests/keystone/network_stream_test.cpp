// The network stream: the RTSP subset's requests and answers, the server's
// rules (names never replaced, silent clients dropped), and, inside a
// network namespace of the test's own with multicast routed over loopback,
// real streams: ports by construction order, sessions that ffprobe and
// ffmpeg open, pictures larger than any send buffer sent whole, and a
// picture that fails to encode skipped without ending the stream.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <atomic>
#include <fstream>
#include <iterator>
#include <functional>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "gl/render_output.h"
#include "core/process_state.h"
#include <wx/log.h>

#include "keystone/grabber_ip.h"
#include "keystone/keystone_element_list.h"
#include "keystone/network_stream.h"
#include "keystone_fixture.h"
#include "media/globalmediacache.h"
#include "multicast_namespace.h"
#include "xml_without_ids.h"
#include "ola_daemon.h"
#include "platform/rtp_multicast_sender.h"
#include "platform/rtsp_request.h"
#include "platform/rtsp_server.h"
#include "platform/stream_encoder.h"

namespace zvr_ktest {
namespace {

namespace rtsp = zvr_platform::rtsp;
using zvr_test::run_output;

constexpr const char* inside_variable = "ZVR_NETWORK_STREAM_NAMESPACE";

bool eventually(const std::function<bool()>& done, int timeout_ms) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

// A TCP client of the server on loopback: the bytes sent, the answer read
// until `until` is in it or the server closes.
// `from`, when given, is the loopback address the client connects from.
struct rtsp_client {
  int fd = -1;
  explicit rtsp_client(uint16_t port, const char* from = nullptr) {
    fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (from) {
      sockaddr_in local{};
      local.sin_family = AF_INET;
      ::inet_pton(AF_INET, from, &local.sin_addr);
      if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
        ::close(fd);
        fd = -1;
        return;
      }
    }
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
      ::close(fd);
      fd = -1;
    }
  }
  ~rtsp_client() {
    if (fd >= 0) ::close(fd);
  }
  // Empty string with `closed` when the server ended the connection first.
  std::string ask(const std::string& request, const std::string& until = "\r\n\r\n", int timeout_ms = 3000,
                  bool* closed = nullptr) {
    if (!request.empty()) ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    std::string in;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (in.find(until) == std::string::npos && std::chrono::steady_clock::now() < end) {
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, 20) <= 0) continue;
      char b[4096];
      const ssize_t n = ::recv(fd, b, sizeof b, 0);
      if (n <= 0) {
        if (closed) *closed = true;
        break;
      }
      in.append(b, static_cast<std::size_t>(n));
    }
    return in;
  }
};

std::string describe(uint16_t port, const std::string& name) {
  rtsp_client c(port);
  return c.ask("DESCRIBE rtsp://127.0.0.1:" + std::to_string(port) + "/" + name + " RTSP/1.0\r\nCSeq: 2\r\n\r\n");
}

// ---- requests and answers ----

TEST(RtspRequest, ParsesWholeRequestsAndRefusesBrokenOnes) {
  struct row {
    const char* bytes;
    rtsp::t_parse expected;
  };
  const std::string huge = "OPTIONS * RTSP/1.0\r\nX: " + std::string(rtsp::max_request_bytes, 'a') + "\r\n\r\n";
  const row rows[] = {
      {"OPTIONS * RTSP/1.0\r\nCSeq: 1\r\n\r\n", rtsp::t_parse::complete},
      {"\r\n\r\nOPTIONS * RTSP/1.0\r\nCSeq: 1\r\n\r\n", rtsp::t_parse::complete},  // blank lines between requests
      {"OPTIONS * RTSP/1.0\r\nCSeq: 1\r\n", rtsp::t_parse::incomplete},
      {"SET_PARAMETER * RTSP/1.0\r\nContent-Length: 5\r\n\r\nab", rtsp::t_parse::incomplete},
      {"OPTIONS * HTTP/1.1\r\n\r\n", rtsp::t_parse::malformed},
      {"OPTIONS RTSP/1.0\r\n\r\n", rtsp::t_parse::malformed},
      {"OPTIONS  * RTSP/1.0\r\n\r\n", rtsp::t_parse::malformed},
      {"OPTIONS * RTSP/1.0\r\nno colon here\r\n\r\n", rtsp::t_parse::malformed},
      {"OPTIONS * RTSP/1.0\r\nContent-Length: -1\r\n\r\n", rtsp::t_parse::malformed},
      {"OPTIONS * RTSP/1.0\r\nContent-Length: 99999999\r\n\r\n", rtsp::t_parse::malformed},
      {"OPTIONS * RTSP/1.0\r\nCSeq: 1\x01\r\n\r\n", rtsp::t_parse::malformed},  // no controls echoed back
      {huge.c_str(), rtsp::t_parse::malformed},
  };
  for (const row& r : rows) {
    rtsp::t_request request;
    std::size_t used = 0;
    EXPECT_EQ(rtsp::parse_request(r.bytes, request, used), r.expected) << r.bytes;
  }
  // Two requests in one read: the first is taken with its body, the second left.
  const std::string two = "SET_PARAMETER * RTSP/1.0\r\nCSeq: 7\r\nContent-Length: 3\r\nSession: AB;timeout=60\r\n\r\nxyzOPTIONS * RTSP/1.0\r\n\r\n";
  rtsp::t_request request;
  std::size_t used = 0;
  ASSERT_EQ(rtsp::parse_request(two, request, used), rtsp::t_parse::complete);
  EXPECT_EQ(request.cseq, "7");
  EXPECT_EQ(request.session, "AB");
  EXPECT_EQ(two.substr(used, 7), "OPTIONS");

  EXPECT_EQ(rtsp::session_name("rtsp://10.0.0.1:9000/zvrstream_1/track1"), "zvrstream_1");
  EXPECT_EQ(rtsp::session_name("rtsp://10.0.0.1:9000/zvrstream_2?x=1"), "zvrstream_2");
  EXPECT_EQ(rtsp::session_name("rtsp://10.0.0.1:9000"), "");
  EXPECT_EQ(rtsp::session_name("*"), "*");
}

TEST(RtspRequest, AnswersFromTheAnnouncedSessions) {
  const rtsp::t_session_lookup lookup = [](const std::string& name, rtsp::t_session_info& info) {
    if (name != "zvrstream_1") return false;
    info.sdp = "v=0\r\n";
    info.group = "239.255.42.42";
    info.rtp_port = 8890;
    info.ttl = 7;
    return true;
  };
  const auto answer = [&](const std::string& method, const std::string& url) {
    rtsp::t_request r;
    r.method = method;
    r.url = url;
    r.cseq = "5";
    bool close = false;
    return rtsp::respond(r, lookup, "S1", 65, close);
  };
  const std::string base = "rtsp://127.0.0.1:9000/";
  EXPECT_EQ(answer("OPTIONS", "*").rfind("RTSP/1.0 200 OK\r\nCSeq: 5\r\n", 0), 0u);
  const std::string d = answer("DESCRIBE", base + "zvrstream_1");
  EXPECT_NE(d.find("Content-Base: " + base + "zvrstream_1/\r\n"), std::string::npos) << d;
  EXPECT_NE(d.find("Content-Type: application/sdp\r\nContent-Length: 5\r\n\r\nv=0\r\n"), std::string::npos) << d;
  EXPECT_EQ(answer("DESCRIBE", base + "zvrstream_2").rfind("RTSP/1.0 404", 0), 0u);
  const std::string s = answer("SETUP", base + "zvrstream_1/track1");
  EXPECT_NE(s.find("Transport: RTP/AVP;multicast;destination=239.255.42.42;port=8890-8891;ttl=7\r\n"), std::string::npos) << s;
  EXPECT_NE(s.find("Session: S1;timeout=65\r\n"), std::string::npos);
  EXPECT_EQ(answer("SETUP", base + "zvrstream_9/track1").rfind("RTSP/1.0 404", 0), 0u);
  EXPECT_EQ(answer("PLAY", base + "zvrstream_1").rfind("RTSP/1.0 200", 0), 0u);
  EXPECT_EQ(answer("TEARDOWN", base + "zvrstream_1").rfind("RTSP/1.0 200", 0), 0u);
  EXPECT_EQ(answer("RECORD", base + "zvrstream_1").rfind("RTSP/1.0 405", 0), 0u);
}

// ---- the server on loopback ----

TEST(RtspServer, KeepsNamesDropsSilentClientsAndReportsATakenPort) {
  zvr_platform::rtsp_server server(std::chrono::milliseconds(300));
  std::string why;
  ASSERT_TRUE(server.start("127.0.0.1", 0, why)) << why;
  rtsp::t_session_info info;
  info.sdp = "v=0\r\n";
  info.group = "239.255.42.42";
  info.rtp_port = 8888;
  EXPECT_TRUE(server.add_session("zvrstream_1", info));
  info.rtp_port = 9999;
  EXPECT_FALSE(server.add_session("zvrstream_1", info)) << "a live session is never replaced";
  EXPECT_EQ(server.url("zvrstream_1"), "rtsp://127.0.0.1:" + std::to_string(server.port()) + "/zvrstream_1");

  {
    rtsp_client c(server.port());
    // Two requests in one write are both answered, in order.
    const std::string both = c.ask(
        "OPTIONS * RTSP/1.0\r\nCSeq: 1\r\n\r\nSETUP rtsp://127.0.0.1/zvrstream_1/track1 RTSP/1.0\r\nCSeq: 2\r\n\r\n",
        "ttl=7");
    EXPECT_NE(both.find("CSeq: 1"), std::string::npos);
    EXPECT_NE(both.find("port=8888-8889"), std::string::npos) << both;
    // Silent past the timeout: the server closes the connection.
    bool closed = false;
    const auto start = std::chrono::steady_clock::now();
    c.ask("", "never", 3000, &closed);
    EXPECT_TRUE(closed);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(250));
  }
  {
    rtsp_client c(server.port());
    bool closed = false;
    const std::string bad = c.ask("GARBAGE\r\n\r\n", "\r\n\r\n", 3000, &closed);
    EXPECT_EQ(bad.rfind("RTSP/1.0 400", 0), 0u) << bad;
  }
  server.remove_session("zvrstream_1");
  EXPECT_EQ(describe(server.port(), "zvrstream_1").rfind("RTSP/1.0 404", 0), 0u);

  zvr_platform::rtsp_server second;
  EXPECT_FALSE(second.start("127.0.0.1", server.port(), why));
  EXPECT_FALSE(why.empty());
}

// The timeout counts whole requests: a byte now and then keeps nobody. And
// the server takes only so many clients; the others read the end at once.
TEST(RtspServer, StrayBytesKeepNoClientAndClientsPastTheBoundAreRefused) {
  zvr_platform::rtsp_server server(std::chrono::milliseconds(300));
  std::string why;
  ASSERT_TRUE(server.start("127.0.0.1", 0, why)) << why;
  {
    rtsp_client trickler(server.port());
    ASSERT_GE(trickler.fd, 0);
    const std::string request = "OPTIONS * RTSP/1.0\r\nCSeq: 1\r\n\r\n";
    const auto start = std::chrono::steady_clock::now();
    bool closed = false;
    std::string heard;
    for (std::size_t i = 0; i < request.size() && !closed; ++i)
      heard += trickler.ask(request.substr(i, 1), "never", 100, &closed);
    EXPECT_TRUE(closed) << "a byte every 100 ms kept the connection past its 300 ms";
    EXPECT_EQ(heard.find("200 OK"), std::string::npos) << heard;
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    EXPECT_LT(took.count(), 2000);
  }
  ASSERT_TRUE(eventually([&] { return server.client_count() == 0; }, 3000));

  zvr_platform::rtsp_server lasting;
  ASSERT_TRUE(lasting.start("127.0.0.1", 0, why)) << why;
  std::vector<std::unique_ptr<rtsp_client>> clients;
  // From as many peers as their share needs: each peer's slots are bounded too.
  const std::size_t share = zvr_platform::rtsp_server::max_clients_per_peer;
  std::vector<std::string> peers;
  for (std::size_t i = 0; i < zvr_platform::rtsp_server::max_clients + 4; ++i) {
    if (i % share == 0) peers.push_back("127.0.0." + std::to_string(2 + i / share));
    clients.push_back(std::make_unique<rtsp_client>(lasting.port(), peers.back().c_str()));
    ASSERT_GE(clients.back()->fd, 0) << peers.back();
  }
  ASSERT_TRUE(eventually([&] { return lasting.client_count() == zvr_platform::rtsp_server::max_clients; }, 3000))
      << lasting.client_count();
  std::size_t refused = 0, answered = 0;
  for (const auto& c : clients) {
    bool closed = false;
    const std::string answer = c->ask("OPTIONS * RTSP/1.0\r\nCSeq: 3\r\n\r\n", "\r\n\r\n", 3000, &closed);
    refused += closed && answer.empty();
    answered += answer.find("CSeq: 3") != std::string::npos;
  }
  EXPECT_EQ(refused, 4u);
  EXPECT_EQ(answered, zvr_platform::rtsp_server::max_clients);
}

// One peer address gets a few slots; the rest wait for other players, and a
// slot it gives back is its own again.
TEST(RtspServer, OnePeerTakesOnlyItsShareOfTheSlots) {
  zvr_platform::rtsp_server server;
  std::string why;
  ASSERT_TRUE(server.start("127.0.0.1", 0, why)) << why;
  const std::size_t share = zvr_platform::rtsp_server::max_clients_per_peer;
  ASSERT_LT(share, zvr_platform::rtsp_server::max_clients);
  const auto answered = [&](rtsp_client& c) {
    bool closed = false;
    const std::string answer = c.ask("OPTIONS * RTSP/1.0\r\nCSeq: 5\r\n\r\n", "\r\n\r\n", 3000, &closed);
    return answer.find("CSeq: 5") != std::string::npos;
  };
  std::vector<std::unique_ptr<rtsp_client>> greedy;
  for (std::size_t i = 0; i < zvr_platform::rtsp_server::max_clients; ++i) {
    greedy.push_back(std::make_unique<rtsp_client>(server.port(), "127.0.0.2"));
    ASSERT_GE(greedy.back()->fd, 0);
  }
  ASSERT_TRUE(eventually([&] { return server.client_count() == share; }, 3000)) << server.client_count();
  std::size_t served = 0;
  for (const auto& c : greedy) served += answered(*c);
  EXPECT_EQ(served, share);
  // Other players still get in, up to the whole bound.
  std::vector<std::unique_ptr<rtsp_client>> others;
  for (int i = 0; i < 3; ++i) {
    others.push_back(std::make_unique<rtsp_client>(server.port(), ("127.0.0." + std::to_string(3 + i)).c_str()));
    ASSERT_GE(others.back()->fd, 0);
    EXPECT_TRUE(answered(*others.back())) << "player " << i;
  }
  // The greedy peer's own slot, given back, is its own again.
  greedy.clear();
  ASSERT_TRUE(eventually([&] { return server.client_count() == others.size(); }, 3000)) << server.client_count();
  rtsp_client again(server.port(), "127.0.0.2");
  ASSERT_GE(again.fd, 0);
  EXPECT_TRUE(answered(again));
}

// ---- ports and threads, nothing sent ----

TEST(NetworkStream, PortsFollowConstructionOrderAndAreNeverReused) {
  auto a = std::make_unique<zvr_network_stream>();
  auto b = std::make_unique<zvr_network_stream>();
  auto c = std::make_unique<zvr_network_stream>();
  const int32_t first = a->rtp_port();
  EXPECT_EQ(b->rtp_port(), first + 2);
  EXPECT_EQ(c->rtp_port(), first + 4);
  b.reset();  // a thread still waiting for its size ends at once
  auto d = std::make_unique<zvr_network_stream>();
  EXPECT_EQ(d->rtp_port(), first + 6);
  EXPECT_TRUE(a->thread_running());
  std::string url, sdp, name;
  EXPECT_FALSE(a->announcement(url, sdp, name));
}

TEST(NetworkStream, EncoderMakesIntraPicturesOfAnySize) {
  zvr_platform::stream_encoder encoder;
  std::string why;
  EXPECT_FALSE(encoder.open("no_such_codec", 320, 240, 4608000, why));
  EXPECT_NE(why.find("no_such_codec"), std::string::npos);
  EXPECT_FALSE(encoder.open("mpeg2video", 4096, 4096, 4608000, why)) << "beyond what MPEG-2 carries";
  // Odd sides encode too (the dialog allows any size).
  ASSERT_TRUE(encoder.open("mpeg2video", 321, 241, 4608000, why)) << why;
  std::vector<uint8_t> small(321 * 241 * 4, 0x80);
  std::vector<uint8_t> picture;
  int64_t pts = -1;
  EXPECT_TRUE(encoder.encode(small.data(), true, picture, pts)) << encoder.last_error();
  ASSERT_TRUE(encoder.open("mpeg2video", 1920, 1080, 4608000, why)) << why;
  std::vector<uint8_t> noise(1920 * 1080 * 4);
  std::mt19937 random(7);
  for (auto& b : noise) b = static_cast<uint8_t>(random());
  pts = -1;
  ASSERT_TRUE(encoder.encode(noise.data(), true, picture, pts)) << encoder.last_error();
  EXPECT_GT(picture.size(), 307200u) << "a picture beyond the old send buffer";
  // A sequence header, then the picture: whole, not cut.
  ASSERT_GE(picture.size(), 4u);
  EXPECT_EQ(picture[0], 0x00);
  EXPECT_EQ(picture[3], 0xb3);
  EXPECT_EQ(pts, 0);
}

// ---- real streams in a namespace ----

class NetworkStreamNamespace : public keystone_gl_test {
 protected:
  bool run_inside(const char* test) {
    if (std::getenv(inside_variable)) return true;
    const std::string why = zvr_test::multicast_namespace_unavailable();
    if (!why.empty()) {
      skipped_ = why;
      return false;
    }
    EXPECT_TRUE(zvr_test::run_again_in_multicast_namespace(inside_variable, test)) << "the run inside the namespace failed";
    return false;
  }
  std::string skipped_;
};

// The pattern: a smooth colour field with a bright square, bottom row first as GL holds it.
std::vector<uint8_t> pattern(int w, int h) {
  std::vector<uint8_t> px(static_cast<std::size_t>(w) * h * 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = &px[(static_cast<std::size_t>(y) * w + x) * 4];
      const bool square = x >= 96 && x < 160 && y >= 80 && y < 144;
      p[0] = square ? 240 : static_cast<uint8_t>(x * 255 / (w - 1));
      p[1] = square ? 240 : static_cast<uint8_t>(y * 255 / (h - 1));
      p[2] = square ? 240 : static_cast<uint8_t>(128 + (x - y) / 4);
      p[3] = 255;
    }
  return px;
}

TEST_F(NetworkStreamNamespace, TwoGrabbersStreamAnnouncedSessionsThatPlayersOpen) {
  if (!run_inside("NetworkStreamNamespace.TwoGrabbersStreamAnnouncedSessionsThatPlayersOpen")) {
    if (!skipped_.empty()) GTEST_SKIP() << skipped_;
    return;
  }
  if (!zvr_test::on_path("ffprobe") || !zvr_test::on_path("ffmpeg")) GTEST_SKIP() << "ffmpeg missing";
  t_network_stream_settings settings;
  settings.base_port = 8888;
  settings.rtsp_port = 9000;
  zvr_network_stream::use_settings(settings);

  const int w = 320, h = 240;
  const std::vector<uint8_t> px = pattern(w, h);
  zvr_globalmediacache::clear_texture_pool();
  t_render_output output;
  output.output_texture = make_texture(w, h, px, GL_NEAREST);
  zvr_set_render_output(&output);

  const std::string folder = zvr_test::scratch_directory();
  // A grabber streams while it is in the editor's list.
  zvr_keystone_element_list list;
  auto first = std::make_shared<zvr_keystone2grabber_ipsink>();
  // Not announced yet: "Make SDP file" says so and writes nothing.
  EXPECT_FALSE(first->write_sdp_file(folder + "/early.sdp"));
  EXPECT_TRUE(log.contains("G013"));
  EXPECT_FALSE(std::ifstream(folder + "/early.sdp").good());

  t_network_grabber_settings s;
  s.width = w;
  s.height = h;
  first->apply_settings(s);
  EXPECT_EQ(first->stream(), nullptr) << "not listed: no stream";
  list.add(first);
  const auto step = [&](zvr_keystone2grabber_ipsink& g) {
    g.before_draw_and_render();
    zvr_globalmediacache::recycle_textures(1);
  };
  ASSERT_TRUE(eventually([&] { step(*first); return !first->session_name().empty(); }, 5000));
  EXPECT_EQ(first->session_name(), "zvrstream_1");
  EXPECT_EQ(first->rtp_port(), 8888);
  EXPECT_EQ(std::string(first->label.utf8_str()), "rtsp://127.0.0.1:9000/zvrstream_1");

  auto second = std::make_shared<zvr_keystone2grabber_ipsink>();
  t_network_grabber_settings s2 = s;
  s2.width = 160;
  s2.height = 120;
  second->apply_settings(s2);
  list.add(second);
  ASSERT_TRUE(eventually([&] { step(*second); return !second->session_name().empty(); }, 5000));
  EXPECT_EQ(second->session_name(), "zvrstream_2");
  EXPECT_EQ(second->rtp_port(), 8890);

  // Players: the grabbers keep handing frames over while they read.
  std::atomic<bool> done{false};
  std::string probe;
  std::thread player([&] {
    probe = run_output("timeout 20 ffprobe -v error -rtsp_transport udp_multicast -show_entries "
                       "stream=codec_name,width,height,r_frame_rate -of compact rtsp://127.0.0.1:9000/zvrstream_1");
    done = true;
  });
  while (!done) {
    step(*first);
    step(*second);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  player.join();
  EXPECT_NE(probe.find("codec_name=mpeg2video|width=320|height=240|r_frame_rate=25/1"), std::string::npos) << probe;

  const std::string sdp_file = folder + "/zvrstream_1.sdp";
  ASSERT_TRUE(first->write_sdp_file(sdp_file));
  EXPECT_FALSE(first->write_sdp_file(folder + "/no/such/folder/x.sdp"));
  EXPECT_TRUE(log.contains("G014"));
  const std::string raw = folder + "/frames.rgb";
  done = false;
  std::string decoded;
  player = std::thread([&] {
    decoded = run_output("timeout 20 ffmpeg -nostdin -v error -protocol_whitelist file,udp,rtp -i " + sdp_file +
                         " -frames:v 25 -f rawvideo -pix_fmt rgb24 -y " + raw);
    done = true;
  });
  while (!done) {
    step(*first);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  player.join();
  std::ifstream in(raw, std::ios::binary);
  const std::vector<uint8_t> frames((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::size_t frame_bytes = static_cast<std::size_t>(w) * h * 3;
  ASSERT_EQ(frames.size(), 25 * frame_bytes) << decoded;
  for (int f = 0; f < 25; ++f) {
    double squared = 0.0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        for (int c = 0; c < 3; ++c) {
          // The picture's top row is the pattern's last.
          const double a = frames[f * frame_bytes + (static_cast<std::size_t>(y) * w + x) * 3 + c];
          const double b = px[(static_cast<std::size_t>(h - 1 - y) * w + x) * 4 + c];
          squared += (a - b) * (a - b);
        }
    const double psnr = 10.0 * std::log10(255.0 * 255.0 / (squared / (w * h * 3.0) + 1e-9));
    EXPECT_GT(psnr, 30.0) << "frame " << f;
  }

  // Out of the list (an undo step still holding it): its session answers
  // 404 and its thread has ended when the removal returns. The thread is
  // woken, not left to its wait: well under 10 ms on an idle machine
  // (recorded); the bound only allows for a busy one.
  EXPECT_EQ(describe(9000, "zvrstream_1").rfind("RTSP/1.0 200", 0), 0u);
  const auto before = std::chrono::steady_clock::now();
  const std::shared_ptr<zvr_keystone2element> kept = list.remove(first.get());
  const auto took = std::chrono::steady_clock::now() - before;
  RecordProperty("destroy_us", static_cast<int>(std::chrono::duration_cast<std::chrono::microseconds>(took).count()));
  EXPECT_LE(took, std::chrono::milliseconds(500));
  EXPECT_EQ(first->stream(), nullptr);
  EXPECT_EQ(describe(9000, "zvrstream_1").rfind("RTSP/1.0 404", 0), 0u);
  EXPECT_EQ(describe(9000, "zvrstream_2").rfind("RTSP/1.0 200", 0), 0u) << "the other session stays";
  // Back in the list: the same name and port again.
  list.assign({first, second});
  ASSERT_TRUE(eventually([&] { step(*first); return !first->session_name().empty(); }, 5000));
  EXPECT_EQ(first->session_name(), "zvrstream_1");
  EXPECT_EQ(first->rtp_port(), 8888);
  list.remove(first.get());
  first.reset();

  // A new grabber is numbered by the live ones, but never takes a live name.
  // Its settings: a quarter-high strip in the middle of the output.
  auto third = std::make_shared<zvr_keystone2grabber_ipsink>();
  t_network_grabber_settings s3 = s2;
  s3.left = 0.25;
  s3.bottom = 0.25;
  s3.rect_width = 0.5;
  s3.rect_height = 0.25;
  third->apply_settings(s3);
  list.add(third);
  EXPECT_NEAR(third->transX, 0.5, 1e-9);
  EXPECT_NEAR(third->transY, 0.375, 1e-9);
  EXPECT_NEAR(third->base.pivots[1]->transX, -0.25, 1e-9);
  EXPECT_NEAR(third->base.pivots[2]->transY, -0.125, 1e-9);
  const t_network_grabber_settings shown = third->current_settings();
  EXPECT_TRUE(shown.size_fixed) << "a running stream keeps its size";
  EXPECT_EQ(shown.width, 160);
  EXPECT_NEAR(shown.left, 0.25, 1e-9);
  EXPECT_NEAR(shown.bottom, 0.25, 1e-9);
  EXPECT_NEAR(shown.rect_width, 0.5, 1e-9);
  EXPECT_NEAR(shown.rect_height, 0.25, 1e-9);
  ASSERT_TRUE(eventually([&] { step(*third); return !third->session_name().empty(); }, 5000));
  EXPECT_EQ(third->session_name(), "zvrstream_3");
  EXPECT_EQ(third->rtp_port(), 8892);
  EXPECT_EQ(describe(9000, "zvrstream_2").rfind("RTSP/1.0 200", 0), 0u);

  // Saved and loaded, a grabber streams again at its size and saves the same XML.
  const std::unique_ptr<TiXmlElement> saved_xml = saved(*third);
  auto loaded = std::make_unique<zvr_keystone2grabber_ipsink>();
  loaded->load_xml(saved_xml->FirstChildElement("Keystone2Grabber_IPSink"), 0);
  EXPECT_EQ(loaded->get_grab_size(), std::make_pair(160, 120));
  TiXmlPrinter a, b;
  saved_xml->Accept(&a);
  saved(*loaded)->Accept(&b);
  EXPECT_EQ(zvr_ctest::without_ids(a.CStr()), zvr_ctest::without_ids(b.CStr()));
  // Without its element part it loads no size and never streams.
  auto bare = std::make_unique<zvr_keystone2grabber_ipsink>();
  const auto doc = parsed("<Keystone2Grabber_IPSink grabsize_x=\"64\" grabsize_y=\"48\"/>");
  bare->load_xml(doc->FirstChildElement(), 0);
  EXPECT_EQ(bare->get_grab_size(), std::make_pair(0, 0));

  list.clear();
  second.reset();
  third.reset();
  zvr_set_render_output(nullptr);
  zvr_globalmediacache::clear_texture_pool();
}

TEST_F(NetworkStreamNamespace, LargePicturesGoOutWholeAndAFailedPictureIsSkipped) {
  if (!run_inside("NetworkStreamNamespace.LargePicturesGoOutWholeAndAFailedPictureIsSkipped")) {
    if (!skipped_.empty()) GTEST_SKIP() << skipped_;
    return;
  }
  // A receiver joined to the group.
  const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
  const int on = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  const int buffer = 8 << 20;
  setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(7000);
  a.sin_addr.s_addr = htonl(INADDR_ANY);
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ip_mreq join{};
  inet_pton(AF_INET, "239.255.42.42", &join.imr_multiaddr);
  join.imr_interface.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(setsockopt(fd, IPPROTO_IP, IP_ADD_MEMBERSHIP, &join, sizeof join), 0);

  zvr_platform::stream_encoder encoder;
  std::string why;
  ASSERT_TRUE(encoder.open("mpeg2video", 1920, 1080, 4608000, why)) << why;
  std::vector<uint8_t> noise(1920 * 1080 * 4);
  std::mt19937 random(3);
  for (auto& b : noise) b = static_cast<uint8_t>(random());
  std::vector<uint8_t> picture;
  int64_t pts = 0;
  ASSERT_TRUE(encoder.encode(noise.data(), true, picture, pts));
  ASSERT_GT(picture.size(), 307200u);
  zvr_platform::rtp_multicast_sender sender;
  ASSERT_TRUE(sender.open(encoder, "239.255.42.42", 7000, 7, why)) << why;
  ASSERT_TRUE(sender.send(picture, pts));

  // RTP header 12 bytes and the 4-byte MPEG video header in every datagram;
  // the marker bit on the picture's last.
  std::size_t payload = 0;
  bool marker = false;
  while (!marker) {
    pollfd p{fd, POLLIN, 0};
    ASSERT_GT(::poll(&p, 1, 2000), 0) << "received " << payload << " of " << picture.size();
    uint8_t d[2048];
    const ssize_t n = ::recv(fd, d, sizeof d, 0);
    ASSERT_GT(n, 16);
    EXPECT_EQ(d[1] & 0x7f, 32);
    payload += static_cast<std::size_t>(n) - 16;
    marker = (d[1] & 0x80) != 0;
  }
  EXPECT_EQ(payload, picture.size()) << "the picture is sent whole";
  ::close(fd);

  // A stream whose pictures fail for a while goes on afterwards.
  t_network_stream_settings settings;
  settings.base_port = 7100;
  settings.rtsp_address = "127.0.0.1";
  settings.rtsp_port = 9000;
  zvr_network_stream::use_settings(settings);
  zvr_network_stream stream;
  stream.fail_next_encodes(3);
  stream.start(64, 48);
  EXPECT_TRUE(eventually([&] { return stream.pictures_sent() >= 3; }, 5000));
  EXPECT_EQ(stream.failed_encodes(), 3u);
  wxLog::FlushActive();  // the stream's thread reports through the main thread's log
  EXPECT_TRUE(log.contains("G012"));
}

TEST_F(NetworkStreamNamespace, AServerThatCannotListenIsReported) {
  if (!run_inside("NetworkStreamNamespace.AServerThatCannotListenIsReported")) {
    if (!skipped_.empty()) GTEST_SKIP() << skipped_;
    return;
  }
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(9000);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ASSERT_EQ(::listen(fd, 1), 0);
  t_network_stream_settings settings;
  settings.rtsp_address = "127.0.0.1";
  zvr_network_stream::use_settings(settings);
  zvr_network_stream stream;
  stream.start(64, 48);
  EXPECT_TRUE(eventually([&] { return !stream.thread_running(); }, 5000));
  wxLog::FlushActive();
  EXPECT_TRUE(log.contains("G010"));
  EXPECT_FALSE(zvr_network_stream::server_listening());
  ::close(fd);
}

}  // namespace
}  // namespace zvr_ktest
