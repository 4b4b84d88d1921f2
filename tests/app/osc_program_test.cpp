// The running program as an OSC peer: liblo's oscsend drives a widget by
// its address, and liblo's oscdump hears the replies and live signs.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <GL/glew.h>
#include <osc/OscOutboundPacketStream.h>
#include <wx/arrstr.h>
#include <wx/frame.h>
#include <wx/button.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/toplevel.h>

#include "../net/udp_listener.h"
#include "gl/render_output.h"
#include "app/gl_canvas.h"
#include "app/main_frame.h"
#include "log_window_lines.h"
#include "app/menu_ids.h"
#include "app/render.h"
#include "app/zvr_app.h"
#include "core/config.h"
#include "core/logwindow.h"
#include "core/singleton.h"
#include "app_session.h"
#include "clips/clip.h"
#include "core/process_state.h"
#include "core/zvr_clock.h"
#include "effects/effect_manager.h"
#include "io/io_settings_dialog.h"
#include "media/frame_slot.h"
#include "net/osc_module.h"
#include "net/osc_packets.h"
#include "net/osc_unknown_addresses.h"
#include "oscdump_listener.h"
#include "output_pictures.h"
#include "preload/preload_bank.h"
#include "preload/preload_clip.h"
#include "show/layer.h"
#include "show/track.h"
#include "show/track_manager.h"
#include "test_environment.h"
#include "widgets/widget_resolver.h"
#include "controls/dropdown_choice.h"

namespace {

using zvr_test::pump_until;

bool have(const char* tool) { return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0; }

using zvr_test::oscdump_listener;

class OscProgram : public zvr_test::app_session_test {
 protected:
  void SetUp() override {
    app_session_test::SetUp();
    if (!zvr_test::have_display()) GTEST_SKIP() << "no X display";
    if (!have("oscsend") || !have("oscdump")) GTEST_SKIP() << "liblo-tools missing";
    // Ports the system has free just now (test processes run side by side);
    // every destination on loopback.
    {
      const zvr_test::udp_listener receive, reply;
      receive_port_ = receive.port();
      reply_port_ = reply.port();
    }
    ASSERT_GT(receive_port_, 0);
    ASSERT_GT(reply_port_, 0);
    zvr_test::write_settings({{"/osc/", "receive", "1"},
                              {"/osc/", "sendingreply", "1"},
                              {"/osc/receiving/", "port", std::to_string(receive_port_)},
                              {"/osc/sending/", "address", "127.0.0.1"},
                              {"/osc/sending/", "port", "9"},
                              {"/osc/sendingreply/", "address", "127.0.0.1"},
                              {"/osc/sendingreply/", "port", std::to_string(reply_port_)},
                              {"/osc/broadcast/", "address", "127.0.0.1"}});
    zvr_clock::set_ms(30000.0);
  }
  void TearDown() override {
    if (session_ && zvr_trackmanager::instance) {
      for (const zvr_wptr<zvr_track>& t : zvr_trackmanager::instance->tracks) {
        t->remove_all_layers();
        t->delete_removed_layers(true);
      }
    }
    session_.reset();
    zvr_clock::release();
    app_session_test::TearDown();
  }
  void start() {
    session_ = std::make_unique<zvr_test::app_session>();
    ASSERT_TRUE(session_->start());
    ASSERT_TRUE(pump_until([] { return canvas_width > 0; }));
  }
  bool frame(double ms = 40.0) {
    const int32_t before = frame_counter;
    zvr_clock::step_ms(ms);
    return pump_until([&] { return frame_counter > before; });
  }
  bool send(const std::string& arguments) const {
    return std::system(("oscsend 127.0.0.1 " + std::to_string(receive_port_) + " " + arguments).c_str()) == 0;
  }
  // Frames until pred holds (the datagram needs the receive thread first).
  bool frames_until(const std::function<bool()>& pred) {
    for (int i = 0; i < 100; ++i) {
      if (pred()) return true;
      if (!frame()) return false;
      zvr_test::pump_events(5);
    }
    return pred();
  }

  // The program started sending its values to oscdump on a free port (heard
  // into `file` of the scratch folder), a grey still on layer 1 of track 1.
  void start_sending_with_a_grey_clip(const std::string& file, std::unique_ptr<oscdump_listener>& dump,
                                      std::unique_ptr<zvr_clip>& clip) {
    int send_port = 0;
    {
      const zvr_test::udp_listener free_port;
      send_port = free_port.port();
    }
    ASSERT_GT(send_port, 0);
    zvr_test::write_settings({{"/osc/", "send", "1"}, {"/osc/sending/", "port", std::to_string(send_port)}});
    dump = std::make_unique<oscdump_listener>(send_port, zvr_test::scratch_directory() + "/" + file);
    start();
    if (HasFatalFailure()) return;
    session_->app().main_frame()->canvas->SetCurrent(*session_->app().get_glcontext());
    clip = zvr_test::still_clip(zvr_test::write_still("grey", {200, 200, 200}, 64, 36));
    ASSERT_NE(clip, nullptr);
    ASSERT_TRUE(zvr_trackmanager::instance->place_clip(zvr_wptr<zvr_clip>(clip.get()), 0, 0));
  }

  int receive_port_ = 0, reply_port_ = 0;
  std::unique_ptr<zvr_test::app_session> session_;
};

// The centre of this frame's output picture, read back.
zvr_test::t_rgb output_centre() {
  int w = 1, h = 1;
  zvr_get_render_size(w, h);
  GLuint fbo = 0;
  glGenFramebuffers(1, &fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, g_render->output_texture, 0);
  unsigned char p[4] = {0, 0, 0, 0};
  glReadPixels(w / 2, h / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glDeleteFramebuffers(1, &fbo);
  return {p[0], p[1], p[2]};
}

TEST_F(OscProgram, OscsendSetsTheMasterOpacityByItsAddressAndTheNextFrameShowsIt) {
  zvr_test::write_settings({{"/windows/out/", "use_different_rendersize", "1"},
                            {"/windows/out/", "rendersizeX", "64"},
                            {"/windows/out/", "rendersizeY", "36"}});
  start();
  ASSERT_NE(g_render, nullptr);
  ASSERT_FLOAT_EQ(g_render->slider_opacity.getValue(), 1.0f);
  zvrGLCanvas* canvas = session_->app().main_frame()->canvas;
  canvas->SetCurrent(*session_->app().get_glcontext());
  std::unique_ptr<zvr_clip> clip = zvr_test::still_clip(zvr_test::write_still("grey", {200, 200, 200}, 64, 36));
  ASSERT_NE(clip, nullptr);
  ASSERT_TRUE(zvr_trackmanager::instance->place_clip(zvr_wptr<zvr_clip>(clip.get()), 0, 0));
  const auto centre_near = [&](int value) {
    canvas->SetCurrent(*session_->app().get_glcontext());
    return zvr_test::near(output_centre(), {value, value, value}, 3);
  };
  ASSERT_TRUE(frames_until([&] { return centre_near(200); }));

  ASSERT_TRUE(send("/zvr/render/opacity f 0.5"));
  EXPECT_TRUE(frames_until([] { return g_render->slider_opacity.getValue() == 0.5f; }));
  // Messages are handled after the frame's drawing: the next frame shows it.
  EXPECT_TRUE(centre_near(200));
  ASSERT_TRUE(frame());
  EXPECT_TRUE(centre_near(100));
  // The renderer's own address is the master opacity too.
  ASSERT_TRUE(send("/zvr/render f 0.25"));
  EXPECT_TRUE(frames_until([] { return g_render->slider_opacity.getValue() == 0.25f; }));
}

// A clip's effect slots are numbered as its panel shows them: with slot 2
// empty, Brightness-Contrast in slot 3 is effect/3, and effect/2 is nothing.
TEST_F(OscProgram, AnEffectParameterIsAddressedByItsSlotWithAnEmptySlotBefore) {
  zvr_test::write_settings({{"/windows/out/", "use_different_rendersize", "1"},
                            {"/windows/out/", "rendersizeX", "64"},
                            {"/windows/out/", "rendersizeY", "36"}});
  start();
  ASSERT_NE(g_effectmanager, nullptr);
  zvrGLCanvas* canvas = session_->app().main_frame()->canvas;
  canvas->SetCurrent(*session_->app().get_glcontext());
  std::unique_ptr<zvr_clip> clip = zvr_test::still_clip(zvr_test::write_still("grey", {100, 100, 100}, 64, 36));
  ASSERT_NE(clip, nullptr);
  ASSERT_TRUE(zvr_trackmanager::instance->place_clip(zvr_wptr<zvr_clip>(clip.get()), 0, 0));
  clip->create_settings_panel();
  ASSERT_EQ(clip->effect_choices.size(), 4u);
  zvr_choice2& third = *clip->effect_choices[2];
  const int index = third.elements->Index("Brightness-Contrast", true);
  ASSERT_GE(index, 1);
  third.setValue(static_cast<float>(index));  // as the operator's pick in the list
  ASSERT_EQ(clip->effect_names.size(), 2u);
  EXPECT_EQ(clip->effect_names[0], "0-No-Effect");
  EXPECT_EQ(clip->effect_names[1], "Brightness-Contrast");

  const auto centre_near = [&](int value) {
    canvas->SetCurrent(*session_->app().get_glcontext());
    return zvr_test::near(output_centre(), {value, value, value}, 4);
  };
  ASSERT_TRUE(frames_until([&] { return centre_near(100); }));
  const zvr_wptr<zvr_widget> brightness =
      g_effectmanager->get_parameter_widget("Brightness-Contrast", zvr_wptr<zvr_widget>(clip.get()), 0);
  ASSERT_TRUE(brightness);
  const std::string layer = "/zvr/track/1/layer/1/clip/effect/";
  EXPECT_EQ(zvr_widgetresolver::get_path(brightness).utf8_string(), layer + "3/param/1");
  {
    SingletonAccessor<zvr_widgetresolver> resolver;
    EXPECT_FALSE(resolver->resolve(wxString::FromUTF8((layer + "2/param/1").c_str()))) << "slot 2 is empty";
  }

  ASSERT_TRUE(send(layer + "2/param/1 f 0.1"));
  ASSERT_TRUE(send(layer + "3/param/1 f 0.75"));
  ASSERT_TRUE(frames_until([&] { return std::fabs(brightness->getValue() - 0.75f) < 1e-3f; }))
      << brightness->getValue();
  // Brightness 1.5 adds half of full scale: 100 + 127.
  ASSERT_TRUE(frame());
  EXPECT_TRUE(centre_near(227)) << output_centre()[0];
}

// A preload place showing Invert, nothing, Brightness-Contrast, nothing
// launches a clip with the same four slots: on the live layer effect/3 is
// Brightness-Contrast and effect/2 is nothing.
TEST_F(OscProgram, ALaunchedClipKeepsItsPlacesEmptyEffectSlots) {
  zvr_test::write_settings({{"/windows/out/", "use_different_rendersize", "1"},
                            {"/windows/out/", "rendersizeX", "64"},
                            {"/windows/out/", "rendersizeY", "36"},
                            {"/windows/misc/", "layer_default_fadein", "0"}});
  start();
  ASSERT_NE(g_effectmanager, nullptr);
  ASSERT_NE(zvr_preloadbank::instance, nullptr);
  zvr_preloadbank& bank = *zvr_preloadbank::instance;
  session_->app().main_frame()->canvas->SetCurrent(*session_->app().get_glcontext());
  bank.import_multiple_clips({zvr_test::write_still("launch-grey", {100, 100, 100}, 64, 36)}, 0);
  zvr_preloadclip* place = bank.get_clip(0).get();
  ASSERT_NE(place, nullptr);
  ASSERT_TRUE(frames_until([&] { return place->media != nullptr; }));
  place->create_settings_panel();
  ASSERT_EQ(place->effect_choices.size(), 4u);
  const auto pick = [&](std::size_t slot, const char* effect) {
    zvr_choice2& choice = *place->effect_choices[slot];
    const int index = choice.elements->Index(effect, true);
    ASSERT_GE(index, 1) << effect;
    choice.setValue(static_cast<float>(index));  // as the operator's pick in the list
  };
  pick(0, "Invert");
  pick(2, "Brightness-Contrast");

  ASSERT_TRUE(send("/zvr/preload/1/flipflop f 1"));
  ASSERT_TRUE(send("/zvr/preload/1/flipflop f 0"));
  ASSERT_TRUE(frames_until([&] { return place->launched_layer && place->launched_layer->clip; }));
  zvr_layer& layer = *place->launched_layer;
  zvr_clip& live = *layer.clip;
  const wxArrayString slots = live.effect_names;
  ASSERT_EQ(slots.size(), 4u);
  EXPECT_EQ(slots[0], "Invert");
  EXPECT_EQ(slots[1], "0-No-Effect");
  EXPECT_EQ(slots[2], "Brightness-Contrast");
  EXPECT_EQ(slots[3], "0-No-Effect");

  const zvr_wptr<zvr_widget> brightness =
      g_effectmanager->get_parameter_widget("Brightness-Contrast", zvr_wptr<zvr_widget>(&live), 0);
  ASSERT_TRUE(brightness);
  const float before = brightness->getValue();
  zvr_track& track = *layer.track;
  const int32_t at = track.find_layer_index(&layer);
  ASSERT_GE(at, 0);
  const std::string address = "/zvr/track/" + std::to_string(zvr_trackmanager::instance->active_track + 1) +
                              "/layer/" + std::to_string(at + 1) + "/clip/effect/";
  EXPECT_EQ(zvr_widgetresolver::get_path(brightness).utf8_string(), address + "3/param/1");
  ASSERT_TRUE(send(address + "2/param/1 f 0.1"));
  ASSERT_TRUE(send(address + "3/param/1 f 0.75"));
  ASSERT_TRUE(frames_until([&] { return std::fabs(brightness->getValue() - 0.75f) < 1e-3f; }))
      << "effect/3 does not reach Brightness-Contrast: " << brightness->getValue() << " (was " << before << ")";
}

TEST_F(OscProgram, LiveSignsComeOncePerSecondAndSyncRepliesWithTheMessageIdFirst) {
  const std::string file = zvr_test::scratch_directory() + "/oscdump.txt";
  oscdump_listener dump(reply_port_, file);
  start();
  const auto count = [&dump](const std::string& word) {
    const std::string s = dump.text();
    std::size_t n = 0;
    for (std::size_t at = s.find(word); at != std::string::npos; at = s.find(word, at + 1)) ++n;
    return n;
  };
  // Three seconds of frame time: three live signs, one each 1000 ms.
  // The first once oscdump listens.
  ASSERT_TRUE(frames_until([&] { return count("livesign") >= 1; })) << dump.text();
  ASSERT_TRUE(frame());
  zvr_test::pump_events(100);
  const std::size_t before = count("livesign");
  for (int i = 0; i < 75; ++i) ASSERT_TRUE(frame());
  ASSERT_TRUE(pump_until([&] { return count("livesign") >= before + 3; }, 3000)) << dump.text();
  EXPECT_EQ(count("livesign"), before + 3);

  ASSERT_TRUE(send("/zvr/sync si MSGID7 1000"));
  ASSERT_TRUE(frames_until([&] { return count("MSGID7") > 0; })) << dump.text();
  // The reply's first argument is the message id, then the address asked about.
  EXPECT_NE(dump.text().find("/zvr/reply ss"), std::string::npos);
  EXPECT_NE(dump.text().find("\"MSGID7\" \"/zvr/sync\""), std::string::npos) << dump.text();
}

// Another instance's time signal, sent from 127.0.0.2 (a higher address:
// taken with "force_listen_timesync_regardless_ip"), waits in the queue for
// a frame's drain and then for the next frame. That frame shows the
// sender's time at sending run on by the clock since it arrived, and so
// do the frames after it until the next signal; as it came (700040 here) it
// left the slave up to a frame behind the sender. The
// clock moves 7 ms past the arrival first, so that no count of whole
// frames gives what the mend gives.
TEST_F(OscProgram, AnotherInstancesTimeSignalRunsOnFromItsArrivalIntoTheNextFrame) {
  zvr_test::write_settings({{"/osc/broadcast/", "timesync", "1"},
                            {"/osc/broadcast/", "force_listen_timesync_regardless_ip", "1"}});
  start();
  ASSERT_NE(osc_module(), nullptr);
  // Held already, this instance sends no time signal of its own (which goes
  // to its own port here); one frame drains what it sent before.
  zvrGLCanvas* canvas = session_->app().main_frame()->canvas;
  canvas->hold_counter = 1000;
  ASSERT_TRUE(frame());
  ASSERT_TRUE(frame());
  ASSERT_EQ(osc_module()->queued_packets(), 0u);
  const std::vector<char> signal = osc_time_signal_packet(700000, 25);  // carries 700040
  const int s = ::socket(AF_INET, SOCK_DGRAM, 0);
  ASSERT_GE(s, 0);
  sockaddr_in from{};
  from.sin_family = AF_INET;
  from.sin_addr.s_addr = htonl(0x7f000002);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  to.sin_port = htons(static_cast<uint16_t>(receive_port_));
  const bool sent = ::bind(s, reinterpret_cast<const sockaddr*>(&from), sizeof from) == 0 &&
                    ::sendto(s, signal.data(), signal.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to) ==
                        static_cast<ssize_t>(signal.size());
  ::close(s);
  ASSERT_TRUE(sent);
  ASSERT_TRUE(pump_until([] { return osc_module()->queued_packets() > 0; }));
  const double arrived = zvr_clock::now_ms();
  zvr_clock::step_ms(7.0);
  // Drained by a frame (the hold starts anew); taken by the frame after it (it counts down).
  for (int i = 0; i < 10 && canvas->hold_counter != 250; ++i) ASSERT_TRUE(frame());
  ASSERT_EQ(canvas->hold_counter, 250);
  zvr_test::pump_events(20);  // a tick left waiting runs its frame now
  if (canvas->hold_counter == 250) {
    ASSERT_TRUE(frame());
  }
  ASSERT_LT(canvas->hold_counter, 250);
  EXPECT_DOUBLE_EQ(frame_time, 700000.0 + (zvr_clock::now_ms() - arrived));
  const double taken = frame_time;
  // A frame that finds no new signal runs it on too, instead of standing
  // still a period and then jumping two.
  ASSERT_TRUE(frame());
  EXPECT_GT(frame_time, taken);
  EXPECT_DOUBLE_EQ(frame_time, 700000.0 + (zvr_clock::now_ms() - arrived));
}

// A clip's "clipinfo" command reached by its layer's address is answered on
// the reply port through the program's reply link.
TEST_F(OscProgram, AClipsInfoCommandIsAnsweredOnTheReplyPort) {
  const std::string file = zvr_test::scratch_directory() + "/oscdump-clip.txt";
  oscdump_listener dump(reply_port_, file);
  start();
  session_->app().main_frame()->canvas->SetCurrent(*session_->app().get_glcontext());
  std::unique_ptr<zvr_clip> clip = zvr_test::still_clip(zvr_test::write_still("grey", {200, 200, 200}, 64, 36));
  ASSERT_NE(clip, nullptr);
  ASSERT_TRUE(zvr_trackmanager::instance->place_clip(zvr_wptr<zvr_clip>(clip.get()), 0, 0));
  ASSERT_TRUE(frame());
  ASSERT_TRUE(frames_until([&] { return dump.text().find("livesign") != std::string::npos; })) << "oscdump listens";
  ASSERT_TRUE(send("/zvr/track/1/layer/1/clip s clipinfo"));
  EXPECT_TRUE(frames_until([&] { return dump.text().find("\"/zvr/track/1/layer/1/clip\"") != std::string::npos; }))
      << dump.text();
}

// The live sign's third number is the bytes the frame cache holds in
// memory, as the frame slots count them.
TEST_F(OscProgram, TheLiveSignCountsTheFrameBytesInMemory) {
  const std::string file = zvr_test::scratch_directory() + "/oscdump-bytes.txt";
  oscdump_listener dump(reply_port_, file);
  start();
  // As if a chunk of 3 MB were loaded; given back before the session ends.
  constexpr int64_t chunk = 3 << 20;
  std::atomic<int64_t>& total = zvr_cachedmediaframe::frame_bytes_total();
  total += chunk;
  const int64_t held = total.load();
  // The number of the last live sign, or -1 before one came.
  const auto last_bytes = [&dump]() -> long long {
    const std::string s = dump.text();
    const std::size_t at = s.rfind("\"livesign\"");
    if (at == std::string::npos) return -1;
    std::istringstream in(s.substr(at + 10));
    long long millis = 0, counter = 0, bytes = -1;
    in >> millis >> counter >> bytes;
    return bytes;
  };
  for (int i = 0; i < 100 && last_bytes() < chunk; ++i) {
    if (!frame()) break;
    zvr_test::pump_events(20);
  }
  const long long seen = last_bytes();
  total -= chunk;
  EXPECT_EQ(seen, held) << dump.text();
}

}  // namespace

namespace {

// An OSC message without arguments, as bytes.
std::string bare_message(const std::string& address) {
  std::string m = address;
  m.append(4 - address.size() % 4, '\0');
  m += ",";
  m.append(3, '\0');
  return m;
}

// An OSC message with one float argument, as bytes.
std::string float_message(const std::string& address, float value) {
  std::string m = address;
  m.append(4 - address.size() % 4, '\0');
  m += ",f";
  m.append(2, '\0');
  uint32_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  for (int shift = 24; shift >= 0; shift -= 8) m += static_cast<char>((bits >> shift) & 0xFF);
  return m;
}

// Raw datagrams to the program's receiving port on loopback, as a flooding
// peer sends them.
class loopback_datagrams {
 public:
  explicit loopback_datagrams(int port) : fd_(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {
    to_.sin_family = AF_INET;
    to_.sin_port = htons(static_cast<uint16_t>(port));
    to_.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  }
  ~loopback_datagrams() {
    if (fd_ >= 0) ::close(fd_);
  }
  loopback_datagrams(const loopback_datagrams&) = delete;
  loopback_datagrams& operator=(const loopback_datagrams&) = delete;
  bool open() const { return fd_ >= 0; }
  void send(const std::string& bytes) const {
    ::sendto(fd_, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to_), sizeof to_);
  }

 private:
  int fd_;
  sockaddr_in to_{};
};

// The master's track updates carry its clips' effect parameters by the
// address a slave resolves: a parameter changed on the master goes out to
// oscdump (the slave's port), and that message, sent to an instance with the
// same clip, sets its parameter.
TEST_F(OscProgram, AnEffectParameterChangedOnTheMasterGoesOutByTheAddressASlaveApplies) {
  std::unique_ptr<oscdump_listener> heard_by;
  std::unique_ptr<zvr_clip> clip;
  start_sending_with_a_grey_clip("oscdump-effect.txt", heard_by, clip);
  if (HasFatalFailure()) return;
  oscdump_listener& dump = *heard_by;
  const auto resolved = [](const std::string& address) {
    SingletonAccessor<zvr_widgetresolver> resolver;
    return resolver->resolve(wxString::FromUTF8(address.c_str()));
  };
  const std::string layer = "/zvr/track/1/layer/1";
  // The first slot takes an effect as an OSC message or the operator's choice sets it.
  auto* choice = dynamic_cast<zvr_choice2*>(resolved(layer + "/clip/effect/1/choice").get());
  ASSERT_NE(choice, nullptr);
  ASSERT_NE(choice->elements, nullptr);
  const int index = choice->elements->Index("Brightness-Contrast", true);
  ASSERT_GE(index, 1);
  choice->setValue(static_cast<float>(index));
  ASSERT_TRUE(frame());
  ASSERT_FALSE(clip->effect_names.empty());
  ASSERT_EQ(clip->effect_names[0], "Brightness-Contrast");
  const std::string address = layer + "/clip/effect/1/param/1";
  const zvr_wptr<zvr_widget> parameter = resolved(address);
  ASSERT_TRUE(parameter);

  const auto heard = [&dump](const std::string& text) { return dump.text().find(text) != std::string::npos; };
  parameter->setValue(0.8f);
  ASSERT_TRUE(frames_until([&] { return heard(address + " f 0.8"); })) << dump.text();

  // The slave's side: the same message sets the parameter it names.
  parameter->setValue(0.2f);
  ASSERT_TRUE(send(address + " f 0.8"));
  EXPECT_TRUE(frames_until([&] { return std::fabs(parameter->getValue() - 0.8f) < 1e-3f; }))
      << parameter->getValue();
}

}  // namespace

// A peer flooding addresses that nothing answers, every one another: the
// first of each quarter second is logged as it is, the rest are counted,
// and the summaries add up to every message sent.
TEST_F(OscProgram, AFloodOfUnknownAddressesIsCountedInAFewLinesASecond) {
  start();
  zvr_logwindow* log = session_->app().log_window();
  ASSERT_NE(log, nullptr);
  const loopback_datagrams peer(receive_port_);
  ASSERT_TRUE(peer.open());
  const int distinct = 5000;
  const auto begin = std::chrono::steady_clock::now();
  for (int batch = 0; batch < distinct; batch += 250) {
    for (int i = batch; i < std::min(batch + 250, distinct); ++i) peer.send(bare_message("/zvr/nosuch/" + std::to_string(i)));
    ASSERT_TRUE(frame());
    ASSERT_TRUE(frame());
  }
  long long counted = 0;
  std::size_t lines = 0;
  const auto tally = [&] {
    counted = 0;
    lines = 0;
    for (const wxString& line : log_lines(log)) {
      if (line.Contains("could not resolve /zvr/nosuch/")) {
        ++counted;
        ++lines;
      }
      const int at = line.Find("IO048: OSC: ");
      if (at == wxNOT_FOUND) continue;
      ++lines;
      long long more = 0;
      EXPECT_TRUE(line.Mid(static_cast<size_t>(at) + 12).BeforeFirst(' ').ToLongLong(&more)) << line;
      EXPECT_TRUE(line.Contains(" more messages to unknown addresses in the last ")) << line;
      EXPECT_TRUE(line.Contains(", the first to /zvr/nosuch/")) << line;
      counted += more;
    }
    return counted >= distinct;
  };
  // A summary goes out once its period has passed.
  ASSERT_TRUE(zvr_test::pump_until(
      [&] {
        frame();
        return tally();
      },
      10000))
      << counted << " of " << distinct;
  EXPECT_EQ(counted, distinct);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
  const double periods = seconds / std::chrono::duration<double>(osc_unknown_addresses::report_period).count();
  EXPECT_LE(static_cast<double>(lines), 2.0 * (periods + 2.0)) << lines << " lines in " << seconds << " s";
}

// Frames the program runs while a thread sends the datagram 600 times every
// 10 ms for two seconds (60,000 a second, 120,000 in all), with the few it
// takes for what is still queued after; the seconds it took.
int frames_during_flood(const loopback_datagrams& peer, const std::string& datagram,
                        const std::function<bool()>& frame, double& seconds) {
  std::atomic<bool> sending{true};
  std::thread sender([&] {
    const auto begin = std::chrono::steady_clock::now();
    for (int tick = 1; tick <= 200; ++tick) {
      for (int i = 0; i < 600; ++i) peer.send(datagram);
      std::this_thread::sleep_until(begin + std::chrono::milliseconds(10 * tick));
    }
    sending = false;
  });
  const auto begin = std::chrono::steady_clock::now();
  int frames = 0;
  while (sending.load() && frame()) ++frames;
  sender.join();
  for (int i = 0; i < 5 && frame(); ++i) ++frames;  // what is still queued
  seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
  return frames;
}

// 60,000 datagrams a second of an unknown address cost the frame a few
// writes to the log window's text control a second, not one a datagram
// (each write lays out the whole control: written per datagram, it took the
// frame rate from ten a second to one).
TEST_F(OscProgram, AFloodOfUnknownAddressesWritesTheLogWindowAFewTimesASecond) {
  start();
  zvr_logwindow* log = session_->app().log_window();
  ASSERT_NE(log, nullptr);
  const loopback_datagrams peer(receive_port_);
  ASSERT_TRUE(peer.open());
  const size_t writes_before = log->control_writes();
  double seconds = 0.0;
  const int frames = frames_during_flood(peer, bare_message("/zvr/no/such/widget"), [this] { return frame(); }, seconds);
  const size_t writes = log->control_writes() - writes_before;
  const double flush_seconds = std::chrono::duration<double>(zvr_logwindow::flush_period).count();
  EXPECT_LE(static_cast<double>(writes), seconds / flush_seconds + 1.0)
      << writes << " writes in " << seconds << " s over " << frames << " frames";
  EXPECT_LE(writes, static_cast<size_t>(frames));
  // The address is named, and the messages after it are counted.
  EXPECT_TRUE(frames_until([&] {
    bool named = false, counted = false;
    for (const wxString& l : log_lines(log)) {
      named = named || l.Contains("could not resolve /zvr/no/such/widget");
      counted = counted || (l.Contains("IO048: OSC: ") && l.Contains("the first to /zvr/no/such/widget"));
    }
    return named && counted;
  }));
}

// Unknown addresses cost the frame no more than valid ones: the same flood
// to an address nothing answers runs at least about as many frames as one
// to the master opacity (loosely: a stall detector; each unknown message
// made a log record on the main thread, 3.4 frames a second against 15.6).
TEST_F(OscProgram, AFloodOfUnknownAddressesCostsTheFrameNoMoreThanOneOfValidOnes) {
  start();
  const loopback_datagrams peer(receive_port_);
  ASSERT_TRUE(peer.open());
  const auto run = [this] { return frame(); };
  double valid_seconds = 0.0, unknown_seconds = 0.0;
  const int valid = frames_during_flood(peer, float_message("/zvr/render/opacity", 0.5f), run, valid_seconds);
  ASSERT_TRUE(frames_until([] { return g_render && g_render->slider_opacity.getValue() == 0.5f; }));
  const int unknown = frames_during_flood(peer, bare_message("/zvr/no/such/widget"), run, unknown_seconds);
  const double valid_rate = valid / valid_seconds, unknown_rate = unknown / unknown_seconds;
  std::printf("frames a second under a flood: %.1f to a valid address, %.1f to an unknown one\n", valid_rate,
              unknown_rate);
  EXPECT_GE(unknown_rate, 0.6 * valid_rate) << unknown << " frames in " << unknown_seconds << " s under unknown addresses, "
                                            << valid << " in " << valid_seconds << " s under valid ones";
  // What was counted is reported: how many, and the first address.
  zvr_logwindow* log = session_->app().log_window();
  ASSERT_NE(log, nullptr);
  wxString summary;
  EXPECT_TRUE(frames_until([&] {
    for (const wxString& l : log_lines(log))
      if (l.Contains("IO048: OSC: ")) summary = l;
    return summary.Contains("the first to /zvr/no/such/widget");
  })) << summary;
}

// The send filter typed into the External IO dialog holds from its OK on:
// the values the program mirrors to its sending port, as oscdump hears them,
// leave out what the filter excludes from the very next frame.
TEST_F(OscProgram, TheExternalIoDialogsSendFilterReachesTheSentValuesAtOnce) {
  std::unique_ptr<oscdump_listener> heard_by;
  std::unique_ptr<zvr_clip> clip;
  start_sending_with_a_grey_clip("oscdump-filter.txt", heard_by, clip);
  if (HasFatalFailure()) return;
  oscdump_listener& dump = *heard_by;
  zvr_layer* layer = zvr_trackmanager::instance->tracks[0]->layers[0].get();
  ASSERT_NE(layer, nullptr);
  const auto heard = [&dump](const std::string& text) { return dump.text().find(text) != std::string::npos; };
  // Unfiltered: a changed opacity goes out.
  layer->opacity_slider.setValue(0.25f);
  ASSERT_TRUE(frames_until([&] { return heard("/zvr/track/1/layer/1/opacity f 0.25"); })) << dump.text();

  // The dialog, opened from its menu command, answered by the operator's OK.
  bool shown = false;
  wxTimer operator_hand;
  operator_hand.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    zvr_IOdialog* d = nullptr;
    for (wxWindow* w : wxTopLevelWindows)
      if (auto* io = dynamic_cast<zvr_IOdialog*>(w); io && io->IsModal()) d = io;
    if (!d) return;
    operator_hand.Stop();
    shown = true;
    d->filter_field->SetValue("-,*opacity*,no opacity");
    wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
    ok.SetEventObject(d->button_ok);
    d->button_ok->GetEventHandler()->ProcessEvent(ok);
  });
  operator_hand.Start(20);
  wxCommandEvent command(wxEVT_MENU, zvr_menu_id::settings_io);
  session_->app().main_frame()->ProcessWindowEvent(command);
  ASSERT_TRUE(shown);

  layer->opacity_slider.setValue(0.75f);
  layer->translation_x_slider.setValue(0.625f);
  // Both changed in one frame: the bundle with the one would hold the other.
  ASSERT_TRUE(frames_until([&] { return heard("/zvr/track/1/layer/1/translationx f 0.625"); })) << dump.text();
  ASSERT_TRUE(frame());
  zvr_test::pump_events(100);
  EXPECT_FALSE(heard("opacity f 0.75")) << dump.text();
  SingletonAccessor<zvr_config> cfg;
  EXPECT_EQ(cfg->get_string("/osc/sending/", "filter_out", ""), "-,*opacity*,no opacity");
}

// A bundle from a peer whose second element is malformed: its first message
// still sets the master opacity, and what follows the bad element is dropped.
TEST_F(OscProgram, ABundleWithAMalformedSecondElementKeepsItsFirstMessage) {
  start();
  ASSERT_NE(g_render, nullptr);
  const loopback_datagrams peer(receive_port_);
  ASSERT_TRUE(peer.open());
  const auto element = [](const std::string& bytes) {
    const uint32_t n = static_cast<uint32_t>(bytes.size());
    return std::string{static_cast<char>(n >> 24), static_cast<char>(n >> 16), static_cast<char>(n >> 8),
                       static_cast<char>(n)} +
           bytes;
  };
  const auto opacity = [](float value) {
    char buffer[64];
    osc::OutboundPacketStream p(buffer, sizeof buffer);
    p << osc::BeginMessage("/zvr/render/opacity") << value << osc::EndMessage;
    return std::string(p.Data(), p.Size());
  };
  const std::string blob_too_long("/zvr/render/opacity\0,b\0\0\0\0\1\0", 28);
  const uint64_t dropped = osc_module()->dropped_datagrams();
  peer.send(std::string("#bundle\0\0\0\0\0\0\0\0\1", 16) + element(opacity(0.5f)) + element(blob_too_long) +
            element(opacity(0.25f)));
  EXPECT_TRUE(frames_until([] { return g_render->slider_opacity.getValue() == 0.5f; }));
  ASSERT_TRUE(frame());
  EXPECT_EQ(g_render->slider_opacity.getValue(), 0.5f) << "the element after the bad one is not handled";
  EXPECT_EQ(osc_module()->dropped_datagrams(), dropped + 1);
}
