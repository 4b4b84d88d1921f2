// The keystone editor's "Create Element" in the running program makes
// grabbers, and map-line scripts read them through the "grabber" class: a
// DMX grabber over a red output gives its pixels to `grabber(...).getData()`.
// Inside a network namespace of the test's own (multicast routed over
// loopback), a network grabber made there announces "zvrstream_1" on port
// 9000 for ffprobe, and its Network page saves the session's SDP file; its
// stream server holds out against a client that sends requests without
// reading the answers and against more idle connections than the process
// has descriptors.
#include <gtest/gtest.h>

#include <GL/glew.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/keystone_editor_setup.h"
#include "app/render.h"
#include "clips/clip.h"
#include "app/main_frame.h"
#include "app/menu_ids.h"
#include "app/zvr_app.h"
#include "child_program.h"
#include "core/modal_answers.h"
#include "io/io_mapline.h"
#include "io/script_engine.h"
#include "keystone/grabber_dmx.h"
#include "keystone/grabber_ip.h"
#include "keystone/keystone_editor.h"
#include "keystone/network_stream.h"
#include "log_capture.h"
#include "platform/rtsp_server.h"
#include "multicast_namespace.h"
#include "ola_daemon.h"
#include "output_pictures.h"
#include "program_test.h"
#include "show/track.h"
#include "show/track_manager.h"
#include "test_environment.h"
#include "widgets/undo_group.h"

namespace {

constexpr const char* inside_variable = "ZVR_NETWORK_GRABBER_PROGRAM_NAMESPACE";
const zvr_test::t_rgb k_red{220, 30, 40};

class NetworkGrabberProgram : public zvr_test::program_test {
 protected:
  void SetUp() override {
    program_test::SetUp();
    if (!zvr_test::have_display()) GTEST_SKIP() << "no X display";
  }
  bool start() {
    start_program(320, 240,
                  {{"/io/dmx/artnet/", "open_artnet", "0"},
                   {"/io/rtp", "base_port", "8888"},
                   {"/io/rtp", "rtsp_address", "127.0.0.1"},
                   {"/osc/", "receive", "0"},
                   {"/osc/sending/", "address", "127.0.0.1"},
                   {"/osc/broadcast/", "address", "127.0.0.1"}});
    return !HasFatalFailure() && g_render && zvr_keystone_editor();
  }
  void drop_test_objects() override {
    for (zvr_script_context* c : contexts_) script_destroy_context(c);
    if (g_render && session_) {
      make_current();
      zvr_selectablepivot<zvr_keystone2element>::set_selection({});
      g_render->keystone_elements.clear();
    }
    clips_.clear();
  }
  // What a map-line script prints for the expression.
  std::string script(const std::string& expression) {
    destroy_jsconsole();
    t_eventmap line;
    line.keyA = 1;
    line.keyB = 2;
    line.script = wxString::FromUTF8(("zvr.print_console(String(" + expression + "));").c_str());
    script_create_context("grabbers,1,2", line);
    if (line.script_context) contexts_.push_back(line.script_context);
    std::string out = jsconsole_text().utf8_str().data();
    if (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
  }
  // Outside the namespace: runs `test` again inside one (or skips).
  void run_inside_namespace(const char* test) {
    const std::string why = zvr_test::multicast_namespace_unavailable();
    if (!why.empty()) GTEST_SKIP() << why;
    EXPECT_TRUE(zvr_test::run_again_in_multicast_namespace(inside_variable, std::string("NetworkGrabberProgram.") + test))
        << "the run inside the namespace failed";
  }
  // "Create Element" of a network grabber with the settings dialog's
  // defaults; null unless its stream is announced.
  zvr_keystone2grabber_ipsink* make_network_grabber() {
    make_current();
    zvr_keystone2* editor = zvr_keystone_editor();
    editor->element_kind_choice.select_string("Network Grabber");
    zvr_modal_answers::queue_result(wxID_OK);
    editor->child_changed(2.0f, 0.0f, 0.0f, 1.0f);
    auto* network = dynamic_cast<zvr_keystone2grabber_ipsink*>(last_element());
    if (!network || !frames_until([&] { return network->label.StartsWith("rtsp://"); })) return nullptr;
    return network;
  }
  void command(int id) {
    make_current();
    wxCommandEvent c(wxEVT_MENU, id);
    session_->app().main_frame()->ProcessWindowEvent(c);
  }
  zvr_keystone2element* last_element() const {
    return g_render->keystone_elements.empty() ? nullptr : g_render->keystone_elements.elements().back().get();
  }
  std::vector<std::unique_ptr<zvr_clip>> clips_;
  std::vector<zvr_script_context*> contexts_;
};

TEST_F(NetworkGrabberProgram, CreateElementMakesADmxGrabberThatScriptsRead) {
  ASSERT_TRUE(start());
  make_current();
  clips_.push_back(zvr_test::still_clip(zvr_test::write_still("script-grab-red", k_red, 320, 240)));
  ASSERT_NE(clips_.back(), nullptr);
  ASSERT_TRUE(zvr_trackmanager::instance->place_clip(zvr_wptr<zvr_clip>(clips_.back().get()), 0, 0));

  zvr_keystone2* editor = zvr_keystone_editor();
  const std::size_t before = g_render->keystone_elements.size();
  editor->element_kind_choice.select_string("DMX Grabber");
  editor->child_changed(2.0f, 0.0f, 0.0f, 1.0f);  // "Create Element" released
  ASSERT_EQ(g_render->keystone_elements.size(), before + 1);
  auto* dmx = dynamic_cast<zvr_keystone2grabber_dmx*>(last_element());
  ASSERT_NE(dmx, nullptr);
  EXPECT_EQ(script("grabber('DMX Grabber').getGrabSizeX()"), "1");
  // The grab follows the output: the red of the clip, R, G, B, A.
  std::string data;
  EXPECT_TRUE(frames_until([&] {
    data = script("grabber('DMX Grabber').getData().slice(0, 3).join()");
    return data == "220,30,40";
  })) << data;
  EXPECT_EQ(script("grabber('nothing of the name').getData()"), "undefined");
  // Gone from the list: the script finds nothing of it.
  g_render->keystone_elements.clear();
  EXPECT_EQ(script("grabber('DMX Grabber').getData()"), "undefined");
}

TEST_F(NetworkGrabberProgram, ANetworkGrabberMadeInTheEditorAnnouncesItsStream) {
  if (!std::getenv(inside_variable)) {
    const std::string why = zvr_test::multicast_namespace_unavailable();
    if (!why.empty()) GTEST_SKIP() << why;
    EXPECT_TRUE(zvr_test::run_again_in_multicast_namespace(
        inside_variable, "NetworkGrabberProgram.ANetworkGrabberMadeInTheEditorAnnouncesItsStream"))
        << "the run inside the namespace failed";
    return;
  }
  if (!zvr_test::on_path("ffprobe")) GTEST_SKIP() << "ffprobe missing";
  ASSERT_TRUE(start());
  make_current();
  zvr_keystone2* editor = zvr_keystone_editor();
  editor->element_kind_choice.select_string("Network Grabber");
  zvr_modal_answers::queue_result(wxID_OK);  // the settings dialog's defaults: 640 x 480 of the whole output
  editor->child_changed(2.0f, 0.0f, 0.0f, 1.0f);
  auto* network = dynamic_cast<zvr_keystone2grabber_ipsink*>(last_element());
  ASSERT_NE(network, nullptr);
  EXPECT_EQ(network->get_grab_size(), std::make_pair(640, 480));
  EXPECT_NEAR(network->transX, 0.5, 1e-9);
  ASSERT_TRUE(frames_until([&] { return network->label.StartsWith("rtsp://"); }));
  EXPECT_EQ(std::string(network->label.utf8_str()), "rtsp://127.0.0.1:9000/zvrstream_1");
  EXPECT_EQ(script("grabber('Net Grabber').getGrabSizeX()"), "640");

  std::string probe;
  bool done = false;
  std::thread player([&] {
    probe = zvr_test::run_output("timeout 20 ffprobe -v error -rtsp_transport udp_multicast -show_entries "
                                 "stream=codec_name,width,height -of compact rtsp://127.0.0.1:9000/zvrstream_1");
    done = true;
  });
  while (!done) {
    frame();
    zvr_test::pump_events(10);
  }
  player.join();
  EXPECT_NE(probe.find("codec_name=mpeg2video|width=640|height=480"), std::string::npos) << probe;

  // The Network page: selecting the grabber shows it; "Make SDP file" saves the description.
  zvr_selectablepivot<zvr_keystone2element>::set_selection({zvr_wptr<zvr_keystone2element>(network)});
  editor->follow_selection();  // what the editor's draw does while it shows
  ASSERT_GT(editor->notebook.pages.size(), 3u);
  EXPECT_EQ(editor->notebook.pages[3].name, "Network");
  const std::string sdp = zvr_test::scratch_directory() + "/program.sdp";
  zvr_modal_answers::queue_file(wxString::FromUTF8(sdp.c_str()));
  zvr_textbutton& button = editor->network_grabber_control->sdp_button;
  ASSERT_EQ(button.parent.get(), network);
  button.parent->child_changed(static_cast<float>(button.child_index), 0.0f, 0.0f, 1.0f);
  std::ifstream in(sdp);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find("m=video 8888 RTP/AVP 32\r\nc=IN IP4 239.255.42.42/7\r\n"), std::string::npos) << text.str();
}

// ---- the stream server's peers ----

// The process's resident memory in kB.
long resident_kb() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.compare(0, 6, "VmRSS:") == 0) return std::atol(line.c_str() + 6);
  return -1;
}

int connect_loopback(uint16_t port, bool nonblocking) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | (nonblocking ? SOCK_NONBLOCK : 0), 0);
  if (fd < 0) return -1;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 && errno != EINPROGRESS) {
    ::close(fd);
    return -1;
  }
  return fd;
}

TEST_F(NetworkGrabberProgram, AClientSendingRequestsWithoutReadingTheAnswersIsDroppedAndTakesNoMemory) {
  if (!std::getenv(inside_variable))
    return run_inside_namespace("AClientSendingRequestsWithoutReadingTheAnswersIsDroppedAndTakesNoMemory");
  ASSERT_TRUE(start());
  ASSERT_NE(make_network_grabber(), nullptr);
  const uint16_t port = zvr_network_stream::server_port();
  ASSERT_EQ(port, 9000);

  // Pipelined requests, 64 MB at most, none of the answers read.
  std::string batch;
  while (batch.size() < 64 * 1024) batch += "OPTIONS * RTSP/1.0\r\nCSeq: 1\r\n\r\n";
  constexpr std::size_t k_total = 64u << 20;
  const long before_kb = resident_kb();
  const int fd = connect_loopback(port, true);
  ASSERT_GE(fd, 0);
  std::size_t sent = 0;
  int failure = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (sent < k_total && failure == 0 && std::chrono::steady_clock::now() < deadline) {
    pollfd p{fd, POLLOUT, 0};
    if (::poll(&p, 1, 100) <= 0) continue;
    const ssize_t n = ::send(fd, batch.data() + sent % batch.size(), batch.size() - sent % batch.size(), MSG_NOSIGNAL);
    if (n > 0) sent += static_cast<std::size_t>(n);
    else if (n < 0 && errno != EAGAIN && errno != EINTR) failure = errno;
  }
  const long after_kb = resident_kb();
  EXPECT_NE(failure, 0) << "the client was never dropped; " << sent << " bytes sent";
  EXPECT_LT(sent, k_total);
  EXPECT_LT(after_kb - before_kb, 32 * 1024) << "resident " << before_kb << " kB before, " << after_kb << " kB after";
  ::close(fd);
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (zvr_network_stream::server_client_count() > 0 && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(zvr_network_stream::server_client_count(), 0u);
  // A player that reads its answers is served as before.
  const int player = connect_loopback(port, false);
  ASSERT_GE(player, 0);
  const std::string options = "OPTIONS * RTSP/1.0\r\nCSeq: 9\r\n\r\n";
  ASSERT_EQ(::send(player, options.data(), options.size(), MSG_NOSIGNAL), static_cast<ssize_t>(options.size()));
  std::string answer;
  pollfd p{player, POLLIN, 0};
  char b[1024];
  while (answer.find("\r\n\r\n") == std::string::npos && ::poll(&p, 1, 3000) > 0) {
    const ssize_t n = ::recv(player, b, sizeof b, 0);
    if (n <= 0) break;
    answer.append(b, static_cast<std::size_t>(n));
  }
  ::close(player);
  EXPECT_NE(answer.find("CSeq: 9"), std::string::npos) << answer;
}

// At the usual limit of 1024 descriptors, more idle connections than that:
// those past the server's bound are closed at once, and the show is saved.
TEST_F(NetworkGrabberProgram, IdleConnectionsPastTheBoundAreRefusedAndTheShowStillSaves) {
  if (!std::getenv(inside_variable))
    return run_inside_namespace("IdleConnectionsPastTheBoundAreRefusedAndTheShowStillSaves");
  rlimit usual{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &usual), 0);
  usual.rlim_cur = std::min<rlim_t>(1024, usual.rlim_max);
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &usual), 0);
  ASSERT_TRUE(start());
  ASSERT_NE(make_network_grabber(), nullptr);
  const uint16_t port = zvr_network_stream::server_port();
  ASSERT_EQ(port, 9000);

  // The connections come from a process of their own, with descriptors enough.
  constexpr int k_connections = 1100;
  int report[2], go_on[2];
  ASSERT_EQ(::pipe(report), 0);
  ASSERT_EQ(::pipe(go_on), 0);
  const pid_t peers = ::fork();
  if (peers == 0) {
    rlimit all{};
    getrlimit(RLIMIT_NOFILE, &all);
    all.rlim_cur = all.rlim_max;
    setrlimit(RLIMIT_NOFILE, &all);
    static int fds[k_connections];
    int connected = 0;
    // Paced, each until its handshake is done: the server's backlog is
    // short. Fifteen seconds for all at most.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    for (int& fd : fds) {
      fd = std::chrono::steady_clock::now() < until ? connect_loopback(port, true) : -1;
      pollfd p{fd, POLLOUT, 0};
      if (fd >= 0 && ::poll(&p, 1, 1500) > 0) ++connected;
      ::usleep(2000);
    }
    ::usleep(300000);
    int closed = 0;
    for (const int fd : fds) {
      if (fd < 0) continue;
      pollfd p{fd, POLLIN, 0};
      char b;
      if (::poll(&p, 1, 0) > 0 && ::recv(fd, &b, 1, MSG_DONTWAIT) <= 0) ++closed;
    }
    const int counts[2] = {connected, closed};
    if (::write(report[1], counts, sizeof counts) != sizeof counts) ::_exit(2);
    char c;
    if (::read(go_on[0], &c, 1) != 1) ::_exit(3);
    ::_exit(0);
  }
  ASSERT_GT(peers, 0);
  ::close(report[1]);
  ::close(go_on[0]);
  int counts[2] = {0, 0};
  pollfd p{report[0], POLLIN, 0};
  while (::poll(&p, 1, 20) == 0) frame();
  ASSERT_EQ(::read(report[0], counts, sizeof counts), static_cast<ssize_t>(sizeof counts));
  EXPECT_GT(counts[0], 1024) << "connections made";
  EXPECT_GE(counts[1], counts[0] - static_cast<int>(zvr_platform::rtsp_server::max_clients)) << "connections closed";
  EXPECT_LE(zvr_network_stream::server_client_count(), zvr_platform::rtsp_server::max_clients);

  // The idle ones still open, the show is saved.
  zvr_test::log_capture log;
  const std::string show = zvr_test::scratch_directory() + "/while-held.zvr";
  zvr_modal_answers::queue_file(wxString::FromUTF8(show.c_str()));
  command(zvr_menu_id::save_show_as);
  EXPECT_TRUE(zvr_test::file_exists(show));
  EXPECT_FALSE(log.contains("S030")) << "the show could not be written";
  const char c = 'x';
  EXPECT_EQ(::write(go_on[1], &c, 1), 1);
  ::close(go_on[1]);
  ::close(report[0]);
  int status = 0;
  ::waitpid(peers, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// The answer of the stream server to a DESCRIBE of the session: its status
// line and, on 200, the session's description.
std::string describe_session(const std::string& name) {
  const int fd = connect_loopback(9000, false);
  if (fd < 0) return "no connection";
  const std::string request = "DESCRIBE rtsp://127.0.0.1:9000/" + name + " RTSP/1.0\r\nCSeq: 1\r\n\r\n";
  if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size())) {
    ::close(fd);
    return "not sent";
  }
  std::string answer;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  for (;;) {
    const std::size_t head = answer.find("\r\n\r\n");
    if (head != std::string::npos) {
      const std::size_t length_at = answer.find("Content-Length: ");
      const std::size_t length = length_at == std::string::npos || length_at > head
                                     ? 0
                                     : static_cast<std::size_t>(std::atol(answer.c_str() + length_at + 16));
      if (answer.size() >= head + 4 + length) break;
    }
    pollfd p{fd, POLLIN, 0};
    if (std::chrono::steady_clock::now() > until || ::poll(&p, 1, 100) < 0) break;
    char b[4096];
    const ssize_t n = (p.revents & POLLIN) ? ::recv(fd, b, sizeof b, 0) : 0;
    if (n < 0 || ((p.revents & POLLIN) && n == 0)) break;
    answer.append(b, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return answer;
}

// A keystone load over a streaming grabber, and the grabber's removal: no
// stream is left behind under an old name, the loaded grabber takes the
// first name and port (its file's order), and an undo brings the removed
// one back under its name.
TEST_F(NetworkGrabberProgram, ALoadOrARemovalLeavesNoStreamBehindAndUndoBringsItBack) {
  if (!std::getenv(inside_variable)) return run_inside_namespace("ALoadOrARemovalLeavesNoStreamBehindAndUndoBringsItBack");
  if (!zvr_test::on_path("ffprobe")) GTEST_SKIP() << "ffprobe missing";
  ASSERT_TRUE(start());
  zvr_keystone2grabber_ipsink* old = make_network_grabber();
  ASSERT_NE(old, nullptr);
  ASSERT_EQ(std::string(old->label.utf8_str()), "rtsp://127.0.0.1:9000/zvrstream_1");
  const auto probe = [this](const std::string& name) {
    std::string out;
    std::atomic<bool> done{false};
    std::thread player([&] {
      out = zvr_test::run_output("timeout 20 ffprobe -v error -rtsp_transport udp_multicast -show_entries "
                                 "stream=codec_name,width,height -of compact rtsp://127.0.0.1:9000/" + name + " 2>&1");
      done = true;
    });
    while (!done) {
      frame();
      zvr_test::pump_events(10);
    }
    player.join();
    return out;
  };

  // A file of one network grabber of another size, saved from the menu.
  const std::string file = zvr_test::scratch_directory() + "/network.zvrkeystone2";
  zvr_modal_answers::queue_file(wxString::FromUTF8(file.c_str()));
  command(zvr_menu_id::save_keystone_as);
  std::string text = zvr_test::read_file(file);
  const std::string size = "grabsize_x=\"640\" grabsize_y=\"480\"";
  const std::size_t size_at = text.find(size);
  ASSERT_NE(size_at, std::string::npos) << text;
  text.replace(size_at, size.size(), "grabsize_x=\"320\" grabsize_y=\"240\"");
  std::ofstream(file) << text;

  zvr_modal_answers::queue_file(wxString::FromUTF8(file.c_str()));
  command(zvr_menu_id::load_keystone);
  auto* loaded = dynamic_cast<zvr_keystone2grabber_ipsink*>(last_element());
  ASSERT_NE(loaded, nullptr);
  ASSERT_NE(loaded, old);
  ASSERT_TRUE(frames_until([&] { return loaded->label.StartsWith("rtsp://"); }));
  EXPECT_EQ(std::string(loaded->label.utf8_str()), "rtsp://127.0.0.1:9000/zvrstream_1");
  EXPECT_EQ(old->session_name(), "") << "the replaced grabber still streams";
  EXPECT_EQ(describe_session("zvrstream_2").rfind("RTSP/1.0 404", 0), 0u) << "a second stream is left";
  const std::string sdp = describe_session("zvrstream_1");
  EXPECT_EQ(sdp.rfind("RTSP/1.0 200", 0), 0u) << sdp;
  EXPECT_NE(sdp.find("m=video 8888 RTP/AVP 32"), std::string::npos) << "the first port: " << sdp;
  // The stream under the name is the loaded grabber's, not a still of the old one.
  EXPECT_NE(probe("zvrstream_1").find("codec_name=mpeg2video|width=320|height=240"), std::string::npos);

  // Its removal ends its stream; Control+Z's undo starts it again under its name.
  // (Its "x" under the real pointer: RealKeystoneGrabberKinds.)
  make_current();
  {
    const zvr_undo_group_scope action(0);  // as the pointer's handling encloses it
    zvr_keystone2* editor = zvr_keystone_editor();
    editor->remove_element(loaded);
    editor->store_undo_checkpoint(respect_lock);
  }
  ASSERT_NE(last_element(), loaded);
  EXPECT_EQ(describe_session("zvrstream_1").rfind("RTSP/1.0 404", 0), 0u) << "the removed grabber still streams";
  EXPECT_NE(probe("zvrstream_1").find("404"), std::string::npos);
  command(zvr_menu_id::undo);
  ASSERT_EQ(last_element(), loaded);
  ASSERT_TRUE(frames_until([&] { return loaded->session_name() == "zvrstream_1"; }));
  EXPECT_NE(describe_session("zvrstream_1").find("m=video 8888 RTP/AVP 32"), std::string::npos);
  EXPECT_NE(probe("zvrstream_1").find("codec_name=mpeg2video|width=320|height=240"), std::string::npos);
  // Undo of the load brings the first grabber back, alone, under its name.
  command(zvr_menu_id::undo);
  ASSERT_EQ(last_element(), old);
  ASSERT_TRUE(frames_until([&] { return old->session_name() == "zvrstream_1"; }));
  EXPECT_EQ(loaded->session_name(), "");
  EXPECT_NE(probe("zvrstream_1").find("codec_name=mpeg2video|width=640|height=480"), std::string::npos);

  // A file of two: each takes the name and port of its order, none is left over.
  ASSERT_NE(make_network_grabber(), nullptr);
  const std::string two = zvr_test::scratch_directory() + "/two.zvrkeystone2";
  zvr_modal_answers::queue_file(wxString::FromUTF8(two.c_str()));
  command(zvr_menu_id::save_keystone_as);
  zvr_modal_answers::queue_file(wxString::FromUTF8(two.c_str()));
  command(zvr_menu_id::load_keystone);
  std::vector<zvr_keystone2grabber_ipsink*> sinks;
  for (const auto& e : g_render->keystone_elements.elements())
    if (auto* sink = dynamic_cast<zvr_keystone2grabber_ipsink*>(e.get())) sinks.push_back(sink);
  ASSERT_EQ(sinks.size(), 2u);
  ASSERT_TRUE(frames_until([&] { return !sinks[0]->session_name().empty() && !sinks[1]->session_name().empty(); }));
  EXPECT_EQ(sinks[0]->session_name(), "zvrstream_1");
  EXPECT_EQ(sinks[1]->session_name(), "zvrstream_2");
  EXPECT_NE(describe_session("zvrstream_1").find("m=video 8888 RTP/AVP 32"), std::string::npos);
  EXPECT_NE(describe_session("zvrstream_2").find("m=video 8890 RTP/AVP 32"), std::string::npos);
  EXPECT_EQ(describe_session("zvrstream_3").rfind("RTSP/1.0 404", 0), 0u);
}

}  // namespace
