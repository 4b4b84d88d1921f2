// The MIDI device over an in-process MIDI library fed with the bytes a
// controller sends: the status table, clock, time code, full frames, the
// device selection and the control-change output.
#include <gtest/gtest.h>
#include <tinyxml.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/config.h"
#include "core/singleton.h"
#include "io/io_links.h"
#include "io/io_midi.h"
#include "io/io_midi_messages.h"
#include "log_capture.h"
#include "net/osc_links.h"
#include "platform/midi_backend_memory.h"
#include "show/layer_links.h"
#include "test_environment.h"

namespace {

using bytes = std::vector<uint8_t>;

// Polls a condition that another thread will make true. The condition is tested before the
// deadline, so one that already holds returns at once, whatever the timeout. The steady clock
// keeps a change of the system time from shortening or stretching the wait.
bool eventually(const std::function<bool()>& done, int timeout_ms = 5000) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// What the device's thread handed to the panel, the canvas and the playlist.
struct link_record {
  // Guards all members below: the links write them while the device handles input, and the test
  // thread reads them. It is mutable so that the const readers can lock it.
  mutable std::mutex mutex;
  std::vector<float> stamps;
  // One call of advance_frame_time appends to both steps and holds, so equal indexes belong to the
  // same call.
  std::vector<int32_t> steps;
  std::vector<int32_t> holds;
  std::vector<std::string> timecodes;
  std::vector<std::string> full_frames;
  int sentinels = 0;
  int sentinel_count() const {
    std::lock_guard<std::mutex> lock(mutex);
    return sentinels;
  }
  // Takes a reference to one of this record's own vectors and copies it under the lock, so the
  // caller can inspect the result while the device goes on appending.
  template <class T>
  std::vector<T> copy(const std::vector<T>& v) const {
    std::lock_guard<std::mutex> lock(mutex);
    return v;
  }
};

// Each test writes its settings first, then calls start(), because the device opens its streams
// while it is constructed. After that, feed() suits checks on the links and on messages that post
// nothing, while posted() fetches the one event a message puts on a key.
class MidiDevice : public ::testing::Test {
 protected:
  // Inputs 0 "Pad" and 2 "Keys", outputs 1 "Pad" and 3 "Synth", as the
  // library lists a controller with both directions under one name.
  void SetUp() override {
    zvr_test::remove_config_files();
    cfg = std::make_unique<SingletonAccessor<zvr_config>>();
    select({"Pad", "Synth (output)"});
  }
  void TearDown() override {
    // The device goes first. Its links hold a pointer to this fixture and write into record, which
    // is declared after midi and would otherwise be destroyed before it.
    midi.reset();
    cfg.reset();
    zvr_test::remove_config_files();
  }
  zvr_config& config() { return **cfg; }
  void select(const std::vector<wxString>& names) {
    wxArrayString active;
    for (const wxString& n : names) active.Add(n);
    config().set_string_array("/io/midi/devices/", "active_midi_devices", active);
  }
  // The position in the list is the device number used by feed(), written() and is_open(). The
  // flags mark input and output, so number 0 is the "Pad" input and number 1 the "Pad" output.
  static std::vector<t_midi_device_info> controller_devices() {
    return {{"Pad", true, false}, {"Pad", false, true}, {"Keys", true, false}, {"Synth", false, true}};
  }
  // Builds the device over a fresh library; `prepare` may change the library first.
  void start(std::vector<t_midi_device_info> devices = controller_devices(),
             const std::function<void(zvr_memory_midi_backend&)>& prepare = {}) {
    auto owned = std::make_unique<zvr_memory_midi_backend>(std::move(devices));
    // Ownership moves into the device below, so this plain pointer is how the tests still reach
    // the library. It is valid only as long as that device lives.
    library = owned.get();
    // Runs before the device is built, so that hidden, refused or failing devices are already set
    // up when it opens its streams.
    if (prepare) prepare(*library);
    midi = std::make_unique<zvr_iomidi>(std::move(owned));
    t_midi_links links;
    links.clock_stamp = [this](float ms) {
      std::lock_guard<std::mutex> lock(record.mutex);
      // The comparison is exact although stamps are floats: 4000000000 is 2048 x 1953125, and the
      // second factor fits a float's 24-bit mantissa. Sentinels are counted apart so that stamps
      // holds only the clocks a test sent itself.
      if (ms == static_cast<float>(sentinel_time))
        ++record.sentinels;
      else
        record.stamps.push_back(ms);
    };
    links.advance_frame_time = [this](int32_t step, int32_t hold) {
      std::lock_guard<std::mutex> lock(record.mutex);
      record.steps.push_back(step);
      record.holds.push_back(hold);
    };
    links.timecode = [this](const wxString& text) {
      std::lock_guard<std::mutex> lock(record.mutex);
      record.timecodes.push_back(std::string(text.utf8_str()));
    };
    links.full_frame = [this](const wxString& text) {
      std::lock_guard<std::mutex> lock(record.mutex);
      record.full_frames.push_back(std::string(text.utf8_str()));
    };
    // The device counts as ready from the start in these tests. The case where the program is not
    // ready yet is played through in MidiStartUp.
    links.app_ready = [] { return true; };
    midi->set_links(std::move(links));
  }
  // Bytes on the "Pad" input, then every one of them handled by the thread:
  // a clock stamp at sentinel_time after them comes out last.
  void feed(const bytes& b, uint32_t timestamp = 0) {
    // Read before anything is fed. Taken later, the count could already include the new sentinel,
    // and the wait for one more would time out.
    const int before = record.sentinel_count();
    library->feed(0, b, timestamp);
    library->feed(0, {0xF8}, sentinel_time);
    // A failed ASSERT leaves only this helper, not the calling test, which then goes on with its
    // own checks.
    ASSERT_TRUE(eventually([&] { return record.sentinel_count() == before + 1; }));
  }
  // Too large for a signed 32-bit integer but within uint32_t, and far above the times the tests
  // use for real stamps.
  static constexpr uint32_t sentinel_time = 4000000000u;
  // The event the bytes post on (keyA, keyB), as the frame's dispatch takes it.
  t_ioevent posted(const bytes& b, int32_t keyA, int32_t keyB) {
    library->feed(0, b);
    // The wait is on one key, so a message that posts on several keys must name the last one. For
    // B3 08 20 09 7F that is 3/9; the event on 3/8 is queued by then and dispatched along with it.
    EXPECT_TRUE(eventually([&] { return midi->queued_count(keyA, keyB) == 1; }))
        << "nothing queued on " << keyA << "/" << keyB;
    midi->dispatch_events();
    const t_iokey_entry* entry = midi->find_entry(keyA, keyB);
    // Without an entry the caller gets an event whose fields match no row, so the test fails on
    // its values instead of reading through a null pointer.
    return entry ? entry->last_event : t_ioevent{io_no_value, -1, -1};
  }

  std::unique_ptr<SingletonAccessor<zvr_config>> cfg;
  zvr_memory_midi_backend* library = nullptr;  // owned by midi
  std::unique_ptr<zvr_iomidi> midi;
  link_record record;
};

// One row of input bytes and the event expected from them, with the key to look for.
struct status_case {
  const char* what;
  bytes message;
  int32_t keyA, keyB;
  float value;
  int32_t mode;
};

// The posting step comes in as a function because posted() is a member of the fixture and this
// helper is not.
void expect_posts(const std::vector<status_case>& cases,
                  const std::function<t_ioevent(const bytes&, int32_t, int32_t)>& post) {
  for (const status_case& c : cases) {
    SCOPED_TRACE(c.what);
    const t_ioevent e = post(c.message, c.keyA, c.keyB);
    // EXPECT_FLOAT_EQ tolerates four units in the last place. 0.9999993 lies about twelve below 1,
    // so the two are still told apart.
    EXPECT_FLOAT_EQ(e.value, c.value);
    EXPECT_EQ(e.mode, c.mode);
    EXPECT_EQ(e.device_tag, io_tag_midi);
  }
}

TEST_F(MidiDevice, StatusTableFromControllerBytes) {
  start();
  ASSERT_EQ(midi->input_count(), 1u);
  // Control changes, notes and program changes post on (channel, first data byte): B3 07 40 gives
  // 3/7 with 64 x 0.00787401 = 0.50393665. The increment and decrement rows use the second data
  // byte as keyB and carry no value, so 90 60 64 lands on 0/100. System messages have no channel,
  // and their low nibble becomes keyA: FC gives 12/0.
  const std::vector<status_case> cases = {
      {"control change 64 is 64 x 0.00787401", {0xB3, 0x07, 0x40}, 3, 7, 0.50393665f, io_mode_fix},
      {"127 stays below 1", {0xB3, 0x07, 0x7F}, 3, 7, 0.9999993f, io_mode_fix},
      {"running status", {0xB3, 0x08, 0x20, 0x09, 0x7F}, 3, 9, 0.9999993f, io_mode_fix},
      {"note on velocity 0 untranslated", {0x90, 0x3C, 0x00}, 0, 60, 0.0f, io_mode_fix},
      {"note off velocity 64 untranslated", {0x80, 0x3C, 0x40}, 0, 60, 0.50393665f, io_mode_fix},
      {"controller 96: increment on the data byte's key", {0xB0, 0x60, 0x05}, 0, 5, 0.0f, io_mode_increment},
      {"controller 97: decrement", {0xB0, 0x61, 0x05}, 0, 5, 0.0f, io_mode_decrement},
      {"note 96 counts as increment too", {0x90, 0x60, 0x64}, 0, 100, 0.0f, io_mode_increment},
      {"pitch bend: channel, low byte, high byte as value", {0xE2, 0x00, 0x40}, 2, 0, 0.50393665f,
       io_mode_fix},
      {"program change has no second byte", {0xC5, 0x11}, 5, 17, 0.0f, io_mode_fix},
      {"stop", {0xFC}, 12, 0, 0.0f, io_mode_fix},
      {"continue passes the filter", {0xFB}, 11, 0, 0.0f, io_mode_fix},
  };
  expect_posts(cases, [this](const bytes& b, int32_t a, int32_t k) { return posted(b, a, k); });
  // The key text of the first row.
  EXPECT_EQ(midi->key_text(3, 7), "3/7");
}

TEST_F(MidiDevice, TranslatedNotesAreOneAndZero) {
  config().set_bool("/io/midi/", "translate_note_on_off", true);
  start();
  // With translation on, the status byte alone decides: a note on with velocity 0 still gives 1,
  // and a note off with velocity 64 gives 0. Note 96 also keeps its own key, 1/96, instead of
  // turning into an increment on 1/100.
  expect_posts({{"note on velocity 0", {0x90, 0x3C, 0x00}, 0, 60, 1.0f, io_mode_fix},
                {"note off velocity 64", {0x80, 0x3C, 0x40}, 0, 60, 0.0f, io_mode_fix},
                {"note 96 is a note here", {0x91, 0x60, 0x64}, 1, 96, 1.0f, io_mode_fix}},
               [this](const bytes& b, int32_t a, int32_t k) { return posted(b, a, k); });
}

TEST_F(MidiDevice, FilteredAndTimingMessagesPostNothing) {
  start();
  EXPECT_EQ(library->filter(0), midi_device_filter);
  // Tick, start, undefined, active sensing, reset; clock; a time-code piece.
  feed({0xF9, 0xFA, 0xFD, 0xFE, 0xFF, 0xF8, 0xF1, 0x00});
  // The keys are the low nibbles of the bytes fed above, where such messages would land if they
  // were posted the way FC lands on 12/0.
  for (int32_t a : {1, 8, 9, 10, 13, 14, 15}) EXPECT_EQ(midi->queued_count(a, 0), 0u) << a;
  midi->dispatch_events();
  EXPECT_TRUE(midi->entries().empty());
  // The one stamp is the F8 inside the fed bytes. The sentinel clock is counted separately.
  EXPECT_EQ(record.copy(record.stamps).size(), 1u);
}

TEST_F(MidiDevice, ClockStampsCarryTheLibraryTime) {
  start();
  for (uint32_t i = 0; i < 25; ++i) library->feed(0, {0xF8}, 1000 + 20 * i);
  // No sentinel is needed here, as the expected number of stamps is known. The last one is 1000 +
  // 20 x 24 = 1480.
  ASSERT_TRUE(eventually([&] { return record.copy(record.stamps).size() == 25; }));
  const std::vector<float> stamps = record.copy(record.stamps);
  EXPECT_FLOAT_EQ(stamps.front(), 1000.0f);
  EXPECT_FLOAT_EQ(stamps.back(), 1480.0f);
}

// The eight quarter frames of a time code, pieces in the given order.
bytes quarter_frames(uint8_t frames, uint8_t seconds, uint8_t minutes, uint8_t hours_and_rate,
                     const std::vector<int>& order = {0, 1, 2, 3, 4, 5, 6, 7}) {
  // Each byte is split over two pieces, so piece / 2 picks the byte: 0 and 1 carry the frames, 6
  // and 7 the hours with the rate.
  const uint8_t b[4] = {frames, seconds, minutes, hours_and_rate};
  bytes out;
  for (int piece : order) {
    // Even pieces carry the low nibble, odd ones the high nibble. The hours byte 0x21 goes out as
    // F1 61 for piece 6 and F1 72 for piece 7.
    const uint8_t nibble = (piece & 1) ? (b[piece / 2] >> 4) : (b[piece / 2] & 0x0F);
    out.push_back(0xF1);
    out.push_back(static_cast<uint8_t>(piece << 4 | nibble));
  }
  return out;
}

TEST_F(MidiDevice, QuarterFramesGiveTheTimeCodeAndMoveTheCanvasClock) {
  start();
  // 01:02:03:04 at 25 frames/s: hours byte 0x21.
  feed(quarter_frames(4, 3, 2, 0x21));
  // The rate sits in bits 5 and 6 of the hours byte: 0x21 is rate 1 and hour 1, 0x61 is rate 3 and
  // hour 1.
  EXPECT_EQ(midi->timecode_rate(), 1);
  EXPECT_EQ(record.copy(record.timecodes), std::vector<std::string>{"01:02:03:04"});
  // A frame at 25 frames/s lasts 40 ms, so each of the eight quarter frames moves the clock by 10
  // ms.
  EXPECT_EQ(record.copy(record.steps), std::vector<int32_t>(8, 10));
  EXPECT_EQ(record.copy(record.holds), std::vector<int32_t>(8, 250));

  // A group need not start at piece 0; at 30 frames/s a quarter frame is 8 ms.
  feed(quarter_frames(5, 3, 2, 0x61, {4, 5, 6, 7, 0, 1, 2, 3}));
  EXPECT_EQ(midi->timecode_rate(), 3);
  EXPECT_EQ(record.copy(record.timecodes).back(), "01:02:03:05");
  feed(quarter_frames(6, 3, 2, 0x61));
  const std::vector<int32_t> steps = record.copy(record.steps);
  ASSERT_EQ(steps.size(), 24u);
  // Only the third group is checked for the new step. The rate changes within the second group, so
  // its steps need not all be equal. A quarter of a frame at 30 frames/s is 8.33 ms, passed on as
  // whole milliseconds.
  EXPECT_EQ(std::vector<int32_t>(steps.begin() + 16, steps.end()), std::vector<int32_t>(8, 8));
}

TEST_F(MidiDevice, BrokenQuarterFrameGroupsDecodeNothing) {
  start();
  // Piece 7 missing, piece 0 twice.
  feed(quarter_frames(4, 3, 2, 0x21, {0, 1, 2, 3, 4, 5, 6, 0}));
  EXPECT_TRUE(record.copy(record.timecodes).empty());
  // A read error drops the half group: the next four pieces do not complete it.
  zvr_test::log_capture log;
  feed(quarter_frames(4, 3, 2, 0x21, {0, 1, 2, 3}));
  library->feed_error(0);
  feed(quarter_frames(4, 3, 2, 0x21, {4, 5, 6, 7}));
  // wxWidgets buffers messages logged outside the main thread, so they must be flushed before the
  // capture can show them.
  wxLog::FlushActive();
  EXPECT_TRUE(log.contains("io warning: midi error ( overflow? )"));
  EXPECT_TRUE(record.copy(record.timecodes).empty());
  // Nor does the clock stop: every quarter frame still steps it.
  EXPECT_EQ(record.copy(record.steps).size(), 16u);
}

TEST_F(MidiDevice, TimeSyncOffLeavesTheCanvasClock) {
  config().set_bool("/io/midi/", "timesynctomtc", false);
  start();
  feed(quarter_frames(4, 3, 2, 0x21));
  // The setting stops only the stepping of the canvas clock. The time code itself is still decoded
  // and handed on.
  EXPECT_TRUE(record.copy(record.steps).empty());
  EXPECT_EQ(record.copy(record.timecodes).size(), 1u);
}

TEST_F(MidiDevice, FullFrameGoesToThePlaylist) {
  start();
  feed({0xF0, 0x7F, 0x7F, 0x01, 0x01, 0x21, 0x02, 0x03, 0x04, 0xF7});
  EXPECT_EQ(record.copy(record.full_frames), std::vector<std::string>{"01:02:03:04"});
  // Other system-exclusive messages are no full frame and post nothing.
  feed({0xF0, 0x7E, 0x7F, 0x06, 0x01, 0xF7});
  // One data byte more than a full frame has. Its beginning is valid, so it is the length that
  // rules it out.
  feed({0xF0, 0x7F, 0x7F, 0x01, 0x01, 0x21, 0x02, 0x03, 0x04, 0x05, 0xF7});
  EXPECT_EQ(record.copy(record.full_frames).size(), 1u);
  midi->dispatch_events();
  EXPECT_TRUE(midi->entries().empty());
}

TEST_F(MidiDevice, WordsWhoseDataBytesAreNoDataBytesPostNothing) {
  start();
  // Each word packs a message with the status in the lowest byte, then the first and second data
  // byte: 0x004081B3 is B3 81 40. A second byte of 0xF7 is 247, and 247 x 0.00787401 gives the
  // 1.94 named in the first row.
  const struct {
    uint32_t word;
    const char* why;
  } cases[] = {
      {0x00F70000u, "no status byte, second byte 0xF7 (would be 1.94)"},
      {0x00F700B3u, "control change with a second byte 0xF7"},
      {0x004081B3u, "control change with a first byte 0x81"},
      {0x0000F7C5u, "program change with its byte 0xF7"},
      {0x00000040u, "a lone data byte"},
      {0x000000F7u, "an end of system exclusive that never began"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    const int before = record.sentinel_count();
    library->feed_events(0, {c.word, 0xF8u}, 0);
    library->feed_events(0, {0xF8u}, sentinel_time);
    // Waiting for the sentinel proves that the word has been read. Without it the entries could be
    // empty just because the thread had not got that far.
    ASSERT_TRUE(eventually([&] { return record.sentinel_count() == before + 1; }));
    midi->dispatch_events();
    EXPECT_TRUE(midi->entries().empty());
  }
}

TEST_F(MidiDevice, TimeCodesOutsideTheClockGiveNoText) {
  start();
  // Each row has one field just outside its range. The hours byte also sets the frame limit: 0x21
  // selects 25 frames/s, where 24 is the last frame, and 0x01 selects 24 frames/s, where it is 23.
  const struct {
    uint8_t hours_and_rate, minutes, seconds, frames;
    const char* why;
  } cases[] = {
      {0x2A, 0, 114, 0, "seconds 114"},
      {0x38, 0, 0, 0, "hours 24"},
      {0x21, 60, 0, 0, "minutes 60"},
      {0x21, 0, 0, 25, "frame 25 at 25 frames/s"},
      {0x01, 0, 0, 24, "frame 24 at 24 frames/s"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    // The same time is sent both ways, since full frames and quarter frames must both reject it.
    // The full frame runs from hours down to frames, the helper's parameters the other way round.
    feed({0xF0, 0x7F, 0x7F, 0x01, 0x01, c.hours_and_rate, c.minutes, c.seconds, c.frames, 0xF7});
    feed(quarter_frames(c.frames, c.seconds, c.minutes, c.hours_and_rate));
  }
  EXPECT_TRUE(record.copy(record.full_frames).empty());
  EXPECT_TRUE(record.copy(record.timecodes).empty());
  // The last frame of a second at 30 frames/s is one.
  feed({0xF0, 0x7F, 0x7F, 0x01, 0x01, 0x77, 0x3B, 0x3B, 0x1D, 0xF7});
  EXPECT_EQ(record.copy(record.full_frames), std::vector<std::string>{"23:59:59:29"});
}

TEST_F(MidiDevice, ASysexThatArrivesOverSeveralReadsIsCollectedWhole) {
  start();
  // F0 7F 7F 01 | 01 21 02 03 | 04 F7, each part read before the next
  // arrives, with a clock message between them.
  const auto part = [&](uint32_t word) {
    const int before = record.sentinel_count();
    // The sentinel clock that follows falls inside the open sysex. It must come out as a clock
    // stamp and must not end the collection.
    library->feed_events(0, {word});
    library->feed_events(0, {0xF8u}, sentinel_time);
    ASSERT_TRUE(eventually([&] { return record.sentinel_count() == before + 1; }));
  };
  // The lowest byte comes first, so this word is F0 7F 7F 01.
  part(0x017F7FF0u);
  part(0x03022101u);
  part(0x0000F704u);
  EXPECT_EQ(record.copy(record.full_frames), std::vector<std::string>{"01:02:03:04"});
  midi->dispatch_events();
  EXPECT_TRUE(midi->entries().empty()) << "the rest of the sysex became control events";

  // Another status byte cuts an open sysex off and is read as itself.
  part(0x017F7FF0u);
  const t_ioevent e = posted({0xB3, 0x07, 0x40}, 3, 7);
  EXPECT_FLOAT_EQ(e.value, 0.50393665f);
  // These bytes would have completed the frame if the control change had not ended it, so the
  // count of full frames must stay at one.
  part(0x0000F704u);
  EXPECT_EQ(record.copy(record.full_frames).size(), 1u);
}

TEST_F(MidiDevice, ShortSysexDoesNotSwallowTheNextMessage) {
  start();
  // F0 7E F7 ends inside its first event: the control change after it is
  // its own message, not more sysex data.
  const t_ioevent e = posted({0xF0, 0x7E, 0xF7, 0xB3, 0x07, 0x40}, 3, 7);
  EXPECT_FLOAT_EQ(e.value, 0.50393665f);
}

TEST_F(MidiDevice, EndlessSysexStaysBounded) {
  start();
  bytes long_sysex = {0xF0, 0x7F, 0x7F};
  // The message starts like a full frame but runs on for 3000 bytes. It must be dropped, and the
  // control change after it must still be read as a message of its own.
  long_sysex.insert(long_sysex.end(), 3000, 0x01);
  long_sysex.push_back(0xF7);
  feed(long_sysex);
  const t_ioevent e = posted({0xB3, 0x07, 0x40}, 3, 7);
  EXPECT_FLOAT_EQ(e.value, 0.50393665f);
  EXPECT_TRUE(record.copy(record.full_frames).empty());
}

TEST_F(MidiDevice, FullFrameOffWithoutPlaylistTimeCode) {
  config().set_bool("/io/midi/", "sendtimecodetoplaylist", false);
  start();
  feed({0xF0, 0x7F, 0x7F, 0x01, 0x01, 0x21, 0x02, 0x03, 0x04, 0xF7});
  feed(quarter_frames(4, 3, 2, 0x21));
  // The setting silences both kinds of text, the full frame's and the one built from quarter
  // frames.
  EXPECT_TRUE(record.copy(record.full_frames).empty());
  EXPECT_TRUE(record.copy(record.timecodes).empty());
  EXPECT_EQ(midi->timecode_rate(), 1);  // the rate is still taken
}

TEST_F(MidiDevice, OscTimeCodeDecodesOnTheMainThread) {
  start();
  // 0x41 holds rate 2 in bits 5 and 6 and hour 1 below them.
  uint8_t f = 4, s = 3, m = 2, h = 0x41;  // 29.97 frames/s
  midi->decode_timecode(f, s, m, h);
  // The arguments are passed by reference, and the rate bits are stripped from the hours on
  // return. The decoding runs within the call, so no wait is needed before these checks.
  EXPECT_EQ(h, 1);
  EXPECT_EQ(midi->timecode_rate(), 2);
  EXPECT_EQ(record.copy(record.timecodes), std::vector<std::string>{"01:02:03:04"});
}

TEST_F(MidiDevice, SelectionOpensNamedInputsAndOutputs) {
  zvr_test::log_capture log;
  std::vector<t_midi_device_info> devices = controller_devices();
  devices.push_back({"Ghost", true, false});
  devices.push_back({"Broken", true, false});
  select({"Pad", "Synth (output)", "Broken", "Ghost"});
  // Numbers 4 and 5 are the two devices appended above, "Ghost" and "Broken". Both are selected,
  // yet neither may keep the others from opening.
  start(devices, [](zvr_memory_midi_backend& b) {
    b.hide_info(4);
    b.refuse_open(5);
  });
  // "Pad" in both directions by its name, "Synth" by its name with " (output)".
  EXPECT_EQ(midi->input_count(), 1u);
  // These are "Pad" as number 1 and "Synth" as number 3.
  EXPECT_EQ(midi->output_count(), 2u);
  EXPECT_TRUE(midi->polling());
  EXPECT_TRUE(library->is_open(0));
  EXPECT_FALSE(library->is_open(2));
  EXPECT_TRUE(log.contains("zvr_iomidi::zvr_iomidi: opened midi in device Pad"));
  EXPECT_TRUE(log.contains("zvr_iomidi::zvr_iomidi: opened midi out device Synth"));
  EXPECT_TRUE(log.contains("zvr_iomidi::zvr_iomidi: not selected: Keys"));
  EXPECT_TRUE(log.contains("zvr_iomidi::zvr_iomidi warning: device with no info"));
  EXPECT_TRUE(log.contains("zvr_iomidi::zvr_iomidi: cannot open midi input device Broken"));
}

TEST_F(MidiDevice, OutputsOnlyRunNoThread) {
  select({"Synth (output)"});
  start();
  EXPECT_EQ(midi->input_count(), 0u);
  // The thread exists to read inputs. Sending does not need it, as the next call shows.
  EXPECT_FALSE(midi->polling());
  EXPECT_TRUE(midi->send(1, 7, 1.0f));
  // Lowest byte first this is B1 07 7F: control change on channel 1, controller 7, value 127.
  EXPECT_EQ(library->written(3), std::vector<uint32_t>{0x7F07B1u});
}

TEST_F(MidiDevice, SendWritesOneControlChangeToEveryOutput) {
  start();
  struct {
    float value;
    uint32_t data2;
  } const cases[] = {
      {1.0f, 0x7F}, {0.5f, 0x3F}, {0.0f, 0x00},
      // Out of range and not a number: the data byte never becomes a status byte.
      {2.0f, 0x7F}, {-0.5f, 0x00}, {std::numeric_limits<float>::quiet_NaN(), 0x00},
  };
  // Channel 17 wraps to 1 in the status byte's low nibble, hence B1 in the expected words. The
  // value is scaled by 127 and cut to a whole number: 0.5 gives 63.5, sent as 0x3F.
  for (const auto& c : cases) EXPECT_TRUE(midi->send(17, 0x07, c.value));
  std::vector<uint32_t> expected;
  for (const auto& c : cases) expected.push_back(0xB1u | 0x07u << 8 | c.data2 << 16);
  EXPECT_EQ(library->written(1), expected);
  EXPECT_EQ(library->written(3), expected);

  // A controller past a data byte is refused, not masked onto another one.
  zvr_test::log_capture log;
  // Masked to seven bits, 0x87 and 0x107 would both move controller 7, a control the caller never
  // named.
  for (const int32_t controller : {128, 0x87, 0xFF, 0x107, -1}) {
    SCOPED_TRACE(controller);
    EXPECT_FALSE(midi->send(1, controller, 0.5f));
    EXPECT_TRUE(log.contains("Send MIDI: controller " + std::to_string(controller) + " is not one of 0 to 127"));
  }
  EXPECT_TRUE(midi->send(1, 127, 0.5f));
  expected.push_back(0xB1u | 0x7Fu << 8 | 0x3Fu << 16);
  // The whole list is compared, so this also shows that the refused controllers wrote nothing.
  EXPECT_EQ(library->written(1), expected);
}

TEST_F(MidiDevice, SendReportsMissingOutputsAndWriteErrors) {
  zvr_test::log_capture log;
  select({"Pad"});
  start({{"Pad", true, false}, {"Pad", false, true}}, [](zvr_memory_midi_backend& b) { b.fail_writes(1, -10000); });
  EXPECT_FALSE(midi->send(0, 1, 0.5f));
  EXPECT_TRUE(log.contains("Send MIDI: Portaudio Error Code -10000"));
  select({});
  // Resetting first closes the old device before the next one is built. The assignment in start()
  // alone would build the new one while the old one still ran.
  midi.reset();
  start();
  EXPECT_FALSE(midi->send(0, 1, 0.5f));
  EXPECT_TRUE(log.contains("Send MIDI: No Midi Out Device"));
}

TEST_F(MidiDevice, KeyTextsAndTheirParsing) {
  start();
  EXPECT_EQ(midi->key_text(io_no_key, io_no_key), "--/--");
  EXPECT_EQ(midi->key_text(0, 7), "0/7");
  // Only a pair with both keys unset is shown as dashes. With one key set, the unset one appears
  // as its number, -33.
  EXPECT_EQ(midi->key_text(io_no_key, 5), "-33/5");
  struct {
    const char* text;
    int32_t keyA, keyB;
  } const cases[] = {
      {"3/7", 3, 7},     {"//3//7/", 3, 7},  // empty pieces are skipped
      {"3/x", -33, -33}, {"3", -33, -33},     {"1/2/3", -33, -33},
      {"", -33, -33},    {"9999999999/1", -33, -33},
  };
  for (const auto& c : cases) {
    // Starting from 0 rather than -33 shows that the parser itself sets both keys on failure.
    int32_t a = 0, b = 0;
    midi->parse_key_text(c.text, a, b);
    EXPECT_EQ(a, c.keyA) << c.text;
    EXPECT_EQ(b, c.keyB) << c.text;
  }
  EXPECT_EQ(midi->get_name(), "Midi");
  EXPECT_EQ(midi->default_map_name(), "Midimap_Standard");
}

TEST_F(MidiDevice, ALibraryThatDoesNotComeUpLeavesADeviceWithoutStreams) {
  // The false makes the library fail to come up although it lists devices, so the counts of 0 do
  // not come from an empty list.
  auto owned = std::make_unique<zvr_memory_midi_backend>(controller_devices(), false);
  midi = std::make_unique<zvr_iomidi>(std::move(owned));
  EXPECT_EQ(midi->input_count() + midi->output_count(), 0u);
  EXPECT_FALSE(midi->polling());
}

TEST_F(MidiDevice, ThisMachinesPortMidiOpensWithoutDevices) {
  // No MIDI ports here: the program's backend comes up (or not) and the
  // device works without streams.
  zvr_iomidi program_midi;
  EXPECT_EQ(program_midi.input_count(), 0u);
  EXPECT_FALSE(program_midi.polling());
  EXPECT_FALSE(program_midi.send(0, 7, 1.0f));
}

TEST_F(MidiDevice, LayerFeedbackReachesTheLineOfTheReceiver) {
  start();
  TiXmlElement map("config0");
  TiXmlElement line("iomapline");
  line.SetAttribute("keyA", 2);
  line.SetAttribute("keyB", 11);
  // The receiver is written with a capital "Opacity" and the feedback below with a small one, so
  // the match must ignore case.
  line.SetAttribute("receiver", "/zvr/track/active/layer/active/Opacity");
  line.SetAttribute("type", 1);
  map.InsertEndChild(line);
  midi->load_maplines(map);
  // The layers' motor-fader hook, as the start-up connects it.
  install_io_links();
  ASSERT_TRUE(layer_links().send_midi_feedback);
  layer_links().send_midi_feedback("/zvr/track/active/layer/active/opacity", 0.5f);
  // No line has this receiver, so it must send nothing: the output below holds a single word.
  layer_links().send_midi_feedback("/zvr/track/active/layer/active/speed", 0.5f);
  // The hooks are global, so they are taken out again before the device they lead to is destroyed.
  remove_io_links();
  EXPECT_EQ(library->written(1), std::vector<uint32_t>{0xB2u | 11u << 8 | 0x3Fu << 16});
}

}  // namespace

namespace {

TEST(MidiClockAdvance, StepsTheCanvasClockWithoutLosingOne) {
  std::atomic<double> stamp{1000.5};
  std::atomic<int32_t> hold{0};
  const auto advance = midi_clock_advance(stamp, hold);
  advance(10, 250);
  // 1000.5 + 10 is 1010.5, and the fraction is dropped.
  EXPECT_DOUBLE_EQ(stamp.load(), 1010.0);  // whole milliseconds
  EXPECT_EQ(hold.load(), 250);
  // The MIDI thread steps while another writer steps too.
  std::thread other([&] {
    for (int i = 0; i < 2000; ++i) advance(1, 250);
  });
  for (int i = 0; i < 2000; ++i) advance(1, 250);
  other.join();
  // 1010 plus 2 x 2000 steps of 1 ms. If one thread overwrote the other's step, the sum would come
  // out lower.
  EXPECT_DOUBLE_EQ(stamp.load(), 5010.0);
}

}  // namespace

namespace {

TEST(MidiStartUp, OscTimeCodeReachesTheProgramsDevice) {
  zvr_test::remove_config_files();
  std::vector<std::string> texts;
  t_midi_links links;
  links.timecode = [&texts](const wxString& text) { texts.push_back(std::string(text.utf8_str())); };
  bool ready = false;
  // Captured by reference, so setting ready below takes effect without installing the links again.
  links.app_ready = [&ready] { return ready; };
  zvr_iomidi* midi = zvr_start_iomidi(std::move(links));
  ASSERT_EQ(zvr_get_iomidi(), midi);
  ASSERT_TRUE(osc_links().decode_midi_timecode);
  // Not before the program is ready; the rate is taken either way.
  osc_links().decode_midi_timecode(3, 4, 3, 2, 0x61);
  EXPECT_TRUE(texts.empty());
  EXPECT_EQ(midi->timecode_rate(), 3);
  ready = true;
  osc_links().decode_midi_timecode(1, 4, 3, 2, 0x21);
  EXPECT_EQ(texts, std::vector<std::string>{"01:02:03:04"});
  // Stopping removes both the program's device and the OSC hook that leads to it, so a later OSC
  // message cannot reach a destroyed device.
  zvr_stop_iomidi();
  EXPECT_EQ(zvr_get_iomidi(), nullptr);
  EXPECT_FALSE(osc_links().decode_midi_timecode);
  zvr_test::remove_config_files();
}

}  // namespace
