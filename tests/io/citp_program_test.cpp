// The running program as a media server: "open_citp" makes the start-up's
// DMX device bring CITP up, and a console streams the output renderer's
// preview. The beacon multicasts, so this runs only inside the namespace of
// CitpInit.RunsInNetworkNamespacesOfItsOwn (citp_init_test.cpp).
#include "citp_test_support.h"

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app_session.h"
#include "core/process_state.h"
#include "core/zvr_clock.h"
#include "io/io_dmx_citp.h"
#include "io/io_dmx_citp_mediaserver.h"
#include "log_capture.h"
#include "net/citp_peer.h"
#include "test_environment.h"

namespace zvr_citp_test {
namespace {

// Starts the whole program with CITP switched on and talks to it as a console over TCP on port
// 60000. SetUp writes the settings and sets the clock, and each test then starts its own session.
// The program advances only while a test pumps it, so waiting for an answer always means running
// frames through frame(). One test checks a streamed preview picture, the other how connection
// places are limited and freed again.
class CitpProgram : public zvr_test::app_session_test {
 protected:
  void SetUp() override {
    app_session_test::SetUp();
    const char* kind = std::getenv("ZVR_CITP_NETNS");
    // A skip here keeps the test body from running, but TearDown still runs, so it has to cope
    // with a session that was never made.
    if (!kind || std::string(kind) != "route") GTEST_SKIP() << "runs inside the namespace of CitpInit";
    if (!zvr_test::have_display()) GTEST_SKIP() << "no X display";
    // Written before a test starts its session, so that the start-up reads them. The render size
    // of 64x36 differs from the 160x120 a console asks for below, so a correct preview must have
    // been scaled.
    zvr_test::write_settings({{"/io/dmx/artnet/", "open_citp", "1"},
                              {"/io/dmx/artnet/", "open_artnet", "0"},
                              {"/io/dmx/", "connectonstart", "0"},
                              {"/io/dmx/artnet/", "networkinterface", "127.0.0.1"},
                              {"/io/dmx/artnet/", "citp_tcp_port", "60000"},
                              {"/windows/out/", "use_different_rendersize", "1"},
                              {"/windows/out/", "rendersizeX", "64"},
                              {"/windows/out/", "rendersizeY", "36"}});
    zvr_clock::set_ms(30000.0);
  }
  void TearDown() override {
    // The session ends while the set clock is still in force; only then is the clock released.
    session_.reset();
    zvr_clock::release();
    app_session_test::TearDown();
  }
  // Steps the clock by 40 ms, which is 25 frames a second, and pumps until the frame counter has
  // moved. Returns false if pumping gave up first.
  bool frame() {
    const int32_t before = frame_counter;
    zvr_clock::step_ms(40.0);
    return zvr_test::pump_until([&] { return frame_counter > before; });
  }

  std::unique_ptr<zvr_test::app_session> session_;
};

TEST_F(CitpProgram, ConsoleStreamsOneFrameOfTheOutputForARequestWithoutTimeout) {
  session_ = std::make_unique<zvr_test::app_session>();
  ASSERT_TRUE(session_->start());
  ASSERT_TRUE(zvr_test::pump_until([] { return canvas_width > 0; }));
  ASSERT_NE(citp_media_server(), nullptr);

  console_peer console(60000);
  ASSERT_TRUE(console.connected());
  const auto pump = [this] { frame(); };
  std::vector<t_bytes> got;
  ASSERT_TRUE(console.send(pnam("Desk")));
  // The name brings two answers, PNam and SInf. They are kept in the same list as the later
  // messages, because the SInf is looked for only at the end.
  for (const t_bytes& m : console.receive(pump, 2)) got.push_back(m);
  ASSERT_TRUE(console.send(rqst(0, 160, 120, 0)));
  // Until the frame came (a busy machine may take seconds over the frames
  // it needs), then a second more in which no other may come.
  const auto has_frame = [&got] {
    for (const t_bytes& m : got)
      if (type_of(m) == "StFr") return true;
    return false;
  };
  // The limit is checked between rounds of 500 ms, so the wait can run slightly past 20 seconds.
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!has_frame() && std::chrono::steady_clock::now() < give_up)
    for (const t_bytes& m : console.receive(pump, 0, 500)) got.push_back(m);
  for (const t_bytes& m : console.receive(pump, 0, 1000)) got.push_back(m);

  std::vector<t_bytes> frames;
  bool answered = false;
  for (const t_bytes& m : got) {
    if (type_of(m) == "StFr") frames.push_back(m);
    if (type_of(m) == "SInf") answered = true;
  }
  EXPECT_TRUE(answered);
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(get16(frames[0], 32), 160);
  EXPECT_EQ(get16(frames[0], 34), 120);
  // The JPEG's length is a 16-bit field at byte 36 and its data starts at 38, so a picture of 5000
  // bytes makes a message of 5038.
  const std::size_t size = get16(frames[0], 36);
  ASSERT_EQ(frames[0].size(), 38 + size);
  temp_folder folder;
  const std::string file = folder.path() + "/output.jpg";
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(frames[0].data() + 38),
                                              static_cast<std::streamsize>(size));
  // Reads the size from the picture itself, since the width and height fields checked above could
  // be right around a wrong JPEG.
  EXPECT_EQ(run_output("identify -format '%m %wx%h' '" + file + "'"), "JPEG 160x120");

  session_->close();
  // Closing the session must take the media server down, even though the session object lives on
  // until TearDown.
  EXPECT_EQ(citp_media_server(), nullptr);
}

// Hosts that connect and trickle a message a byte a second cannot keep the
// consoles out: one address gets two places, and a connection that sends no
// whole message within the deadline is closed, after which a console that
// was refused connects again and is answered.
TEST_F(CitpProgram, TricklingHostsAreClosedAndARefusedConsoleIsThenAnswered) {
  session_ = std::make_unique<zvr_test::app_session>();
  ASSERT_TRUE(session_->start());
  ASSERT_TRUE(zvr_test::pump_until([] { return canvas_width > 0; }));
  CITP_Peer* peer = citp_peer();
  ASSERT_NE(peer, nullptr);
  zvr_test::log_capture log;
  // Runs frames until the condition holds or the time is up. The condition is asked once more at
  // the end, so a last frame that fulfils it still counts.
  const auto frames_until = [this](const std::function<bool()>& done, int seconds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!done() && std::chrono::steady_clock::now() < until) frame();
    return done();
  };

  // Two connections from each of four hosts take every place.
  std::vector<std::unique_ptr<console_peer>> tricklers;
  for (int host = 2; host <= 5; ++host)
    for (int k = 0; k < 2; ++k) {
      tricklers.push_back(std::make_unique<console_peer>(60000, ("127.0.0." + std::to_string(host)).c_str()));
      ASSERT_TRUE(tricklers.back()->connected());
      const std::size_t expected = tricklers.size();
      // Waiting for each connection to be counted before opening the next keeps the expected
      // number exact.
      ASSERT_TRUE(frames_until([&] { return peer->connection_count() == expected; }, 10)) << expected;
      // With two places taken the peer still has room, so this refusal can come only from the
      // limit for one address.
      if (expected == 2) {
        console_peer third(60000, "127.0.0.2");
        // Connecting succeeds even for a console that will be refused: the system completes the
        // TCP handshake before the program turns the connection away.
        ASSERT_TRUE(third.connected());
        ASSERT_TRUE(frames_until([&] { return log.contains("IO060: CITP: console at 127.0.0.2 refused"); }, 10));
      }
    }
  const auto trickle_start = std::chrono::steady_clock::now();
  {
    // This address holds no place yet, so it is refused because the peer is full, which is logged
    // under a different code, IO045 instead of IO060.
    console_peer desk(60000, "127.0.0.1");
    ASSERT_TRUE(desk.connected());
    ASSERT_TRUE(frames_until([&] { return log.contains("IO045: CITP: console at 127.0.0.1 refused"); }, 10));
  }
  EXPECT_EQ(peer->connection_count(), CITP_Peer::max_connections);

  // A byte a second from each until the peer closes them.
  const t_bytes message = pnam("Trickle");
  std::size_t sent = 0;
  auto next_byte = std::chrono::steady_clock::now();
  // Called between frames: sends the next byte when it is due, reads briefly from each open
  // connection, then reports whether all are closed.
  const auto all_closed = [&] {
    if (std::chrono::steady_clock::now() >= next_byte && sent < message.size()) {
      for (const auto& t : tricklers) t->send(t_bytes{message[sent]});
      ++sent;
      // Counted from the planned time and not from now, so slow frames do not stretch the pace of
      // one byte a second.
      next_byte += std::chrono::seconds(1);
    }
    for (const auto& t : tricklers)
      if (!t->closed()) t->receive([] {}, 0, 1);
    for (const auto& t : tricklers)
      if (!t->closed()) return false;
    return true;
  };
  ASSERT_TRUE(frames_until(all_closed, 30)) << peer->connection_count() << " connections left";
  const double held_s =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - trickle_start).count();
  EXPECT_LT(sent, message.size()) << "closed before any message was whole";
  // The start was taken after the last connection was made, so the measured time can fall a little
  // short of the deadline. With 5 s, at least 4.5 s must have passed.
  EXPECT_GE(held_s, 0.9 * CITP_Peer::message_deadline.count() / 1000.0);
  EXPECT_TRUE(log.contains("IO061: CITP: the console at 127.0.0.3 sent no whole message within 5 s"));
  EXPECT_EQ(peer->connection_count(), 0u);

  // The address refused earlier connects again, now that every place is free.
  console_peer desk(60000, "127.0.0.1");
  ASSERT_TRUE(desk.connected());
  ASSERT_TRUE(desk.send(pnam("Desk")));
  bool answered = false;
  for (const t_bytes& m : desk.receive([this] { frame(); }, 2, 10000))
    if (type_of(m) == "SInf") answered = true;
  EXPECT_TRUE(answered) << "the console's name is answered with the server's information";
  session_->close();
}

}  // namespace
}  // namespace zvr_citp_test
