// An Art-Net grabber sends its pixels as ArtDmx however it was made: by the
// OSC command "/zvr/render/keystone_add_grabber" f 10 and by the keystone
// editor's Create Element. The node is opened on loopback in a network
// namespace of the test's own; a socket on 127.0.0.2 hears the output.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/keystone_editor_setup.h"
#include "app/render.h"
#include "clips/clip.h"
#include "core/modal_answers.h"
#include "keystone/grabber_artnet.h"
#include "keystone/keystone_editor.h"
#include "multicast_namespace.h"
#include "output_pictures.h"
#include "program_test.h"
#include "show/track_manager.h"
#include "test_environment.h"

namespace {

constexpr const char* inside_variable = "ZVR_ARTNET_GRABBER_PROGRAM_NAMESPACE";
const zvr_test::t_rgb k_green{30, 210, 60};

// ArtDmx datagrams to 127.0.0.2:6454, read without waiting.
class artnet_listener {
 public:
  artnet_listener() : fd_(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0)) {
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(6454);
    at.sin_addr.s_addr = htonl(0x7f000002);
    bound_ = fd_ >= 0 && ::bind(fd_, reinterpret_cast<const sockaddr*>(&at), sizeof at) == 0;
  }
  ~artnet_listener() {
    if (fd_ >= 0) ::close(fd_);
  }
  artnet_listener(const artnet_listener&) = delete;
  artnet_listener& operator=(const artnet_listener&) = delete;
  bool bound() const { return bound_; }
  // The data of the ArtDmx datagrams that came since the last call.
  std::vector<std::vector<unsigned char>> dmx() {
    std::vector<std::vector<unsigned char>> got;
    unsigned char buffer[1024];
    for (;;) {
      const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
      if (n <= 0) break;
      // "Art-Net\0", OpDmx 0x5000 (little-endian), version, sequence, physical, universe, length.
      if (n >= 18 && std::memcmp(buffer, "Art-Net", 8) == 0 && buffer[8] == 0x00 && buffer[9] == 0x50)
        got.emplace_back(buffer + 18, buffer + n);
    }
    return got;
  }

 private:
  int fd_;
  bool bound_ = false;
};

class ArtNetGrabberProgram : public zvr_test::program_test {
 protected:
  void SetUp() override {
    program_test::SetUp();
    if (!zvr_test::have_display()) GTEST_SKIP() << "no X display";
  }
  bool inside() const { return std::getenv(inside_variable) != nullptr; }
  void run_inside_namespace(const char* test) {
    const std::string why = zvr_test::multicast_namespace_unavailable();
    if (!why.empty()) GTEST_SKIP() << why;
    EXPECT_TRUE(zvr_test::run_again_in_multicast_namespace(inside_variable, std::string("ArtNetGrabberProgram.") + test))
        << "the run inside the namespace failed";
  }
  void start() {
    start_program_with_osc(64, 64,
                           {{"/io/dmx/artnet/", "open_artnet", "1"},
                            {"/io/dmx/artnet/", "networkinterface", "127.0.0.1"},
                            {"/io/dmx/artnet/", "output_address", "127.0.0.2"}});
    if (HasFatalFailure()) return;
    ASSERT_NE(g_render, nullptr);
    make_current();
    clips_.push_back(zvr_test::still_clip(zvr_test::write_still("artnet-green", k_green, 64, 64)));
    ASSERT_NE(clips_.back(), nullptr);
    ASSERT_TRUE(zvr_trackmanager::instance->place_clip(zvr_wptr<zvr_clip>(clips_.back().get()), 0, 0));
  }
  void drop_test_objects() override {
    if (g_render && session_) {
      make_current();
      g_render->keystone_elements.clear();
    }
    clips_.clear();
  }
  // Frames until an ArtDmx datagram of the grabber's 16 x 16 green pixels arrives.
  bool green_pixels_heard(artnet_listener& heard) {
    return frames_until([&] {
      for (const std::vector<unsigned char>& data : heard.dmx())
        if (data.size() >= 3 && zvr_test::near({data[0], data[1], data[2]}, k_green, 12)) return true;
      return false;
    });
  }
  std::vector<std::unique_ptr<zvr_clip>> clips_;
};

TEST_F(ArtNetGrabberProgram, AGrabberMadeOverOscOrByCreateElementSendsItsPixels) {
  if (!inside()) return run_inside_namespace("AGrabberMadeOverOscOrByCreateElementSendsItsPixels");
  artnet_listener heard;
  ASSERT_TRUE(heard.bound());
  start();
  if (HasFatalFailure()) return;
  const std::size_t before = g_render->keystone_elements.size();

  ASSERT_TRUE(send_osc("/zvr/render/keystone_add_grabber f 10"));
  ASSERT_TRUE(frames_until([&] { return g_render->keystone_elements.size() == before + 1; }));
  EXPECT_TRUE(green_pixels_heard(heard)) << "the grabber made over OSC sends";
  // The grabber goes; the start-up's beamer stays, drawing the output the grabbers read.
  ASSERT_NE(g_render->keystone_elements.remove(g_render->keystone_elements.elements().back().get()), nullptr);
  for (int i = 0; i < 3; ++i) frame();
  heard.dmx();

  zvr_keystone2* editor = zvr_keystone_editor();
  ASSERT_NE(editor, nullptr);
  editor->element_kind_choice.select_string("Art-Net Grabber");
  zvr_modal_answers::queue_result(wxID_OK);  // the grab size dialog with its defaults
  editor->child_changed(2.0f, 0.0f, 0.0f, 1.0f);
  ASSERT_EQ(g_render->keystone_elements.size(), before + 1);
  EXPECT_TRUE(green_pixels_heard(heard)) << "the grabber made by Create Element sends";
}

}  // namespace
