// The receive thread and the per-frame drain over real UDP on 127.0.0.1,
// with liblo's oscsend as a peer where it is installed.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "log_capture.h"
#include "osc_dispatch_support.h"

namespace {

using namespace zvr_test;

// Datagrams from a socket of the test's own to the module's port on 127.0.0.1.
class udp_sender {
 public:
  udp_sender() : fd_(::socket(AF_INET, SOCK_DGRAM, 0)) {}
  ~udp_sender() {
    if (fd_ >= 0) ::close(fd_);
  }
  udp_sender(const udp_sender&) = delete;
  udp_sender& operator=(const udp_sender&) = delete;
  bool send(int port, const std::vector<char>& bytes, const char* address = "127.0.0.1") const {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    ::inet_pton(AF_INET, address, &to.sin_addr);
    to.sin_port = htons(static_cast<uint16_t>(port));
    return ::sendto(fd_, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to) ==
           static_cast<ssize_t>(bytes.size());
  }

 private:
  int fd_;
};

class OscReceive : public osc_dispatch_fixture {
 protected:
  // The bound port of the module's receive thread; fails the test when it does not run.
  int receive_port() {
    const zvr_oscthread* thread = module().receive_thread();
    if (!thread) {
      ADD_FAILURE() << "no receive thread";
      return 0;
    }
    EXPECT_EQ(thread->wait_until_started(std::chrono::seconds(5)), zvr_oscthread::state::running);
    return thread->bound_port();
  }
  // Frames until the queue has brought `done` about.
  bool frames_until(const std::function<bool()>& done) {
    return eventually([&] {
      module().process_frame();
      return done();
    });
  }
};

TEST_F(OscReceive, DatagramsReachTheWidgetInTheFrame) {
  recording_widget& w = widget("/zvr/w");
  const int port = receive_port();
  ASSERT_GT(port, 0);
  udp_sender sender;
  ASSERT_TRUE(sender.send(port, message_f("/zvr/w", 0.25f)));
  // Not before the frame: the thread only queues.
  ASSERT_TRUE(eventually([&] { return module().queued_packets() == 1; }));
  EXPECT_EQ(w.received, 0);
  module().process_frame();
  EXPECT_FLOAT_EQ(w.getValue(), 0.25f);
  EXPECT_EQ(module().queued_packets(), 0u);
}

// Through the program's own resolver (here nothing resolves): the first
// message to an address that answers nothing is dispatched and logged, those
// after it are counted by the receive thread and never queued, and the
// summary says how many.
TEST_F(OscReceive, AnAddressThatAnswersNothingIsCountedWithoutBeingQueued) {
  osc_links().resolve_widget = nullptr;
  const int port = receive_port();
  ASSERT_GT(port, 0);
  udp_sender sender;
  log_capture log;
  ASSERT_TRUE(sender.send(port, message_f("/zvr/nothing/here", 0.5f)));
  ASSERT_TRUE(frames_until([&] { return log.contains("could not resolve /zvr/nothing/here"); }));
  for (int i = 0; i < 50; ++i) ASSERT_TRUE(sender.send(port, message_f("/zvr/nothing/here", 0.5f)));
  // A message that must be queued, after them: once it is, they were seen.
  ASSERT_TRUE(sender.send(port, message_bare("#not/remembered")));
  ASSERT_TRUE(eventually([&] { return module().queued_packets() == 1; })) << module().queued_packets();
  EXPECT_TRUE(frames_until([&] {
    return log.contains("IO048: OSC: 50 more messages to unknown addresses in the last ") &&
           log.contains(", the first to /zvr/nothing/here");
  }));
}

TEST_F(OscReceive, OscsendIsHeard) {
  if (std::system("command -v oscsend >/dev/null 2>&1") != 0) GTEST_SKIP() << "oscsend (liblo-tools) missing";
  recording_widget& w = widget("/zvr/render/opacity");
  const int port = receive_port();
  ASSERT_GT(port, 0);
  const std::string command = "oscsend 127.0.0.1 " + std::to_string(port) + " /zvr/render/opacity sf MSGID9 0.625";
  ASSERT_EQ(std::system(command.c_str()), 0);
  ASSERT_TRUE(frames_until([&] { return w.received > 0; }));
  EXPECT_FLOAT_EQ(w.getValue(), 0.625f);
  EXPECT_EQ(w.last_caller, "MSGID9");
}

TEST_F(OscReceive, TheProgramsLargestPacketArrivesWholeAndALongerOneIsDropped) {
  recording_widget& w = widget("/zvr/trackmanager");
  const int port = receive_port();
  ASSERT_GT(port, 0);
  // A blob that fills the 8192-byte buffer as a track snapshot may.
  const auto largest = [](std::size_t blob_size) {
    const std::vector<char> blob(blob_size, 'x');
    return packet_of([&](osc::OutboundPacketStream& p) {
      p << osc::BeginBundleImmediate << osc::BeginMessage("/zvr/trackmanager")
        << osc::Blob(blob.data(), static_cast<osc::osc_bundle_element_size_t>(blob.size())) << osc::EndMessage
        << osc::EndBundle;
    });
  };
  std::vector<char> whole = largest(8192 - 60);
  ASSERT_GT(whole.size(), 8100u);
  ASSERT_LE(whole.size(), 8192u);
  udp_sender sender;
  ASSERT_TRUE(sender.send(port, whole));
  ASSERT_TRUE(frames_until([&] { return w.received == 1; }));
  EXPECT_EQ(module().dropped_datagrams(), 0u);

  std::vector<char> longer(8196, '\0');
  std::copy(whole.begin(), whole.end(), longer.begin());
  log_capture log;
  ASSERT_TRUE(sender.send(port, longer));
  ASSERT_TRUE(eventually([&] { return module().dropped_datagrams() == 1; }));
  module().process_frame();
  EXPECT_EQ(w.received, 1);
  // The thread counts the drop before its record is queued; its records
  // reach the log on the main thread.
  EXPECT_TRUE(eventually([&] {
    wxLog::FlushActive();
    return log.contains("IO017: OSC datagram of 8196 bytes from 127.0.0.1:");
  }));
}

TEST_F(OscReceive, ATakenPortIsReportedAfterTheStartLine) {
  udp_listener taken;
  ASSERT_TRUE(taken.ok());
  osc.reset();
  config().set_int("/osc/receiving/", "port", taken.port());
  log_capture log;
  zvr_osc& m = module();
  ASSERT_NE(m.receive_thread(), nullptr);
  EXPECT_EQ(m.receive_thread()->wait_until_started(std::chrono::seconds(5)), zvr_oscthread::state::failed);
  wxLog::FlushActive();
  const auto records = log.records();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].text, "Started listening osc on port " + std::to_string(taken.port()));
  EXPECT_EQ(records[1].text, "OSC init error: unable to bind udp socket\n (Port already in use?)");
}

TEST_F(OscReceive, TheListenAddressSettingKeepsTheInputToThatAddress) {
  recording_widget& w = widget("/zvr/w");
  osc.reset();
  config().set_string("/network/", "listen_address", "127.0.0.2");
  log_capture log;
  const int port = receive_port();
  ASSERT_GT(port, 0);
  udp_sender sender;
  // Another address of this machine is not listened on.
  ASSERT_TRUE(sender.send(port, message_f("/zvr/w", 0.5f), "127.0.0.1"));
  ASSERT_TRUE(sender.send(port, message_f("/zvr/w", 0.25f), "127.0.0.2"));
  ASSERT_TRUE(frames_until([&] { return w.received > 0; }));
  for (int i = 0; i < 20; ++i) module().process_frame();
  EXPECT_EQ(w.received, 1);
  EXPECT_FLOAT_EQ(w.getValue(), 0.25f);
  EXPECT_TRUE(log.contains(" of 127.0.0.2"));

  // A listen address that is no address keeps the input closed, never open to all.
  osc.reset();
  config().set_string("/network/", "listen_address", "my-laptop");
  EXPECT_EQ(module().receive_thread(), nullptr);
  EXPECT_TRUE(log.contains("IO046: OSC input stays closed: the listen address my-laptop is no IPv4 address"));
  osc.reset();
  config().set_string("/network/", "listen_address", "");
}

TEST_F(OscReceive, ReceiveOffMakesNoThreadAndFramesStillSend) {
  osc.reset();
  config().set_bool("/osc/", "receive", false);
  udp_listener listener;
  ASSERT_TRUE(listener.ok());
  all_destinations_to(listener);
  config().set_bool("/osc/", "sendingreply", true);
  log_capture log;
  zvr_osc& m = module();
  EXPECT_EQ(m.receive_thread(), nullptr);
  EXPECT_FALSE(log.contains("Started listening"));

  // The live sign: due from 1000 ms of the clock on, at most once per 1000
  // ms, whatever the frame time does (a step back by far, a stand-still);
  // it carries the frame time.
  struct {
    int32_t wall_ms;
    double frame_ms;
    bool sent;
  } frames[] = {{999, 999, false},    {1000, 1000, true},  {1500, 1500, false}, {1999, 1999, false},
                {2000, 2000, true},   {2999, 2999, false}, {3000, 100, true},   {3500, 150, false},
                {4000, 150, true},    {5000, 150, true},   {5999, 3600063, false}, {6000, 3600063, true},
                {7000, 20, true}};
  for (const auto& f : frames) {
    zvr_clock::set_ms(f.wall_ms);
    set_frame_time(f.frame_ms);
    m.process_frame();
    const std::vector<char> got = listener.receive(f.sent ? 2000 : 50);
    if (!f.sent) {
      EXPECT_TRUE(got.empty()) << f.wall_ms;
      continue;
    }
    const auto messages = bundle_messages(got);
    ASSERT_EQ(messages.size(), 1u) << f.wall_ms;
    auto a = messages[0].ArgumentsBegin();
    EXPECT_STREQ((a++)->AsString(), "livesign");
    EXPECT_EQ((a++)->AsInt32(), static_cast<int32_t>(f.frame_ms));
  }
  EXPECT_EQ(m.last_livesign_time, 7000);
}

TEST_F(OscReceive, TimeSignalAtFrameRateZeroAndNotWhileHeld) {
  udp_listener listener;
  ASSERT_TRUE(listener.ok());
  all_destinations_to(listener);
  config().set_bool("/osc/broadcast/", "timesync", true);
  struct {
    int framerate;
    int32_t hold_frames;
    int64_t sent;  // -1: none
  } cases[] = {{25, 0, 10040}, {30, 0, 10033}, {0, 0, 10040}, {-5, 0, 10040}, {25, 3, -1}};
  for (const auto& c : cases) {
    config().set_int("/performance/", "framerate", c.framerate);
    hold = c.hold_frames;
    set_frame_time(10000.0);
    zvr_clock::set_ms(10000.0);
    module().last_livesign_time = 10000;  // no live sign in the way
    module().process_frame();
    const std::vector<char> got = listener.receive(c.sent < 0 ? 100 : 2000);
    if (c.sent < 0) {
      EXPECT_TRUE(got.empty());
      continue;
    }
    const auto messages = bundle_messages(got);
    ASSERT_EQ(messages.size(), 1u) << c.framerate;
    EXPECT_STREQ(messages[0].AddressPattern(), "/zvr/broadcast");
    auto a = messages[0].ArgumentsBegin();
    EXPECT_STREQ((a++)->AsString(), "time_signal");
    EXPECT_EQ((a++)->AsInt64(), c.sent) << c.framerate;
  }
}

TEST_F(OscReceive, AFullQueueDropsWithACountUntilTheFrameDrainsIt) {
  const std::vector<char> packet(8192, '\0');
  const std::size_t fit = zvr_osc::queue_byte_limit / packet.size();
  for (std::size_t i = 0; i < fit; ++i) module().enqueue_packet(packet.data(), packet.size(), {loopback(2), 1});
  EXPECT_EQ(module().dropped_datagrams(), 0u);
  module().enqueue_packet(packet.data(), packet.size(), {loopback(2), 1});
  EXPECT_EQ(module().dropped_datagrams(), 1u);
  EXPECT_EQ(module().queued_packets(), fit);
  module().process_frame();  // all-zero packets: malformed, counted too
  EXPECT_EQ(module().queued_packets(), 0u);
  module().enqueue_packet(packet.data(), packet.size(), {loopback(2), 1});
  EXPECT_EQ(module().queued_packets(), 1u);
}

TEST_F(OscReceive, ModuleStopsItsThreadWithPacketsStillQueued) {
  const int port = receive_port();
  ASSERT_GT(port, 0);
  udp_sender sender;
  for (int i = 0; i < 20; ++i) ASSERT_TRUE(sender.send(port, message_f("/zvr/w", 0.5f)));
  ASSERT_TRUE(eventually([&] { return module().queued_packets() > 0; }));
  const auto before = std::chrono::steady_clock::now();
  osc.reset();
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(2));
}

}  // namespace
