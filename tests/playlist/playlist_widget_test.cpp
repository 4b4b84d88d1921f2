// The playlist widget: its children and addresses, the transport, the time
// code chase, the go-to-cue question, the MIDI device's time code and the
// drawing of the strip and the grid, read back from a real window.
#include <gtest/gtest.h>

#include <osc/OscOutboundPacketStream.h>
#include <osc/OscReceivedElements.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <wx/arrstr.h>
#include <wx/defs.h>

#include "preload/playlist_wizard.h"
#include "core/config.h"
#include "core/heapmanager.h"
#include "core/matrix_stack.h"
#include "core/modal_answers.h"
#include "core/process_state.h"
#include "core/singleton.h"
#include "gl_test_window.h"
#include "io/io_midi.h"
#include "io/io_timer.h"
#include "platform/midi_backend_memory.h"
#include "playlist/playlist.h"
#include "playlist/playlist_item.h"
#include "playlist/playlist_links.h"
#include "test_environment.h"
#include "widget_frame.h"
#include "widgets/widget_registry.h"
#include "widgets/widget_resolver.h"
#include "widgets/widget_resolver_links.h"

namespace {

constexpr int window_px = 300;

class PlaylistWidget : public ::testing::Test {
 protected:
  void SetUp() override {
    ZVR_REQUIRE_DISPLAY();
    win_ = std::make_unique<zvr_test::gl_test_window>(window_px, window_px);
    ASSERT_TRUE(win_->ok());
    cfg_ = std::make_unique<SingletonAccessor<zvr_config>>();
    registry_ = std::make_unique<zvr_widgetregistry>();
    g_widgetregistry = registry_.get();
    zvr_modal_answers::clear();
    set_frame_time(10000.0);
    playlist_ = std::make_unique<zvr_playlist>();
  }
  void TearDown() override {
    if (win_) win_->make_current();
    zvr_modal_answers::clear();
    playlist_.reset();
    registry_.reset();
    g_widgetregistry = nullptr;
    cfg_.reset();
    win_.reset();
    zvr_test::remove_config_files();
  }

  zvr_config& cfg() { return **cfg_; }
  zvr_playlist& pl() { return *playlist_; }
  zvr_playlistcontainer& first() { return *pl().containers.front(); }
  void comment(int32_t row, const wxString& text) { first().row_comments[static_cast<std::size_t>(row)]->text = text; }
  void click(int32_t id) { pl().child_changed(static_cast<float>(id), 0.0f, 0.0f, 1.0f); }
  // The playlist drawn over the whole window: 30 units onto the canvas's 17.
  void draw() {
    win_->make_current();
    zvr_test::begin_widget_frame(window_px, window_px);
    matrix_scale(17.0f / 30.0f, 17.0f / 30.0f, 1.0f);
    pl().draw();
  }

  std::unique_ptr<zvr_test::gl_test_window> win_;
  SingletonAccessor<zvr_heapmanager> heap_;
  std::unique_ptr<SingletonAccessor<zvr_config>> cfg_;
  std::unique_ptr<zvr_widgetregistry> registry_;
  std::unique_ptr<zvr_playlist> playlist_;
};

}  // namespace

TEST_F(PlaylistWidget, StartsWithOneContainerAndTheTransportAddressableByLabel) {
  EXPECT_EQ(pl().get_type_id(), 23);
  EXPECT_EQ(pl().file_version, 3222);
  ASSERT_EQ(pl().containers.size(), 1u);
  EXPECT_EQ(first().column_count(), 3);
  EXPECT_EQ(first().cue_count(), 20);
  EXPECT_EQ(first().current_cue, 0);
  EXPECT_EQ(pl().active_container, 0);
  EXPECT_EQ(pl().incoming_timecode, "XX:XX:XX:XX");
  EXPECT_EQ(pl().processed_timecode, "XX:XX:XX:XX");
  EXPECT_EQ(pl().start_timecode, "XX:XX:XX:XX");
  EXPECT_TRUE(registry_->in_update_set(&pl()));

  // The addresses the OSC example list offers, in any case, through the resolver.
  install_playlist_links(pl());
  zvr_widgetresolver resolver;
  const std::vector<std::pair<const char*, zvr_widget*>> addresses = {
      {"/zvr/playlist/gotostart", &pl().start_button}, {"/zvr/playlist/GoToPrev", &pl().previous_button},
      {"/zvr/playlist/PLAY", &pl().play_button},       {"/zvr/playlist/skiptonext", &pl().skip_button},
      {"/zvr/playlist/pause", &pl().pause_button},     {"/zvr/playlist/gotonext", &pl().next_button},
      {"/zvr/playlist/gotocue", &pl().cue_number_button}};
  for (const auto& [address, widget] : addresses) EXPECT_EQ(resolver.resolve(address).get(), widget) << address;
  EXPECT_FALSE(resolver.resolve("/zvr/playlist/rehearsal"));
  remove_playlist_links();
  EXPECT_FALSE(resolver.resolve("/zvr/playlist/play"));

  // Drawing order of the transport row.
  const std::vector<zvr_button*> order = {&pl().start_button, &pl().previous_button, &pl().play_button,
                                          &pl().skip_button,  &pl().pause_button,    &pl().next_button};
  EXPECT_EQ(pl().transport_buttons, order);
}

TEST_F(PlaylistWidget, ZoomIsReadAtConstructionAndWrittenBack) {
  playlist_.reset();
  cfg().set_double("/windows/misc/playlistgrid", "slider_ui_playlist_zoom", 0.4);
  playlist_ = std::make_unique<zvr_playlist>();
  EXPECT_FLOAT_EQ(pl().zoom_slider.getValue(), 0.4f);
  pl().zoom_slider.zvr_widget::setValue(0.7f);
  playlist_.reset();
  EXPECT_NEAR(cfg().get_double("/windows/misc/playlistgrid", "slider_ui_playlist_zoom", 0.0), 0.7, 1e-6);
}

TEST_F(PlaylistWidget, TimecodeTextsAndTheirOrder) {
  const struct {
    const char* text;
    bool is_code;
  } texts[] = {{"00:00:10:00", true},     {"23:59:59:29", true},  {"cue 01:02:03:04 go", true},
               {"00:60:00:00", false},    {"00:00:00:40", false}, {"XX:XX:XX:XX", false},
               {"0:00:10:00", false},     {"", false}};
  for (const auto& t : texts) EXPECT_EQ(zvr_playlist::is_timecode(t.text), t.is_code) << t.text;

  EXPECT_EQ(zvr_playlist::compare_timecodes("XX:XX:XX:XX", "00:00:01:00"), -1);
  EXPECT_EQ(zvr_playlist::compare_timecodes("XX:XX:XX:XX", "XX:XX:XX:XX"), -1);
  EXPECT_EQ(zvr_playlist::compare_timecodes("00:00:01:00", "XX:XX:XX:XX"), 1);
  EXPECT_LT(zvr_playlist::compare_timecodes("00:00:01:00", "00:00:02:00"), 0);
  EXPECT_EQ(zvr_playlist::compare_timecodes("00:00:02:00", "00:00:02:00"), 0);
  EXPECT_GT(zvr_playlist::compare_timecodes("00:00:02:00 b", "00:00:02:00"), 0);
}

TEST_F(PlaylistWidget, ChaseRunsTheLatestReachedCueOnceAndIgnoresTimeGoingBack) {
  comment(3, "00:00:05:00");
  comment(6, "00:00:10:00 intro");
  comment(9, "00:00:20:00");
  const auto frame_at = [this](const char* code) {
    pl().set_incoming_timecode(code);
    pl().run_routes();
  };

  frame_at("00:00:12:00");  // past two coded cues: the later one runs
  EXPECT_EQ(first().current_cue, 7);
  frame_at("00:00:12:00");
  frame_at("00:00:15:00");
  EXPECT_EQ(first().current_cue, 7) << "a chased cue runs once";
  EXPECT_EQ(pl().processed_timecode, "00:00:15:00");

  frame_at("00:00:04:00");  // backwards: ignored, the processed time stays
  EXPECT_EQ(pl().processed_timecode, "00:00:15:00");
  EXPECT_EQ(first().current_cue, 7);

  frame_at("00:00:21:00");
  EXPECT_EQ(first().current_cue, 10);

  // Rewind forgets what was chased: the same time runs its cue again.
  pl().rewind();
  EXPECT_EQ(first().current_cue, 0);
  pl().run_routes();
  EXPECT_EQ(first().current_cue, 10);
}

TEST_F(PlaylistWidget, ChaseStartsAtTheLocatedTime) {
  comment(2, "00:00:05:00");
  comment(5, "00:00:10:00");
  pl().locate_timecode("00:00:11:00");
  EXPECT_TRUE(pl().rewind_requested.load());
  EXPECT_EQ(pl().incoming_timecode, "XX:XX:XX:XX");
  EXPECT_EQ(pl().start_timecode, "00:00:11:00");
  first().current_cue = 3;
  pl().run_routes();  // no incoming time yet: only the rewind
  EXPECT_FALSE(pl().rewind_requested.load());
  EXPECT_EQ(first().current_cue, 0);

  // Both coded cues lie before the located start: neither is chased.
  pl().set_incoming_timecode("00:00:12:00");
  pl().run_routes();
  EXPECT_EQ(first().current_cue, 0);
  EXPECT_TRUE(first().chased_timecodes.empty());
}

// A locate and the time that follows it, both before the next frame: the
// located rewind comes first, then the chase plays the reached cue (a
// rewind after the chase took that cue back and the go played cue 0).
TEST_F(PlaylistWidget, ALocatedRewindRunsBeforeTheTimesReadWithItAreChased) {
  comment(5, "00:00:10:00");
  first().current_cue = 3;
  pl().locate_timecode("00:00:01:00");
  pl().set_incoming_timecode("00:00:12:00");
  pl().run_routes();
  EXPECT_FALSE(pl().rewind_requested.load());
  EXPECT_EQ(first().current_cue, 6) << "the coded cue played, not cue 0";
}

namespace {
class PlaylistTimecodeThread : public PlaylistWidget {};
}  // namespace

// The MIDI thread's time and locates against the main thread's frames: every
// frame sees a locate with its texts or not at all, so no frame rewinds and
// then plays cue 0 (current cue 1) on a time the rewind belonged before.
TEST_F(PlaylistTimecodeThread, ALocateFromTheMidiThreadNeverLetsAFramePlayCueZero) {
  comment(5, "00:00:10:00");
  std::atomic<bool> done{false};
  int cue_zero_played = 0;
  {
    std::thread midi([&] {
      for (int i = 0; i < 2000; ++i) {
        pl().set_incoming_timecode("00:00:12:00");
        pl().locate_timecode("00:00:01:00");
      }
      done = true;
    });
    while (!done.load()) {
      pl().run_routes();
      if (first().current_cue == 1) ++cue_zero_played;
      first().current_cue = 3;
    }
    midi.join();
  }
  EXPECT_EQ(cue_zero_played, 0);
}

TEST_F(PlaylistWidget, MidiTimeCodeReachesTheCueOnceAndAFullFrameRewinds) {
  comment(4, "00:00:10:00");
  install_playlist_links(pl());
  auto owned = std::make_unique<zvr_memory_midi_backend>(std::vector<t_midi_device_info>{{"Clock", true, false}});
  zvr_memory_midi_backend* library = owned.get();
  wxArrayString active;
  active.Add("Clock");
  cfg().set_string_array("/io/midi/devices/", "active_midi_devices", active);
  auto midi = std::make_unique<zvr_iomidi>(std::move(owned));
  t_midi_links links;
  links.timecode = playlist_midi_timecode;
  links.full_frame = playlist_midi_full_frame;
  links.app_ready = [] { return true; };
  midi->set_links(std::move(links));

  // 00:00:10:00 at 25 frames/s as eight quarter frames (hours byte 0x20).
  const uint8_t fields[4] = {0, 10, 0, 0x20};
  std::vector<uint8_t> bytes;
  for (int piece = 0; piece < 8; ++piece) {
    const uint8_t b = fields[piece / 2];
    bytes.push_back(0xF1);
    bytes.push_back(static_cast<uint8_t>(piece << 4 | ((piece & 1) ? b >> 4 : b & 0x0F)));
  }
  const auto incoming = [this] {
    std::lock_guard<std::recursive_mutex> lock(pl().timecode_mutex);
    return pl().incoming_timecode;
  };
  library->feed(0, bytes);
  ASSERT_TRUE(zvr_test::pump_until([&] { return incoming() == "00:00:10:00"; }));
  pl().run_routes();
  EXPECT_EQ(first().current_cue, 5);
  library->feed(0, bytes);
  pl().run_routes();
  pl().run_routes();
  EXPECT_EQ(first().current_cue, 5);

  // A full frame (universal real-time sysex) locates 00:00:02:00 and asks for a rewind.
  library->feed(0, {0xF0, 0x7F, 0x7F, 0x01, 0x01, 0x20, 0x00, 0x02, 0x00, 0xF7});
  ASSERT_TRUE(zvr_test::pump_until([&] { return pl().rewind_requested.load(); }));
  {
    std::lock_guard<std::recursive_mutex> lock(pl().timecode_mutex);
    EXPECT_EQ(pl().start_timecode, "00:00:02:00");
  }
  pl().run_routes();
  EXPECT_EQ(first().current_cue, 0);

  // Once the links are gone the device's thread reaches no playlist.
  remove_playlist_links();
  library->feed(0, bytes);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_NE(incoming(), "00:00:10:00");
  midi.reset();
}

TEST_F(PlaylistWidget, RequestsRunOnceInTheNextUpdate) {
  pl().go_requested = true;
  pl().go_requested = true;
  pl().run_routes();
  EXPECT_EQ(first().current_cue, 1);
  EXPECT_FALSE(pl().go_requested);
  pl().run_routes();
  EXPECT_EQ(first().current_cue, 1);

  first().current_cue = 6;
  pl().rewind_requested = true;
  pl().go_requested = true;
  pl().run_routes();  // rewind first, then the go plays cue 0
  EXPECT_EQ(first().current_cue, 1);
}

TEST_F(PlaylistWidget, PauseAndGo) {
  set_frame_time(12345.0);
  click(zvr_playlist::id_pause);
  EXPECT_TRUE(pl().paused);
  EXPECT_FALSE(pl().pause_button.toggle_state);
  EXPECT_EQ(pl().pause_time, 12345);

  // Go while paused only resumes.
  set_frame_time(13000.0);
  click(zvr_playlist::id_play);
  EXPECT_FALSE(pl().paused);
  EXPECT_TRUE(pl().pause_button.toggle_state);
  EXPECT_EQ(pl().pause_time, 13000);
  EXPECT_EQ(first().current_cue, 0);
  click(zvr_playlist::id_play);
  EXPECT_EQ(first().current_cue, 1);

  // Without a valid active container nothing changes, not even the pause.
  click(zvr_playlist::id_pause);
  pl().active_container = 5;
  click(zvr_playlist::id_start);
  click(zvr_playlist::id_play);
  EXPECT_TRUE(pl().paused);
  pl().active_container = 0;
  click(zvr_playlist::id_start);
  EXPECT_FALSE(pl().paused);
  EXPECT_EQ(first().current_cue, 0);
}

TEST_F(PlaylistWidget, CueMovesByTheTransportButtons) {
  // Previous at cue 0 only clears the play button's state.
  click(zvr_playlist::id_previous);
  EXPECT_FALSE(pl().play_button.toggle_state);
  EXPECT_EQ(first().current_cue, 0);

  click(zvr_playlist::id_next);
  click(zvr_playlist::id_next);
  EXPECT_EQ(first().current_cue, 2);
  click(zvr_playlist::id_pause);
  click(zvr_playlist::id_previous);
  EXPECT_EQ(first().current_cue, 1);
  EXPECT_FALSE(pl().paused) << "a cue move clears the pause";

  click(zvr_playlist::id_skip);  // to cue 2 and plays it
  EXPECT_EQ(first().current_cue, 3);

  // advance_cue at the last cue stays there; without a current cue it goes to 0.
  first().set_current_cue(19, false);
  pl().advance_cue();
  EXPECT_EQ(first().current_cue, 19);
  first().current_cue = -33;
  pl().play_button.toggle_state = true;
  pl().advance_cue();
  EXPECT_EQ(first().current_cue, 0);
  EXPECT_FALSE(pl().play_button.toggle_state);
  EXPECT_TRUE(pl().pause_button.toggle_state);

  // A grid of one cue has no current cue after a rewind.
  first().resize(3, 1);
  pl().rewind();
  EXPECT_EQ(first().current_cue, -33);
}

TEST_F(PlaylistWidget, CueNumberFromIoAndOscGoesThereAndPlaysOnce) {
  cfg().set_int("/io", "io_media_divisor", 0);
  pl().child_changed(zvr_playlist::id_cue_number, 3.7f, 0.0f, 4.0f);
  EXPECT_EQ(first().current_cue, 4) << "cue 3 was played";

  // Below 1 the value is scaled (0.5 x 256 = cue 128): the last cue, played, stays last.
  pl().cue_number_button.setValue(0.5f);
  EXPECT_EQ(first().current_cue, 19);

  // One OSC message plays one cue, though the widget's OSC handling would
  // notify the playlist a second time.
  const auto osc_to = [](zvr_widget& w, const char* address, float value) {
    std::array<char, 256> buffer{};
    osc::OutboundPacketStream out(buffer.data(), buffer.size());
    out << osc::BeginMessage(address) << value << osc::EndMessage;
    const osc::ReceivedPacket packet(out.Data(), static_cast<osc::osc_bundle_element_size_t>(out.Size()));
    return w.receive_osc(osc::ReceivedMessage(packet), "");
  };
  ASSERT_TRUE(osc_to(pl().cue_number_button, "/zvr/playlist/gotocue", 5.0f));
  EXPECT_EQ(first().current_cue, 6);
  ASSERT_TRUE(osc_to(pl().play_button, "/zvr/playlist/play", 0.0f));
  EXPECT_EQ(first().current_cue, 7);
  ASSERT_TRUE(osc_to(pl().play_button, "/zvr/playlist/play", 0.5f));  // not a click
  EXPECT_EQ(first().current_cue, 7);
}

TEST_F(PlaylistWidget, GoToCueAsksAndMovesWithoutPlaying) {
  comment(7, "Intro");
  comment(8, "Interval");
  const auto answer = [](int result, const char* text) {
    zvr_modal_answers::queue_result(result);
    if (result == wxID_OK) zvr_modal_answers::queue_file(text);
  };

  answer(wxID_OK, "Int");  // the first row whose comment starts so
  click(zvr_playlist::id_cue_number);
  EXPECT_EQ(first().current_cue, 8);

  // No match: the cue stays, the pause is still cleared.
  click(zvr_playlist::id_pause);
  answer(wxID_OK, "Nowhere");
  click(zvr_playlist::id_cue_number);
  EXPECT_EQ(first().current_cue, 8);
  EXPECT_FALSE(pl().paused);

  // Cancelled: nothing at all happens.
  click(zvr_playlist::id_pause);
  answer(wxID_CANCEL, "");
  click(zvr_playlist::id_cue_number);
  EXPECT_EQ(first().current_cue, 8);
  EXPECT_TRUE(pl().paused);
  EXPECT_EQ(zvr_modal_answers::pending_results(), 0u);
}

TEST_F(PlaylistWidget, ContainerSelectionAndRehearsalLabel) {
  pl().add_container();
  ASSERT_EQ(pl().containers.size(), 2u);
  EXPECT_EQ(pl().containers[1]->child_index, 1);
  const struct {
    int32_t start, id, expected;
  } cases[] = {{0, 1, 1},    {0, 2, 0},    {1, 7, 1},    {1, 1004, 0}, {0, 1004, 0},
               {0, 1005, 1}, {1, 1005, 0}, {1, 1006, 0}, {-1, 1005, 0}};
  for (const auto& c : cases) {
    pl().active_container = c.start;
    click(c.id);
    EXPECT_EQ(pl().active_container, c.expected) << "from " << c.start << " by " << c.id;
  }

  click(zvr_playlist::id_rehearsal_label);
  EXPECT_GT(pl().rehearsal_switch.getValue(), 0.5f);
  click(zvr_playlist::id_rehearsal_switch);
  EXPECT_GT(pl().rehearsal_switch.getValue(), 0.5f);
  click(zvr_playlist::id_rehearsal_label);
  EXPECT_LT(pl().rehearsal_switch.getValue(), 0.5f);
}

TEST_F(PlaylistWidget, CueDisplaysShowTheRunningCueAndTheLongestNextCell) {
  zvr_playlistitem& a = *first().get_item(0, 4);
  zvr_playlistitem& b = *first().get_item(1, 4);
  zvr_playlistitem& c = *first().get_item(2, 4);
  for (zvr_playlistitem* cell : {&a, &b, &c}) cell->set_type(playlistitem_fade);
  a.FadeInTime = 2000;
  b.FadeInTime = 65000;
  c.FadeInTime = 65000;
  comment(4, "Finale");
  first().set_current_cue(4, false);  // tells the playlist (kind 1013)
  EXPECT_EQ(pl().next_cue_title.text, "Finale");
  EXPECT_EQ(pl().next_cue_time.text, "00:01:05");
  EXPECT_EQ(pl().running_cue_title.text, "4");

  first().set_current_cue(5, false);
  EXPECT_EQ(pl().running_cue_title.text, "Finale");
  EXPECT_EQ(pl().running_cue_time.text, "00:00:02");

  // No running cue before the first.
  pl().rewind();
  EXPECT_EQ(pl().running_cue_title.text, "");
  EXPECT_EQ(pl().running_cue_time.text, "");
}

TEST_F(PlaylistWidget, DrawsTheStripAndSizesTheGridByTheZoom) {
  const auto pixel = [this](int x, int y) { return win_->read_pixel(x, y); };
  draw();
  // The rehearsal strip along the top, grey while off, red while on.
  const std::array<uint8_t, 4> off = pixel(250, window_px - 5);
  EXPECT_NEAR(off[0], 115, 3);
  EXPECT_NEAR(off[1], 115, 3);
  click(zvr_playlist::id_rehearsal_label);
  draw();
  const std::array<uint8_t, 4> on = pixel(250, window_px - 5);
  EXPECT_NEAR(on[0], 153, 3);
  EXPECT_LT(on[1], 10);

  // The container fills the grid at zoom 1 and grows with 1/zoom; a zoom of
  // 0 is held at the slider's least value.
  const float px = 30.0f / static_cast<float>(window_px);  // playlist units per pixel
  pl().zoom_slider.zvr_widget::setValue(1.0f);
  draw();
  EXPECT_NEAR(first().box.x2, 30.0f - 17.0f * px, 0.05f);
  EXPECT_NEAR(first().box.y2, 16.0f - 17.0f * px, 0.05f);
  const float thumb_at_1 = pl().vertical_scroll.thumb_size;
  pl().zoom_slider.zvr_widget::setValue(0.5f);
  draw();
  EXPECT_NEAR(first().box.x2, (30.0f - 17.0f * px) / 0.5f, 0.1f);
  EXPECT_GE(pl().vertical_scroll.thumb_size, thumb_at_1);
  pl().zoom_slider.zvr_widget::setValue(0.0f);
  draw();
  EXPECT_TRUE(std::isfinite(first().box.x2));
  EXPECT_NEAR(first().box.x2, (30.0f - 17.0f * px) / 0.1f, 1.0f);

  // The cue number shows the current cue + 1, nothing on the last cue.
  first().set_current_cue(2, false);
  draw();
  EXPECT_EQ(pl().cue_number_button.text, "3");
  first().set_current_cue(19, false);
  draw();
  EXPECT_EQ(pl().cue_number_button.text, "");

  // During a time warp the clocks show the warped date and time.
  zvr_iotimer::warp_count = 10;
  zvr_iotimer::warp_date_text = "2031-02-03";
  zvr_iotimer::warp_time_text = "04:05:06";
  draw();
  zvr_iotimer::warp_count = 0;
  EXPECT_EQ(pl().running_cue_time.text, "2031-02-03");
  EXPECT_EQ(pl().next_cue_time.text, "04:05:06");

  // While a time code comes in, the cue number gives half its height to it.
  pl().set_incoming_timecode("01:00:00:00");
  draw();
  EXPECT_EQ(pl().timecode_display.text, "01:00:00:00");
  EXPECT_FLOAT_EQ(pl().cue_number_button.get_height(), 1.0f);
}

TEST_F(PlaylistWidget, WizardFillsTheActiveContainer) {
  install_playlist_links(pl());
  zvr_playlist_wizard_target* target = playlist_wizard_target();
  ASSERT_NE(target, nullptr);
  pl().add_container();
  pl().active_container = 1;
  t_playlist_wizard_choices choices;
  choices.kind = 1;
  choices.text_lines.Add("Intro");
  choices.text_lines.Add("Main  ");
  choices.fade_in_ms = 700;
  ASSERT_TRUE(create_playlist_cues(choices, *target));
  zvr_playlistcontainer& filled = *pl().containers[1];
  for (int32_t cue = 0; cue < 2; ++cue) {
    const zvr_playlistitem& cell = *filled.get_item(0, cue);
    EXPECT_EQ(cell.Type, playlistitem_trigger);
    EXPECT_EQ(cell.PreloadTriggerTextOrMedia, "text");
    EXPECT_EQ(cell.FadeInTime, 700);
  }
  EXPECT_EQ(filled.get_item(0, 1)->PreloadTitleTextString, "Main");
  EXPECT_NE(first().get_item(0, 0)->Type, playlistitem_trigger) << "the other container is left alone";
  EXPECT_FALSE(target->set_trigger_cue(0, 40, {})) << "outside the grid";

  filled.current_cue = 5;
  target->rewind();
  EXPECT_EQ(pl().active_container, 0);
  EXPECT_EQ(filled.current_cue, 5) << "rewind resets the first container only";
  remove_playlist_links();
  EXPECT_EQ(playlist_wizard_target(), nullptr);
}
