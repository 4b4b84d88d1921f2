// The per-frame cycle of the running program, paced through the frozen clock.
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <thread>
#include <vector>
#include <wx/app.h>
#include <wx/arrstr.h>
#include <wx/menu.h>

#include "app/drop_target.h"
#include "app/frame_clock.h"
#include "app/frame_time_history.h"
#include "app/gl_canvas.h"
#include "app/lasting_references.h"
#include "app/main_frame.h"
#include "app/output_window.h"
#include "app/zvr_app.h"
#include "app_session.h"
#include "core/config.h"
#include "core/logging.h"
#include "core/process_state.h"
#include "core/zvr_clock.h"
#include "log_capture.h"
#include "clips/clip.h"
#include "clips/clip_media_links.h"
#include "media/cache_loader.h"
#include "media/cached_media.h"
#include "media/media_kinds.h"
#include "media/frame_slot.h"
#include "media/globalmediacache.h"
#include "media/media_cache_hooks.h"
#include "media/memcachefile.h"
#include "test_environment.h"
#include "widgets/widget.h"

namespace {

using zvr_test::app_session;
using zvr_test::pump_until;

// A widget that counts its collapses; drawn nowhere near the mouse.
class collapsible : public zvr_widget {
 public:
  int32_t get_type_id() const override { return 902; }
  void collapse() override { ++collapses; }
  int collapses = 0;
};

// Draws each frame in draw_ms of the clock; after `frames` such frames it
// takes an imposed time while it draws, the clock stepping by take_ms first:
// a time signal dispatched after a frame's drawing of that length.
class imposing_widget : public zvr_widget {
 public:
  imposing_widget(zvrGLCanvas* canvas, double draw_ms, int frames, double take_ms)
      : canvas_(canvas), draw_ms_(draw_ms), frames_(frames), take_ms_(take_ms) {}
  int32_t get_type_id() const override { return 904; }
  void draw() override {
    if (taken_at) return;
    if (drawn_ < frames_) {
      ++drawn_;
      zvr_clock::step_ms(draw_ms_);
      return;
    }
    zvr_clock::step_ms(take_ms_);
    taken_at = zvr_clock::now_ms();
    canvas_->impose_time(500000, 3, *taken_at - 5.0);
  }
  std::optional<double> taken_at;  // the clock's reading when it imposed the time

 private:
  zvrGLCanvas* canvas_;
  double draw_ms_;
  int frames_;
  double take_ms_;
  int drawn_ = 0;
};

// Records the files dropped on it.
class drop_box : public zvr_widget {
 public:
  int32_t get_type_id() const override { return 903; }
  bool drop_files(const std::set<wxString>& files) override {
    dropped = files;
    return true;
  }
  std::set<wxString> dropped;
};

// A medium of the given kind with one frame slot, counting its per-frame services.
class counting_medium : public zvr_cached_media {
 public:
  explicit counting_medium(int32_t type) : type_(type) { setDimensions(1, 1, 1, 40.0f, false); }
  int32_t get_type() const override { return type_; }
  bool openVerifyInit(const wxString&) override { return true; }
  void get_texture(uint32_t& texture, const zvr_wptr<zvr_widget>&, int32_t) override { texture = 0; }
  void service() override { ++services; }
  int services = 0;

 private:
  const int32_t type_;
};

// Enters a medium in the media cache, which deletes it when it closes.
counting_medium* enter_medium(const wxString& name, int32_t type) {
  auto* medium = new counting_medium(type);
  std::lock_guard<std::recursive_mutex> lock(zvr_globalmediacache::media_map_mutex());
  zvr_globalmediacache::media_entry(name) = medium;
  return medium;
}

class FrameCycle : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!zvr_test::have_display()) GTEST_SKIP() << "no X display";
    zvr_test::remove_config_files();
    zvr_clock::set_ms(20000.0);
    session_ = std::make_unique<app_session>();
    ASSERT_TRUE(session_->start());
    canvas_ = session_->app().main_frame()->canvas;
    ASSERT_TRUE(pump_until([] { return canvas_width > 0; }));
    zvr_test::pump_events(50);
  }
  void TearDown() override {
    media_cache_hooks().editor_drop_files = nullptr;
    session_.reset();
    zvr_globalmediacache::forget_memory_budget();
    zvr_clock::release();
    zvr_test::remove_config_files();
  }
  // One clock period; true once its tick was handled (the canvas took its stamp).
  bool tick_handled() {
    const double before = canvas_->clock_stamp;
    zvr_clock::step_ms(40.0);
    return pump_until([&] { return canvas_->clock_stamp != before; });
  }
  bool frame() {
    const int32_t before = frame_counter;
    zvr_clock::step_ms(40.0);
    return pump_until([&] { return frame_counter == before + 1; });
  }

  // A frame a second or more of frame time after every earlier one, so that
  // the once-a-second upkeep runs in it.
  bool frame_a_second_later() {
    upkeep_time_ += 1001.0;
    canvas_->clock_stamp = upkeep_time_;
    canvas_->hold_counter = 1;
    return frame();
  }

  std::unique_ptr<app_session> session_;
  zvrGLCanvas* canvas_ = nullptr;
  double upkeep_time_ = 1.0e6;
};

TEST_F(FrameCycle, UpdateLiveDrawsAtOnceAndHoldsBackOneTick) {
  ASSERT_TRUE(frame());
  const int32_t before = frame_counter;
  wxCommandEvent live;
  canvas_->OnUpdateLive(live);
  EXPECT_EQ(frame_counter, before + 1);
  EXPECT_TRUE(tick_handled());  // its new frame time is still below the limit: not drawn
  EXPECT_EQ(frame_counter, before + 1);
  EXPECT_TRUE(frame());
}

TEST_F(FrameCycle, FixedFrameTimesAdvanceByOnePeriodPerFrame) {
  session_->app().capture_menu()->Check(6041, true);
  ASSERT_TRUE(frame());
  const double t0 = frame_time;
  for (int i = 1; i <= 3; ++i) {
    ASSERT_TRUE(frame());
    EXPECT_DOUBLE_EQ(frame_time, t0 + 40.0 * i);
  }
  session_->app().capture_menu()->Check(6041, false);
  ASSERT_TRUE(frame());
  EXPECT_DOUBLE_EQ(frame_time, zvr_tick_stamp - 40.0);  // real time again: the tick before
}

TEST_F(FrameCycle, ExternalTimeHoldsTheFrameTimeWhileItsCounterRuns) {
  ASSERT_TRUE(frame());
  canvas_->clock_stamp = 500000.0;
  canvas_->hold_counter = 3;
  for (int i = 0; i < 4; ++i) {
    ASSERT_TRUE(frame());
    EXPECT_DOUBLE_EQ(frame_time, 500000.0) << i;
  }
  ASSERT_TRUE(frame());
  EXPECT_LT(frame_time, 500000.0);  // the local clock again
  EXPECT_EQ(canvas_->hold_counter, 0);
}

TEST_F(FrameCycle, AnImposedTimeRunsOnWithTheFramesAndThisClockGoesOnFromItWhenTheSignalsStop) {
  ASSERT_TRUE(frame());
  // The sender's time 25 ms ago: the next frame, 40 ms on, takes it 65 ms
  // on; the frames after it, finding no new signal, run it on by this
  // clock, also once the hold has run out: no stand-still, no jump back to
  // this instance's own clock.
  const zvr_test::log_capture log;
  canvas_->impose_time(500000, 250, zvr_clock::now_ms() - 25.0);
  for (const double expected : {500065.0, 500105.0, 500145.0, 500185.0, 500225.0, 500265.0}) {
    ASSERT_TRUE(frame());
    EXPECT_DOUBLE_EQ(frame_time, expected);
  }
  // A second without a signal: it says that it runs alone, and goes on.
  EXPECT_FALSE(log.contains("runs alone"));
  for (int i = 1; i <= 25; ++i) ASSERT_TRUE(frame());
  EXPECT_DOUBLE_EQ(frame_time, 500265.0 + 25 * 40.0);
  EXPECT_TRUE(log.contains("runs alone on its own clock"));
  // The rest of the hold, and past it.
  canvas_->hold_counter = 3;
  for (int i = 1; i <= 6; ++i) {
    ASSERT_TRUE(frame());
    ASSERT_DOUBLE_EQ(frame_time, 501265.0 + 40.0 * i) << i;
  }
  EXPECT_EQ(canvas_->hold_counter, 0);
  // A master's signal again: followed, and said so.
  canvas_->impose_time(900000, 250, zvr_clock::now_ms());
  ASSERT_TRUE(frame());
  EXPECT_DOUBLE_EQ(frame_time, 900040.0);
  EXPECT_TRUE(log.contains("follows it again"));
  canvas_->hold_counter = 0;
  // Without a reading, as it is; a stamp the MIDI time code writes over a
  // running one stands as written.
  canvas_->impose_time(600000, 2, std::nullopt);
  ASSERT_TRUE(frame());
  EXPECT_DOUBLE_EQ(frame_time, 600000.0);
  canvas_->impose_time(700000, 2, zvr_clock::now_ms());
  canvas_->clock_stamp = 800000.0;
  ASSERT_TRUE(frame());
  EXPECT_DOUBLE_EQ(frame_time, 800000.0);
}

TEST_F(FrameCycle, AMovedTimeRunsOnWithTheFramesAndStays) {
  ASSERT_TRUE(frame());
  // "/zvr/sync" between frames: the next frame has the time, the ones after
  // it run on by a period each, past any hold, and a held instance stops
  // holding (a master sends its time signal again).
  canvas_->hold_counter = 40;
  canvas_->move_time(12345);
  EXPECT_EQ(canvas_->hold_counter, 0);
  ASSERT_TRUE(frame());
  EXPECT_DOUBLE_EQ(frame_time, 12345.0);
  for (int i = 1; i <= 300; ++i) {
    ASSERT_TRUE(frame());
    ASSERT_DOUBLE_EQ(frame_time, 12345.0 + 40.0 * i) << i;
  }
  // Back by far: the same.
  canvas_->move_time(1000);
  ASSERT_TRUE(frame());
  EXPECT_DOUBLE_EQ(frame_time, 1000.0);
  ASSERT_TRUE(frame());
  EXPECT_DOUBLE_EQ(frame_time, 1040.0);
}

TEST_F(FrameCycle, AnImposedTimeRunsOnFromTheLeastDelayedOfTheRecentSignals) {
  canvas_->hold_counter = 0;
  ASSERT_TRUE(frame());
  const double t0 = zvr_clock::now_ms();
  canvas_->impose_time(500000, 250, t0 - 5.0);
  ASSERT_TRUE(frame());
  EXPECT_DOUBLE_EQ(frame_time, 500045.0);
  // The next signal's sender time is 10 ms short of where the first puts
  // it (its frame was late, or the signal waited): it does not pull the
  // time back.
  canvas_->impose_time(500030, 250, zvr_clock::now_ms() - 5.0);
  ASSERT_TRUE(frame());
  EXPECT_DOUBLE_EQ(frame_time, 500085.0);
  // One that shows more moves it on.
  canvas_->impose_time(500100, 250, zvr_clock::now_ms() - 5.0);
  ASSERT_TRUE(frame());
  EXPECT_DOUBLE_EQ(frame_time, 500145.0);
  // A sender whose time moved by far is followed at once, back or ahead.
  canvas_->impose_time(100000, 250, zvr_clock::now_ms() - 5.0);
  ASSERT_TRUE(frame());
  EXPECT_DOUBLE_EQ(frame_time, 100045.0);
  canvas_->hold_counter = 0;
}

TEST_F(FrameCycle, AnImposedTimeTakenInAFrameRunsOnByTheLeastDrawingOfTheLastFrames) {
  // The next frame reaches the screen its drawing after it began, as the
  // sender's frame had when it sent. The least drawing of the last frames
  // and this one counts: a long frame (a load) is no measure of the next,
  // and would put this instance ahead of its sender. The frame that takes
  // the time runs at once when the drawing left a tick due, else a period
  // later: both are allowed.
  struct {
    double draw_ms;  // of the frames before
    double take_ms;  // of the frame that takes the signal
    double counted_ms;
  } cases[] = {{15.0, 15.0, 15.0}, {15.0, 100.0, 15.0}, {30.0, 12.0, 12.0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.draw_ms << " then " << c.take_ms);
    auto* w = new imposing_widget(canvas_, c.draw_ms, 30, c.take_ms);  // owned by the registry
    w->set_box(0.1f, 0.1f, 0.2f, 0.2f);
    w->register_root();
    for (int i = 0; i < 60 && !w->taken_at; ++i) {
      const int32_t before = frame_counter;
      zvr_clock::step_ms(40.0);
      pump_until([&] { return w->taken_at.has_value() || frame_counter > before; }, 2000);
    }
    ASSERT_TRUE(w->taken_at) << c.draw_ms;
    // Taken once the hold counts down.
    for (int i = 0; i < 10 && canvas_->hold_counter == 3; ++i) {
      zvr_test::pump_events(20);
      if (canvas_->hold_counter != 3) break;
      const int32_t before = frame_counter;
      zvr_clock::step_ms(40.0);
      pump_until([&] { return frame_counter > before; });
    }
    ASSERT_LT(canvas_->hold_counter, 3) << c.draw_ms;
    const double ran_on = frame_time - 500000.0 - 5.0 - c.counted_ms;
    EXPECT_TRUE(ran_on == 0.0 || ran_on == 40.0) << c.draw_ms << ": " << frame_time;
    // Back to the clock's own reading for the next case: the imposed time
    // would otherwise run on as this instance's own.
    canvas_->move_time(static_cast<int32_t>(zvr_tick_stamp.load()));
    for (int i = 0; i < 20 && frame_time >= 500000.0; ++i) {
      zvr_clock::step_ms(40.0);
      zvr_test::pump_events(20);
    }
    ASSERT_LT(frame_time, 500000.0);
  }
}

TEST_F(FrameCycle, TouchedWidgetCollapsesAfterFourSecondsOfFrameTime) {
  auto* w = new collapsible;  // owned by the registry
  w->set_box(0.1f, 0.1f, 0.2f, 0.2f);
  w->register_root();
  ASSERT_TRUE(frame());
  w->expand();
  const double touched = frame_time;
  auto jump_to = [&](double t) {
    canvas_->clock_stamp = t;
    canvas_->hold_counter = 1;
    return frame();
  };
  ASSERT_TRUE(jump_to(touched + 3999.0));
  EXPECT_EQ(w->collapses, 0);
  ASSERT_TRUE(jump_to(touched + 4001.0));
  EXPECT_EQ(w->collapses, 1);
  EXPECT_EQ(zvr_widget::touched_widgets().count(w), 0u);
}

TEST_F(FrameCycle, ATouchedWidgetThatIsGoneLeavesTheTouchedListOnTheNextFrame) {
  const std::size_t before = zvr_widget::touched_widgets().size();
  auto* w = new collapsible;
  w->expand();
  ASSERT_EQ(zvr_widget::touched_widgets().size(), before + 1);
  delete w;
  ASSERT_TRUE(frame());
  EXPECT_EQ(zvr_widget::touched_widgets().size(), before);
}

TEST_F(FrameCycle, FrameTimeHistoryKeepsTwiceTheFrameRate) {
  for (int i = 0; i < 60; ++i) ASSERT_TRUE(frame()) << i;
  EXPECT_EQ(zvr_frame_times().size(), 50u);
  EXPECT_DOUBLE_EQ(zvr_frame_times().snapshot().back(), frame_time);
}

TEST_F(FrameCycle, RecordsOfOtherThreadsKeepReachingTheLogPastAThousand) {
  zvr_test::log_capture seen;  // behind the log window, which passes records on
  std::thread([] {
    for (int i = 0; i < 1500; ++i) log_info("worker record %d", i);
  }).join();
  ASSERT_TRUE(pump_until(
      [&] {
        wxTheApp->ProcessIdle();  // hands the thread's records to the log window
        zvr_clock::step_ms(40.0);
        return seen.contains("worker record 1499");
      },
      5000));
  EXPECT_TRUE(seen.contains("worker record 0"));
  EXPECT_TRUE(seen.contains("worker record 1000"));
}

}  // namespace

namespace {

TEST_F(FrameCycle, MediaCacheIsServicedOncePerDrawnFrame) {
  zvrSlaveframe* out = session_->app().output_frame();
  ASSERT_TRUE(pump_until([&] { return out->GetClientSize() == wxSize(640, 360); }));
  zvr_test::pump_events(50);  // no resize left on its way
  counting_medium* medium = enter_medium("Zorvander_test_live", 5);
  for (int i = 1; i <= 3; ++i) {
    ASSERT_TRUE(frame());
    EXPECT_EQ(medium->services, i);
  }
}

TEST_F(FrameCycle, MemoryUpkeepEmptiesFramesAndUnusedChunksOnlyUnderPressure) {
  using cache = zvr_globalmediacache;
  counting_medium* medium = enter_medium("/media/pictures/", 1);  // a picture folder
  zvr_cachedmediaframe* slot = medium->get_frame(0);
  const std::vector<unsigned char> pixels(2 << 20, 7);
  slot->setData(pixels.data(), static_cast<int32_t>(pixels.size()), frameformat_bgra);
  auto* chunk = new zvr_memcachefile;  // deleted when it is unloaded
  chunk->owner = medium;
  chunk->frame_indices = {10};
  chunk->file_size = 4096;
  ASSERT_TRUE(chunk->enter_chunk_index());
  {
    std::lock_guard<std::recursive_mutex> lock(cache::load_request_mutex());
    cache::load_protos_of(medium).push_back({medium, 10, 10, 4096});
  }
  auto chunk_loaded = [&] {
    std::lock_guard<std::recursive_mutex> lock(chunk_index_mutex());
    const auto it = chunk_index().find(medium);
    return it != chunk_index().end() && it->second.count(10) > 0;
  };

  // Far below the budget (512 MB): everything stays.
  cache::forget_memory_budget();
  ASSERT_TRUE(frame_a_second_later());
  EXPECT_FALSE(slot->is_empty());
  EXPECT_TRUE(chunk_loaded());

  // A budget of 1 MB: the copy goes, and the chunk no clip uses with it.
  g_config->set_int("/memory/fixed/", "amount", 1);
  cache::forget_memory_budget();
  ASSERT_TRUE(frame_a_second_later());
  EXPECT_TRUE(slot->is_empty());
  EXPECT_FALSE(chunk_loaded());
  std::lock_guard<std::recursive_mutex> lock(cache::load_request_mutex());
  EXPECT_TRUE(cache::load_protos_of(medium).empty());
}

TEST_F(FrameCycle, MemoryUpkeepUnloadsTheChunksThatNoClipOfAUsedMediumNeeds) {
  using cache = zvr_globalmediacache;
  // A long cached movie that a clip plays: ten chunks of 1 MB read ahead
  // over time, of which the clip now needs those at frames 300 and 350.
  counting_medium* medium = enter_medium("/media/long.mov", media_kind::internal_cached);
  zvr_clip clip;
  medium->register_clip(true, zvr_wptr<zvr_clip>(&clip));
  set_clip_chunk_collector([&clip](zvr_clip* asked, std::vector<int32_t>& starts, int32_t lookahead) {
    if (asked != &clip || lookahead != -1) return false;
    starts.insert(starts.end(), {300, 350, 300});
    return true;
  });
  constexpr int64_t chunk_bytes = 1 << 20;
  for (int32_t first = 0; first < 500; first += 50) {
    auto* chunk = new zvr_memcachefile;  // deleted when it is unloaded
    chunk->owner = medium;
    chunk->frame_indices = {first};
    chunk->file_size = chunk_bytes;
    ASSERT_TRUE(chunk->enter_chunk_index());
    std::lock_guard<std::recursive_mutex> lock(cache::load_request_mutex());
    cache::load_protos_of(medium).push_back({medium, first, first + 49, chunk_bytes});
  }
  auto loaded_chunks = [&] {
    std::set<int32_t> starts;
    std::lock_guard<std::recursive_mutex> lock(chunk_index_mutex());
    const auto it = chunk_index().find(medium);
    if (it != chunk_index().end())
      for (const auto& chunk : it->second) starts.insert(chunk.first);
    return starts;
  };

  // Below the budget the clip's medium keeps everything.
  cache::forget_memory_budget();
  ASSERT_TRUE(frame_a_second_later());
  EXPECT_EQ(loaded_chunks().size(), 10u);

  // Over it (1 MB): only the chunks the clip needs stay, in the chunk list too.
  g_config->set_int("/memory/fixed/", "amount", 1);
  cache::forget_memory_budget();
  ASSERT_TRUE(frame_a_second_later());
  EXPECT_EQ(loaded_chunks(), (std::set<int32_t>{300, 350}));
  {
    std::lock_guard<std::recursive_mutex> lock(cache::load_request_mutex());
    std::set<int32_t> listed;
    for (const tloadproto& chunk : cache::load_protos_of(medium)) listed.insert(chunk.first_frame);
    EXPECT_EQ(listed, (std::set<int32_t>{300, 350}));
  }
  install_clip_media_links();
  medium->register_clip(false, zvr_wptr<zvr_clip>(&clip));
}

TEST_F(FrameCycle, DroppedFilesGoToTheWidgetUnderThePoint) {
  zvr_test::hide_editor_places();  // the show editor's place is the empty left half here
  auto* box = new drop_box;  // owned by the registry
  box->set_box(2.0f, 2.0f, 3.0f, 3.0f);
  box->register_root();
  ASSERT_TRUE(frame());  // its pick entry is in place
  std::set<wxString> to_editor;
  media_cache_hooks().editor_drop_files = [&](const std::set<wxString>& files) { to_editor = files; };
  const float unit = static_cast<float>(canvas_width) / 17.0f;
  wxArrayString files;
  files.Add("/media/a.png");
  files.Add("/shows/b.zvr");
  zvr_droptarget target;
  // Drop points count from the top of the window.
  EXPECT_FALSE(target.OnDropFiles(static_cast<int>(2.5f * unit), canvas_height - static_cast<int>(2.5f * unit), files));
  EXPECT_EQ(box->dropped, (std::set<wxString>{"/media/a.png", "/shows/b.zvr"}));
  EXPECT_TRUE(to_editor.empty());
  // Beside every widget (the left half above the panel, the show editor's
  // place): the show editor takes them.
  EXPECT_FALSE(target.OnDropFiles(static_cast<int>(5.0f * unit), canvas_height - static_cast<int>(5.0f * unit), files));
  EXPECT_EQ(to_editor.size(), 2u);
}

}  // namespace
