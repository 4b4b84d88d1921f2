// The TUIO device: its named keys, the "/tuio" message cases, and cursors
// sent with oscsend to the OSC module's receive port on 127.0.0.1 moving the
// widget a map line ties to a tap's x.
#include <gtest/gtest.h>
#include <tinyxml.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <oscpack/osc/OscOutboundPacketStream.h>
#include <oscpack/osc/OscReceivedElements.h>

#include "core/config.h"
#include "core/singleton.h"
#include "io/io_tuio.h"
#include "log_capture.h"
#include "net/osc_links.h"
#include "net/osc_module.h"
#include "test_environment.h"
#include "widgets/widget.h"
#include "widgets/widget_registry.h"
#include "widgets/widget_resolver.h"
#include "widgets/widget_resolver_links.h"

namespace {

// One argument of a test message.
struct arg {
  // The kind picks the OSC type tag that packet_of writes, so a case can send an integer where the
  // device expects a float.
  enum kind { text, integer, real } k;
  std::string s;
  int32_t i = 0;
  float f = 0.0f;
};
arg str(const char* s) { return {arg::text, s}; }
arg i32(int32_t i) { return {arg::integer, "", i}; }
arg f32(float f) { return {arg::real, "", 0, f}; }

struct message {
  std::string address;
  std::vector<arg> args;
};

// Encodes the message as real OSC bytes, so the device reads type tags and arguments as it would
// from a datagram. The 1024 bytes are the upper limit for one message; oscpack throws when a
// stream runs out of room.
std::vector<char> packet_of(const message& m) {
  std::vector<char> buffer(1024);
  osc::OutboundPacketStream p(buffer.data(), buffer.size());
  p << osc::BeginMessage(m.address.c_str());
  for (const arg& a : m.args) {
    if (a.k == arg::text) p << a.s.c_str();
    if (a.k == arg::integer) p << a.i;
    if (a.k == arg::real) p << a.f;
  }
  p << osc::EndMessage;
  // Cut to the bytes written, since the packet's size is taken from the vector and the unused
  // zeros would otherwise count as part of the message.
  buffer.resize(p.Size());
  return buffer;
}

class config_fixture : public ::testing::Test {
 protected:
  // The files go before the config is opened, so a test starts without the settings an earlier one
  // left behind.
  void SetUp() override {
    zvr_test::remove_config_files();
    cfg = std::make_unique<SingletonAccessor<zvr_config>>();
  }
  void TearDown() override {
    // Released before the files are removed, so that nothing written up to then outlives the test.
    cfg.reset();
    zvr_test::remove_config_files();
  }
  zvr_config& config() { return **cfg; }
  std::unique_ptr<SingletonAccessor<zvr_config>> cfg;
};

class TuioDevice : public config_fixture {
 protected:
  // Hands the message straight to the device, with no OSC module or socket between. The received
  // packet and message only point into bytes, which therefore has to live until the call returns.
  void deliver(zvr_iotuio& tuio, const message& m) {
    const std::vector<char> bytes = packet_of(m);
    const osc::ReceivedPacket packet(bytes.data(), static_cast<osc::osc_bundle_element_size_t>(bytes.size()));
    tuio.handle_osc_message(osc::ReceivedMessage(packet));
  }
  // What one frame's dispatch takes: key pair to value.
  static std::map<std::pair<int32_t, int32_t>, float> dispatched(zvr_iotuio& tuio) {
    // Entries are read only after the dispatch. The outer key is the tap and the inner one the
    // value, so {1, 0} is the x of tap 1.
    tuio.dispatch_events();
    std::map<std::pair<int32_t, int32_t>, float> values;
    for (const auto& a : tuio.entries())
      for (const auto& b : a.second) {
        values[{a.first, b.first}] = b.second.last_value;
        EXPECT_EQ(b.second.last_event.device_tag, io_tag_tuio);
        EXPECT_EQ(b.second.last_event.mode, io_mode_fix);
      }
    return values;
  }
};

TEST_F(TuioDevice, NamesOneKeyPerTapAndValue) {
  zvr_iotuio tuio;
  const wxArrayString names = tuio.named_keys();
  // Five taps times five values. The tap runs fastest: index 5 is already the y of tap 0, and
  // index 24 is 4 * 5 + 4, the last value of the last tap.
  ASSERT_EQ(names.size(), 25u);
  EXPECT_EQ(names[0], "2Dcur_Tap00_x");
  EXPECT_EQ(names[4], "2Dcur_Tap04_x");
  EXPECT_EQ(names[5], "2Dcur_Tap00_y");
  EXPECT_EQ(names[24], "2Dcur_Tap04_m");
  EXPECT_EQ(tuio.key_text(0, 0), "2Dcur_Tap00_x");
  EXPECT_EQ(tuio.key_text(3, 3), "2Dcur_Tap03_Y");
  // Values run from 0 to 4, so 5 has no name and yields an empty text.
  EXPECT_EQ(tuio.key_text(0, 5), "");
  EXPECT_EQ(tuio.key_text(io_no_key, io_no_key), "");
  int32_t a = 0, b = 0;
  tuio.parse_key_text("2Dcur_Tap03_Y", a, b);
  EXPECT_EQ(std::make_pair(a, b), std::make_pair(3, 3));
  // Names match by case, and tap 5 is one past the default five taps. The pair still holds 3, 3
  // from the parse above, so the first refusal also shows that both keys are overwritten.
  for (const char* text : {"2Dcur_Tap00_z", "2dcur_tap00_x", "2Dcur_Tap05_x", ""}) {
    tuio.parse_key_text(text, a, b);
    EXPECT_EQ(std::make_pair(a, b), std::make_pair(io_no_key, io_no_key)) << text;
  }
  EXPECT_EQ(tuio.get_name(), "TUIO");
  EXPECT_EQ(tuio.device_name(), "tuio");
}

TEST_F(TuioDevice, TapCountSetsTheNames) {
  // The count is set before each device is built. With 101 taps the highest is tap 100, whose name
  // simply grows to three digits.
  config().set_int("/io/tuio", "max_tap_count", 0);
  EXPECT_TRUE(zvr_iotuio().named_keys().empty());
  config().set_int("/io/tuio", "max_tap_count", 101);
  zvr_iotuio wide;
  EXPECT_EQ(wide.key_text(100, 4), "2Dcur_Tap100_m");
}

// An empty posted map means that the dispatch must yield nothing at all, not merely that nothing
// is checked.
struct tuio_case {
  const char* what;
  std::vector<message> messages;
  std::map<std::pair<int32_t, int32_t>, float> posted;
  const char* note;  // a log fragment, or null for none
};

TEST_F(TuioDevice, MessageCases) {
  // The place in the alive list decides the tap, not the id: here 12 is tap 0 and 7 is tap 1. In
  // alive_7 the same cursor is tap 0.
  const message alive_12_7{"/tuio/2Dcur", {str("alive"), i32(12), i32(7)}};
  const message alive_7{"/tuio/2Dcur", {str("alive"), i32(7)}};
  // After the cursor id come the five values in key order, so 0.5 lands on value 0 and 0.25 on
  // value 1.
  const message set_7{"/tuio/2Dcur", {str("set"), i32(7), f32(0.5f), f32(0.25f), f32(0), f32(0), f32(0)}};
  const std::vector<tuio_case> cases = {
      {"the second listed cursor is tap 1",
       {alive_12_7, set_7},
       {{{1, 0}, 0.5f}, {{1, 1}, 0.25f}, {{1, 2}, 0.0f}, {{1, 3}, 0.0f}, {{1, 4}, 0.0f}},
       nullptr},
      {"alone it is tap 0",
       {alive_7, set_7},
       {{{0, 0}, 0.5f}, {{0, 1}, 0.25f}, {{0, 2}, 0.0f}, {{0, 3}, 0.0f}, {{0, 4}, 0.0f}},
       nullptr},
      {"a cursor the last alive did not list",
       {alive_12_7, {"/tuio/2Dcur", {str("set"), i32(9), f32(0.5f), f32(0.25f), f32(0), f32(0), f32(0)}}},
       {},
       "TUIO IO: Session ID (temporary object ID) unknown"},
      {"values before a missing one stay posted",
       {alive_7, {"/tuio/2Dcur", {str("set"), i32(7), f32(0.5f), f32(0.25f)}}},
       {{{0, 0}, 0.5f}, {{0, 1}, 0.25f}},
       "TUIO IO: set command missing values"},
      {"an int32 where a float belongs",
       {alive_7, {"/tuio/2Dcur", {str("set"), i32(7), f32(0.5f), i32(3), f32(0), f32(0), f32(0)}}},
       {{{0, 0}, 0.5f}},
       "TUIO IO: set command value is not a float"},
      {"set without a cursor id", {alive_7, {"/tuio/2Dcur", {str("set")}}}, {}, "TUIO IO: set command has no index"},
      {"a cursor id that is no number",
       {alive_7, {"/tuio/2Dcur", {str("set"), str("7"), f32(0.5f)}}},
       {},
       "TUIO IO: set index is not a number"},
      {"no arguments", {{"/tuio/2Dcur", {}}}, {}, "TUIO IO: no command found"},
      {"a command that is no string", {{"/tuio/2Dcur", {i32(1)}}}, {}, nullptr},
      {"frame numbers are ignored", {{"/tuio/2Dcur", {str("fseq"), i32(5)}}}, {}, nullptr},
      {"an unknown profile posts nothing", {alive_7, {"/tuio/2Dobj", set_7.args}}, {}, nullptr},
      {"an alive of another profile replaces the cursors",
       {alive_7, {"/tuio/2Dobj", {str("alive"), i32(3)}}, set_7},
       {},
       "TUIO IO: Session ID (temporary object ID) unknown"},
      {"an address too short for a profile is refused", {alive_7, {"/tuio", set_7.args}}, {},
       "TUIO IO: address has no profile: /tuio"},
      {"and so is one that ends after the slash", {alive_7, {"/tuio/", set_7.args}}, {},
       "TUIO IO: address has no profile: /tuio/"},
  };
  for (const tuio_case& c : cases) {
    SCOPED_TRACE(c.what);
    zvr_test::log_capture log;
    // A new device for each case, because the listed cursors stay with the device between
    // messages.
    zvr_iotuio tuio;
    for (const message& m : c.messages) deliver(tuio, m);
    EXPECT_EQ(dispatched(tuio), c.posted);
    if (c.note) {
      // The text exactly as the device words it, with no code before it.
      bool logged = false;
      // Compared for equality because the refusal of "/tuio" is also the beginning of the one for
      // "/tuio/"; a search for a fragment could not tell them apart.
      for (const zvr_test::log_record& r : log.records()) logged = logged || r.text == c.note;
      EXPECT_TRUE(logged) << c.note;
    } else {
      // Without a note the device must stay silent, so a message that is ignored on purpose
      // differs from one that is refused.
      EXPECT_FALSE(log.contains("TUIO IO"));
    }
  }
}

TEST_F(TuioDevice, TapsBeyondTheCountAreReadAndDropped) {
  config().set_int("/io/tuio", "max_tap_count", 2);
  zvr_iotuio tuio;
  deliver(tuio, {"/tuio/2Dcur", {str("alive"), i32(1), i32(2), i32(3), i32(4), i32(5), i32(6)}});
  // Cursor 6 is sixth in the list and gets tap 5 although only taps 0 and 1 have keys. Being
  // known, it is dropped without the "unknown" line that an unlisted cursor causes.
  EXPECT_EQ(tuio.tap_of(6), 5);
  zvr_test::log_capture log;
  deliver(tuio, {"/tuio/2Dcur", {str("set"), i32(6), f32(0.5f), f32(0.25f), f32(0), f32(0), f32(0)}});
  EXPECT_TRUE(dispatched(tuio).empty());
  EXPECT_FALSE(log.contains("TUIO IO"));
}

// ---- over the network ----

// A widget found at "/zvr/render/opacity": the renderer's child "opacity".
class plain_widget : public zvr_widget {
 public:
  int32_t get_type_id() const override { return 22; }
};

// Puts a registry, a two-widget tree and loopback OSC settings around the module. The global links
// are copied first and put back in TearDown, since the render link captures this fixture and must
// not outlive it.
class TuioOverOsc : public config_fixture {
 protected:
  void SetUp() override {
    config_fixture::SetUp();
    // Every destination on loopback's discard port; receiving on a free port of 127.0.0.1.
    for (const char* section : {"/osc/sending/", "/osc/sendingreply/", "/osc/broadcast/"})
      config().set_string(section, "address", "127.0.0.1");
    for (const char* section : {"/osc/sending/", "/osc/sendingreply/"}) config().set_int(section, "port", 9);
    config().set_bool("/osc/", "receive", true);
    config().set_int("/osc/receiving/", "address", 0x7F000001);
    config().set_int("/osc/receiving/", "port", 0);
    g_widgetregistry = new zvr_widgetregistry;
    render = std::make_unique<plain_widget>();
    opacity = std::make_unique<plain_widget>();
    render->add_child("opacity", zvr_wptr<zvr_widget>(opacity.get()));
    saved_links = widget_resolver_links();
    widget_resolver_links().render = [this] { return zvr_wptr<zvr_widget>(render.get()); };
    saved_osc = osc_links();
  }
  void TearDown() override {
    // The module goes first, so it can no longer pass messages to the device stopped next. After a
    // skipped test osc is still null and the reset does nothing.
    osc.reset();
    zvr_stop_iotuio();
    osc_links() = saved_osc;
    widget_resolver_links() = saved_links;
    // The child goes before its parent, and both before the registry that was there when they were
    // made.
    opacity.reset();
    render.reset();
    g_widgetregistry->clear();
    delete g_widgetregistry;
    g_widgetregistry = nullptr;
    config_fixture::TearDown();
  }

  std::unique_ptr<plain_widget> render, opacity;
  std::unique_ptr<zvr_osc> osc;
  t_widget_resolver_links saved_links;
  t_osc_links saved_osc;
};

TEST_F(TuioOverOsc, OscsendCursorsMoveTheMappedWidget) {
  // The shell's own lookup tells whether the tool exists. The test is skipped before any thread or
  // device is started.
  if (std::system("command -v oscsend >/dev/null 2>&1") != 0) GTEST_SKIP() << "oscsend (liblo-tools) missing";
  SingletonAccessor<zvr_widgetresolver> resolver;
  // As the start-up makes it: the module's "/tuio" messages go to it.
  zvr_iotuio& tuio = *zvr_start_iotuio();
  // A line from the second cursor's x to the renderer's opacity.
  int32_t keyA = 0, keyB = 0;
  tuio.parse_key_text("2Dcur_Tap01_x", keyA, keyB);
  TiXmlElement map("config0");
  TiXmlElement line("iomapline");
  line.SetAttribute("keyA", keyA);
  line.SetAttribute("keyB", keyB);
  line.SetAttribute("receiver", "/zvr/render/opacity");
  line.SetAttribute("type", 1);
  // TinyXML inserts a copy, so every attribute has to be set on the line before this call.
  map.InsertEndChild(line);
  tuio.load_maplines(map);

  osc = std::make_unique<zvr_osc>();
  const zvr_oscthread* thread = osc->receive_thread();
  ASSERT_NE(thread, nullptr);
  // The port is known only once the thread has bound its socket, hence the wait before
  // bound_port() is read.
  ASSERT_EQ(thread->wait_until_started(std::chrono::seconds(5)), zvr_oscthread::state::running);
  const std::string to = "oscsend 127.0.0.1 " + std::to_string(thread->bound_port()) + " /tuio/2Dcur ";
  // The letters are oscsend's argument types: s a string, i an int32, f a float. A zero status
  // says only that the tool ran well, not that the datagram has been handled, so the test goes on
  // to poll.
  ASSERT_EQ(std::system((to + "sii alive 12 7").c_str()), 0);
  // The alive first: datagrams may pass each other only once both are queued.
  const auto frames_until = [&](const std::function<bool()>& done) {
    // A steady clock keeps the five-second limit independent of changes to the wall time.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < until) {
      // The module runs before the dispatch, so a message it hands over can reach the widget
      // within the same pass.
      osc->process_frame();
      tuio.dispatch_events();
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  };
  // Cursor 7 is second in the list, hence tap 1. A set that came before its alive would be dropped
  // as unknown, and the second wait would then run out.
  ASSERT_TRUE(frames_until([&] { return tuio.tap_of(7) == 1; }));
  ASSERT_EQ(std::system((to + "sifffff set 7 0.75 0.25 0 0 0").c_str()), 0);
  // Stops at any value above 0 and leaves the exact check to the next line, so a wrong value shows
  // as a mismatch and not as a timeout.
  ASSERT_TRUE(frames_until([&] { return opacity->getValue() > 0.0f; }));
  EXPECT_FLOAT_EQ(opacity->getValue(), 0.75f);
  // No map line uses the y of tap 1, yet the device keeps its value.
  EXPECT_FLOAT_EQ(tuio.get_value(1, 1), 0.25f);
}

}  // namespace
