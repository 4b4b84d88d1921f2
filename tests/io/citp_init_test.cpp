// The CITP start-up of the DMX device with its real beacon. The beacon
// multicasts, so these tests run only in network namespaces that the outer
// test makes (loopback alone, with or without a multicast route); run
// directly they skip. The console and the capture stay on 127.0.0.1 and the
// namespace's own loopback.
#include "citp_test_support.h"

#include <GL/glew.h>

#include <sys/wait.h>

#include <memory>

#include "gl/framebuffer_object.h"
#include "clips/clip_links.h"
#include "core/config.h"
#include "core/gl_state_cache.h"
#include "core/process_state.h"
#include "core/singleton.h"
#include "gl_test_window.h"
#include "io/io_dmx.h"
#include "io/io_dmx_citp.h"
#include "io/io_dmx_citp_mediaserver.h"
#include "log_capture.h"
#include "media/globalmediacache.h"
#include "net/msex_handler.h"
#include "preview/previewable.h"
#include "test_environment.h"
#include "widgets/widget.h"
#include "widgets/widget_registry.h"
#include "widgets/widget_resolver.h"
#include "widgets/widget_resolver_links.h"

namespace zvr_citp_test {
namespace {

// Starts the CITP side of the DMX device and watches it from outside, as a multicast listener and
// as a console on TCP port 60000. The outer test launches this program twice in fresh network
// namespaces, and the variable named here tells the inner tests which kind they are in. The
// fixture writes the settings before a test creates the device, and destroys the device before it
// releases the configuration. Tests call citp_init and then run frames through dispatch_events
// while the console waits for messages. The beacon, peer and media server are reached through
// global accessors, which must give null once the device is gone or its start has failed.
const char* k_namespace_env = "ZVR_CITP_NETNS";

// The whole value is compared, so "noroute" does not pass for "route"; an unset variable gives
// false.
bool in_namespace(const char* kind) {
  const char* v = std::getenv(k_namespace_env);
  return v && std::string(v) == kind;
}

// This is a macro because GTEST_SKIP returns from the function it stands in: inside a helper
// function it would leave only the helper, and the test would go on. The do-while makes it a
// single statement.
#define ZVR_REQUIRE_NAMESPACE(kind)                                                                  \
  do {                                                                                               \
    if (!in_namespace(kind)) GTEST_SKIP() << "runs inside the namespaces of CitpInit.RunsInNetwork..."; \
  } while (0)

// Runs this test program again inside a new network namespace.
std::string run_in_namespace(const std::string& setup, const char* kind, const char* filter, int& status) {
  char self[4096] = {};
  const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  // On this and the other early return, status keeps the value the caller gave it.
  if (n <= 0) return "";
  const std::string command = "unshare -n sh -c '" + setup + " && " + k_namespace_env + "=" + kind + " exec " +
                              std::string(self, static_cast<std::size_t>(n)) + " --gtest_filter=" + filter +
                              "' 2>&1";
  std::string out;
  FILE* p = ::popen(command.c_str(), "r");
  if (!p) return "";
  char buffer[4096];
  // The output is read to its end before pclose waits, since a child blocked on a full pipe would
  // never exit.
  std::size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, got);
  status = ::pclose(p);
  return out;
}

TEST(CitpInit, RunsInNetworkNamespacesOfItsOwn) {
  // Without a user namespace of its own, unshare -n needs administrative rights, so for an
  // ordinary user this test ends as skipped.
  if (std::system("unshare -n true >/dev/null 2>&1") != 0) GTEST_SKIP() << "no network namespaces here";
  struct t_run {
    const char* setup;
    const char* kind;
    const char* filter;
  };
  for (const t_run& run : {t_run{"ip link set lo up && ip route add 224.0.0.0/4 dev lo", "route", "CitpInNamespace.*:CitpProgram.*"},
                           t_run{"ip link set lo up", "noroute", "CitpWithoutMulticastRoute.*"}}) {
    // -1 stands for a run that never started. Its low seven bits are all set, so WIFEXITED is
    // false and the check below fails.
    int status = -1;
    const std::string out = run_in_namespace(run.setup, run.kind, run.filter, status);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << out;
    // The program prints this line even when every test was skipped, which is why the next check
    // is needed too.
    EXPECT_NE(out.find("[  PASSED  ]"), std::string::npos) << out;
    EXPECT_NE(out.find("[       OK ]"), std::string::npos) << out;  // not everything skipped
  }
}

// The settings a DMX device needs to stay off every network but the CITP one.
class citp_device_fixture : public ::testing::Test {
 protected:
  // Runs before any device exists, so the device is built with these values. "open_citp" is off to
  // leave the start-up to the test, which calls citp_init itself.
  void SetUp() override {
    cfg = Singleton<zvr_config>::request();
    cfg->set_bool("/io/dmx/artnet/", "open_artnet", false);
    cfg->set_bool("/io/dmx/", "connectonstart", false);
    cfg->set_bool("/io/dmx/artnet/", "open_citp", false);
    cfg->set_int("/io/dmx/artnet/", "citp_tcp_port", 60000);
    cfg->set_string("/io/dmx/artnet/", "citp_name", "Zorvander Mediaserver");
    cfg->set_string("/io/dmx/artnet/", "networkinterface", "127.0.0.1");
    cfg->set_string("/windows/misc/preload", "media_base_lib_path", wxString::FromUTF8(footage.path()));
  }
  void TearDown() override {
    // The device goes first, so that the configuration is still held while its destructor runs.
    dmx.reset();
    Singleton<zvr_config>::release();
  }
  // Frames of the DMX device while the console waits for count messages.
  std::vector<t_bytes> ask(console_peer& console, const t_bytes& request, std::size_t count, int timeout_ms = 3000) {
    // An empty request sends nothing and only collects messages.
    if (!request.empty()) {
      EXPECT_TRUE(console.send(request));
    }
    return console.receive(
        [this] {
          // Each waiting step counts as one frame: the counter moves on before the device does its
          // work for it.
          ++frame_counter;
          dmx->dispatch_events();
        },
        count, timeout_ms);
  }
  // The console connected and accepted.
  std::unique_ptr<console_peer> connect() {
    // citp_init must have succeeded before this, as the peer is used without a null check. The
    // system completes the TCP connection before the program accepts it, so being connected is not
    // enough: frames run until the peer reports the connection, for at most 500 rounds of 2 ms,
    // about a second.
    auto console = std::make_unique<console_peer>(60000);
    EXPECT_TRUE(console->connected());
    for (int i = 0; i < 500 && !citp_peer()->has_connection(); ++i) {
      dmx->dispatch_events();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_TRUE(citp_peer()->has_connection());
    return console;
  }

  temp_folder footage;
  zvr_config* cfg = nullptr;
  std::unique_ptr<zvr_iodmx> dmx;
};

// A UDP socket in the PLoc group, inside the namespace.
class ploc_listener {
 public:
  ploc_listener() {
    fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    // Lets several UDP sockets share port 4809, provided each of them sets this option before its
    // bind.
    setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(4809);
    a.sin_addr.s_addr = htonl(INADDR_ANY);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ip_mreq group{};
    inet_pton(AF_INET, "224.0.0.180", &group.imr_multiaddr);
    // Leaves the interface to the system, which looks for a route to the group. This listener
    // therefore belongs in the namespace with the multicast route.
    group.imr_interface.s_addr = htonl(INADDR_ANY);
    setsockopt(fd_, IPPROTO_IP, IP_ADD_MEMBERSHIP, &group, sizeof group);
  }
  ~ploc_listener() { ::close(fd_); }
  // A copy would close the same descriptor a second time.
  ploc_listener(const ploc_listener&) = delete;
  ploc_listener& operator=(const ploc_listener&) = delete;
  // A timeout, a failed poll and a failed receive all give an empty result, so callers check the
  // size before reading any field.
  t_bytes receive(int timeout_ms) const {
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, timeout_ms) <= 0) return {};
    t_bytes b(2048);
    const ssize_t n = ::recv(fd_, b.data(), b.size(), 0);
    b.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    return b;
  }

 private:
  int fd_ = -1;
};

using CitpInNamespace = citp_device_fixture;
using CitpWithoutMulticastRoute = citp_device_fixture;
using CitpInitSettings = citp_device_fixture;

TEST_F(CitpInNamespace, InitBuildsBeaconPeerAndServerOnTheDefaultPortAndTheDeviceEndsThem) {
  ZVR_REQUIRE_NAMESPACE("route");
  // Joins the group before the device starts, so that the first announcement cannot be missed.
  ploc_listener ploc;
  zvr_test::log_capture log;
  dmx = std::make_unique<zvr_iodmx>();
  EXPECT_EQ(citp_media_server(), nullptr);  // "open_citp" is off

  ASSERT_TRUE(dmx->citp_init());
  ASSERT_TRUE(dmx->citp_init());  // a rebuild replaces everything
  EXPECT_TRUE(log.contains("CITP: Success open on Port 60000 as Zorvander Mediaserver"));
  ASSERT_NE(citp_master_node(), nullptr);
  ASSERT_NE(citp_peer(), nullptr);
  ASSERT_NE(citp_media_server(), nullptr);
  const std::vector<t_citp_video_source>& sources = zvr_iodmx::citp_video_sources();
  ASSERT_EQ(sources.size(), 2u);
  EXPECT_EQ(sources[0].name, "Render");
  EXPECT_EQ(sources[0].address, "/zvr/render");
  EXPECT_EQ(sources[1].name, "Track 1");
  EXPECT_EQ(sources[1].address, "/zvr/track/1");
  EXPECT_EQ(sources[1].number, 1);
  EXPECT_EQ(citp_media_server()->get_video_sources().size(), 2u);

  // The clips find the server and its library through the links the start-up installs.
  install_citp_clip_links();
  const t_clip_links& links = clip_links();
  ASSERT_TRUE(links.citp_media_server_running);
  EXPECT_TRUE(links.citp_media_server_running());
  {
    // The block limits the lock to the write; it is released before the lookups below.
    std::lock_guard<std::recursive_mutex> lock(zvr_iodmx_citp_mediaserver::library_mutex);
    // Library 4 gets an empty entry 0 and a path under 1. Number 2 does not exist, and its lookup
    // must give an empty path rather than fail.
    zvr_iodmx_citp_mediaserver::footage_libraries[4] = {{0, ""}, {1, "/footage/four/one.mov"}};
  }
  EXPECT_EQ(links.media_library_path(4, 1), "/footage/four/one.mov");
  EXPECT_EQ(links.media_library_path(4, 2), "");
  zvr_iodmx_citp_mediaserver::clear_footage_libraries();

  // The beacon announces the port of the peer.
  const t_bytes announcement = ploc.receive(2500);
  // The name starts at 24 + 2 + 12 = 38, and its 22 bytes are the 21 characters of "Zorvander
  // Mediaserver" with a terminating zero.
  ASSERT_EQ(announcement.size(), 24u + 2 + 12 + 22 + 8);
  EXPECT_EQ(type_of(announcement), "PLoc");
  EXPECT_EQ(get16(announcement, 24), 60000);
  EXPECT_EQ(get_text(announcement, 38), "Zorvander Mediaserver");

  std::unique_ptr<console_peer> console = connect();
  // One name message from the console brings two answers, the peer's own name first and the server
  // information second.
  std::vector<t_bytes> got = ask(*console, pnam("Desk"), 2);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(type_of(got[0]), "PNam");
  EXPECT_EQ(type_of(got[1]), "SInf");
  got = ask(*console, msex("GVSr", {}), 1);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(type_of(got[0]), "VSrc");
  EXPECT_EQ(got[0].size(), 78u);

  // The links stay installed while the device goes away, so the checks below show that they cope
  // with a server that no longer exists.
  dmx.reset();
  EXPECT_EQ(citp_media_server(), nullptr);
  EXPECT_EQ(citp_peer(), nullptr);
  EXPECT_EQ(citp_master_node(), nullptr);
  EXPECT_FALSE(links.citp_media_server_running());
  EXPECT_EQ(links.media_library_path(4, 1), "");
  // The links are global; taking them out keeps later tests in this process from calling through
  // them.
  remove_citp_clip_links();
}

// Whether a TCP connection to address:port is accepted by the system.
bool tcp_connects(const char* address, uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  inet_pton(AF_INET, address, &a.sin_addr);
  // The system accepts connections for a listening socket by itself, so no frame of the device has
  // to run for this to succeed.
  const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  ::close(fd);
  return ok;
}

TEST_F(CitpInNamespace, ThePeerListensOnlyOnTheListenAddressOfTheSettings) {
  ZVR_REQUIRE_NAMESPACE("route");
  dmx = std::make_unique<zvr_iodmx>();
  ASSERT_TRUE(dmx->citp_init());
  EXPECT_TRUE(tcp_connects("127.0.0.2", 60000)) << "by default every interface, as before";
  cfg->set_string("/network/", "listen_address", "127.0.0.1");
  // The address is taken up by starting again: the running peer is replaced by one on the new
  // address.
  ASSERT_TRUE(dmx->citp_init());
  EXPECT_EQ(citp_peer()->get_listening_address(), "127.0.0.1");
  EXPECT_TRUE(tcp_connects("127.0.0.1", 60000));
  EXPECT_FALSE(tcp_connects("127.0.0.2", 60000));
  // SetUp does not write this setting, so the test clears it itself.
  cfg->set_string("/network/", "listen_address", "");
}

// A widget with a picture: a solid colour texture as its result.
class stream_source : public zvr_widget, public zvr_previewable {
 public:
  int32_t get_type_id() const override { return 22; }
  void update_preview(int32_t width, int32_t height, bool use_program) override {
    // Counted so that the test can compare the number of renderings with the number of frames
    // sent.
    ++renders;
    render_preview(texture, *this, width, height, use_program);
  }
  uint32_t texture = 0;
  int renders = 0;
};

TEST_F(CitpInNamespace, StreamRequestWithoutTimeoutGetsExactlyOneRenderedFrame) {
  ZVR_REQUIRE_NAMESPACE("route");
  ZVR_REQUIRE_DISPLAY();
  zvr_test::gl_test_window window(64, 64);
  ASSERT_TRUE(window.ok());
  gl_state_cache_reset();
  FramebufferObject::reset_bind_stack();
  // GL calls need a current context, which is why the window is made first.
  glEnableClientState(GL_VERTEX_ARRAY);
  auto cache = std::make_unique<zvr_globalmediacache>();
  SingletonAccessor<zvr_widgetresolver> resolver;
  auto registry = std::make_unique<zvr_widgetregistry>();
  // The global is a plain pointer and owns nothing; the registry must outlive its use, and the
  // pointer is cleared at the end of the test.
  g_widgetregistry = registry.get();
  stream_source render;
  {
    const uint8_t green[4 * 4 * 4] = {0, 200, 0, 255, 0, 200, 0, 255, 0, 200, 0, 255, 0, 200, 0, 255,
                                      0, 200, 0, 255, 0, 200, 0, 255, 0, 200, 0, 255, 0, 200, 0, 255,
                                      0, 200, 0, 255, 0, 200, 0, 255, 0, 200, 0, 255, 0, 200, 0, 255,
                                      0, 200, 0, 255, 0, 200, 0, 255, 0, 200, 0, 255, 0, 200, 0, 255};
    glGenTextures(1, &render.texture);
    glBindTexture(GL_TEXTURE_2D, render.texture);
    // The default minifying filter expects mipmaps. With only level 0 uploaded the texture would
    // be incomplete and would not show its green.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, green);
    glBindTexture(GL_TEXTURE_2D, 0);
  }
  widget_resolver_links() = t_widget_resolver_links();
  // The lambda refers to a local variable, so the links have to be replaced before this test
  // returns.
  widget_resolver_links().render = [&render] { return zvr_wptr<zvr_widget>(&render); };

  dmx = std::make_unique<zvr_iodmx>();
  ASSERT_TRUE(dmx->citp_init());
  std::unique_ptr<console_peer> console = connect();
  console->receive([] {}, 0, 100);  // what the connecting frame sent
  EXPECT_TRUE(console->send(rqst(0, 160, 120, 0)));
  // Frames as the frame cycle counts them; the layer status goes out on
  // every sixth at the default 25 frames a second.
  int status_frames = 0;
  std::vector<t_bytes> got = console->receive(
      [&] {
        // The counter is raised before the dispatch, so the test and the device judge the same
        // number: 12 counts as a status frame, 13 does not.
        if (++frame_counter % 6 == 0) ++status_frames;
        dmx->dispatch_events();
      },
      0, 1500);
  // Messages from the last frames may still be on their way. They are collected without running
  // another frame, which would add to the counts.
  const std::vector<t_bytes> in_flight = console->receive([] {}, 0, 200);
  got.insert(got.end(), in_flight.begin(), in_flight.end());
  std::vector<t_bytes> frames;
  int status_messages = 0;
  for (const t_bytes& m : got) {
    if (type_of(m) == "StFr") frames.push_back(m);
    if (type_of(m) == "LSta") ++status_messages;
  }
  EXPECT_GT(status_frames, 0);
  // Equality catches a status that is missing as well as one sent twice.
  EXPECT_EQ(status_messages, status_frames);
  // Many frames ran in the 1500 ms, yet the request is good for one picture; afterwards the server
  // must have forgotten it.
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(render.renders, 1);
  EXPECT_FALSE(citp_media_server()->has_stream_request(0));
  const t_bytes& frame = frames[0];
  // Behind the 24 byte header the fields sit at fixed places: source at 26, format at 28, width at
  // 32, height at 34, data size at 36, and the picture itself from 38 on.
  EXPECT_EQ(get16(frame, 26), 0);
  EXPECT_EQ(std::string(frame.begin() + 28, frame.begin() + 32), "JPEG");
  EXPECT_EQ(get16(frame, 32), 160);
  EXPECT_EQ(get16(frame, 34), 120);
  const std::size_t size = get16(frame, 36);
  ASSERT_EQ(frame.size(), 38 + size);
  const std::string file = footage.path() + "/frame.jpg";
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(frame.data() + 38),
                                              static_cast<std::streamsize>(size));
  // An outside program decodes the picture, so its header and size are not judged by the code that
  // wrote it. The second command shrinks it to one pixel and leaves room for JPEG losses: green
  // was 200 and must exceed 150, red was 0 and must stay below 60.
  EXPECT_EQ(run_output("identify -format '%m %wx%h' '" + file + "'"), "JPEG 160x120");
  // The picture is the widget's: green all over.
  EXPECT_EQ(run_output("convert '" + file + "' -resize 1x1 -format '%[fx:round(255*g)>150 && round(255*r)<60]' info:"),
            "1");

  // The device goes first, while the render link, the cache and the registry still exist. The
  // texture is deleted while the window, and with it the context, is still alive.
  dmx.reset();
  widget_resolver_links() = t_widget_resolver_links();
  glDeleteTextures(1, &render.texture);
  cache.reset();
  registry.reset();
  g_widgetregistry = nullptr;
}

TEST_F(CitpWithoutMulticastRoute, InitReportsTheBeaconFailureAndStartsNoServer) {
  ZVR_REQUIRE_NAMESPACE("noroute");
  // No interface named: the system's choice, which has no route to the group.
  cfg->set_string("/io/dmx/artnet/", "networkinterface", "");
  zvr_test::log_capture log;
  dmx = std::make_unique<zvr_iodmx>();
  EXPECT_FALSE(dmx->citp_init());
  EXPECT_TRUE(log.contains("IO042: zvr_iodmx::citp_init failed: CITP_PeerInformationSocket::init: could not join multicast group"));
  // A failed start must leave nothing behind: no peer accepts connections and no server answers.
  EXPECT_EQ(citp_peer(), nullptr);
  EXPECT_EQ(citp_media_server(), nullptr);
  // The link may not be installed at all, and calling an empty std::function throws, so it is
  // tested before it is called.
  EXPECT_FALSE(clip_links().citp_media_server_running && clip_links().citp_media_server_running());
}

TEST_F(CitpWithoutMulticastRoute, BeaconAnnouncesThroughTheInterfaceItIsGiven) {
  ZVR_REQUIRE_NAMESPACE("noroute");
  // Without a route the group is reached only through the interface named.
  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  const int on = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(4809);
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ip_mreq group{};
  inet_pton(AF_INET, "224.0.0.180", &group.imr_multiaddr);
  // ploc_listener would not do here, since it leaves the interface to the system and there is no
  // route to the group. Naming the loopback address makes the join possible without one.
  inet_pton(AF_INET, "127.0.0.1", &group.imr_interface);
  ASSERT_EQ(setsockopt(fd, IPPROTO_IP, IP_ADD_MEMBERSHIP, &group, sizeof group), 0);

  zvr_test::log_capture log;
  dmx = std::make_unique<zvr_iodmx>();
  ASSERT_TRUE(dmx->citp_init()) << "the interface 127.0.0.1 carries the announcements";
  pollfd p{fd, POLLIN, 0};
  ASSERT_GT(::poll(&p, 1, 2500), 0);
  t_bytes b(2048);
  // recvfrom also gives the sender's address, which shows below that the announcement left through
  // the named interface.
  sockaddr_in from{};
  socklen_t from_size = sizeof from;
  const ssize_t n = ::recvfrom(fd, b.data(), b.size(), 0, reinterpret_cast<sockaddr*>(&from), &from_size);
  ASSERT_GT(n, 0);
  b.resize(static_cast<std::size_t>(n));
  EXPECT_EQ(type_of(b), "PLoc");
  EXPECT_EQ(from.sin_addr.s_addr, htonl(INADDR_LOOPBACK));

  // An address this machine does not have (a documentation address nobody
  // owns): the system's choice, with a note. Only the group inside this
  // namespace is ever announced to.
  cfg->set_string("/io/dmx/artnet/", "networkinterface", "192.0.2.1");
  // The fallback to the default interface finds no route to the group in this namespace, so the
  // start fails; the note in the log shows that the fallback was tried.
  EXPECT_FALSE(dmx->citp_init());
  EXPECT_TRUE(log.contains("interface 192.0.2.1 is not on this machine, announcing on the default interface"));
  ::close(fd);
}

// Stops before the beacon: safe anywhere.
TEST_F(CitpInitSettings, PortOutsideTheTcpRangeIsRefusedBeforeAnythingStarts) {
  dmx = std::make_unique<zvr_iodmx>();
  // The values lie at and below the lower end and above the upper end of the TCP range. Cut to 16
  // bits, 70000 would become the usable port 4464, so the check has to see the full number.
  for (const int port : {0, 70000, -5}) {
    cfg->set_int("/io/dmx/artnet/", "citp_tcp_port", port);
    // A new capture for each port, so that a message from an earlier round cannot satisfy the
    // check.
    zvr_test::log_capture log;
    EXPECT_FALSE(dmx->citp_init());
    EXPECT_TRUE(log.contains("zvr_iodmx::citp_init failed: citp_tcp_port")) << port;
    // No beacon exists yet, which shows that the port is checked before the first part of the
    // start-up.
    EXPECT_EQ(citp_master_node(), nullptr);
  }
  // With "open_citp" off the dialog's restart only stops the CITP side.
  EXPECT_TRUE(dmx->citp_restart_from_settings());
  EXPECT_EQ(citp_peer(), nullptr);
}

}  // namespace
}  // namespace zvr_citp_test
