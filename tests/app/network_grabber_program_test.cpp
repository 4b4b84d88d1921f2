// The keystone editor's "Create Element" in the running program makes
// grabbers, and map-line scripts read them through the "grabber" class: a
// DMX grabber over a red output gives its pixels to `grabber(...).getData()`.
// Inside a network namespace of the test's own (multicast routed over
// loopback), a network grabber made there announces "zvrstream_1" on port
// 9000 for ffprobe, and its Network page saves the session's SDP file.
#include <gtest/gtest.h>

#include <GL/glew.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/keystone_editor_setup.h"
#include "app/render.h"
#include "clips/clip.h"
#include "core/modal_answers.h"
#include "io/io_mapline.h"
#include "io/script_engine.h"
#include "keystone/grabber_dmx.h"
#include "keystone/grabber_ip.h"
#include "keystone/keystone_editor.h"
#include "multicast_namespace.h"
#include "ola_daemon.h"
#include "output_pictures.h"
#include "program_test.h"
#include "show/track.h"
#include "show/track_manager.h"
#include "test_environment.h"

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

}  // namespace
