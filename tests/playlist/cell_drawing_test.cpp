// Cells drawn by their container into a real GL target and read back: the
// colour by type and column, labels, highlights, progress, decoder marks,
// rehearsal markers and the hover outline.
#include <gtest/gtest.h>

#include <functional>

#include "cell_drawing_test_support.h"
#include "io/io_timer.h"

namespace {

using zvr_celltest::near;

// The grid: comments 2.5 units wide, columns 7 wide, eight rows of one unit
// from the container's top at y = 8. Cell (c, q) spans x 2.5 + 7c .. 9.5 + 7c
// and y 7 - q .. 8 - q.
class CellDrawing : public zvr_celltest::cell_draw_fixture {
 protected:
  void SetUp() override {
    cell_draw_fixture::SetUp();
    if (HasFatalFailure() || IsSkipped()) return;
    container_->set_box(0.0f, 0.0f, 16.5f, 8.0f);
    container_->sync_column_widths(-1, 2.5);
    container_->sync_column_widths(0, 7.0);
    container_->sync_column_widths(1, 7.0);
    container_->current_cue = -33;  // no bracket over the cells
  }
  void TearDown() override {
    zvr_iotimer::warp_count = 0;
    cell_draw_fixture::TearDown();
  }
  void draw_grid() {
    begin_frame();
    gl_set_color(0.0f, 0.0f, 0.0f, 1.0f);
    container_->draw();
    glFinish();
  }
  static float cell_x1(int c) { return 2.5f + 7.0f * static_cast<float>(c); }
  static float row_y1(int q) { return 7.0f - static_cast<float>(q); }
  // A point in the cell's right part, clear of the label, at the height fraction fy.
  std::array<uint8_t, 4> in_cell(int c, int q, float fy) const { return at(cell_x1(c) + 6.7f, row_y1(q) + fy); }
  // Pixels of the colour along the row of pixels at height fy of the cell.
  int run_of(int c, int q, float fy, const std::function<bool(const std::array<uint8_t, 4>&)>& is) const {
    int n = 0;
    const int y = static_cast<int>((row_y1(q) + fy) * unit);
    for (int x = static_cast<int>(cell_x1(c) * unit); x < static_cast<int>((cell_x1(c) + 7.0f) * unit); ++x)
      if (is(target_->pixel(x, y))) ++n;
    return n;
  }
  static bool yellow(const std::array<uint8_t, 4>& p) { return near(p, 255, 255, 0); }
  static bool orange(const std::array<uint8_t, 4>& p) { return near(p, 255, 161, 0); }
};

// A medium whose decoders can wait ready in a pool.
class pooled_medium : public zvr_ctest::fake_medium {
 public:
  explicit pooled_medium(int32_t ready) : fake_medium(100, 40.0f, media_kind::movie), ready_(ready) {}
  bool supports_preload() const override { return true; }
  int32_t preloaded_count() override { return ready_; }

 private:
  int32_t ready_;
};

TEST_F(CellDrawing, ColoursFollowTypeColumnSelectionAndDrag) {
  for (int c = 0; c < 2; ++c)
    for (int q : {0, 1, 3}) cell(c, q).set_type(playlistitem_fade);
  draw_grid();
  // Fade green (39, 174, 96); column 1 at 0.95 with alpha 0.95 over black.
  EXPECT_TRUE(near(in_cell(0, 0, 0.5f), 39, 174, 96));
  EXPECT_TRUE(near(in_cell(1, 0, 0.5f), 35, 157, 87));
  EXPECT_TRUE(near(in_cell(0, 2, 0.5f), 115, 115, 115));

  // The edited cell: orange over its lower half with a type colour, over all of an empty one.
  container_->select_item_at(0, 1);
  draw_grid();
  EXPECT_TRUE(near(in_cell(0, 1, 0.25f), 255, 161, 0));
  EXPECT_TRUE(near(in_cell(0, 1, 0.75f), 39, 174, 96));
  container_->select_item_at(0, 2);
  container_->toggle_selection(container_->get_item(1, 3));
  draw_grid();
  EXPECT_TRUE(near(in_cell(0, 2, 0.25f), 255, 161, 0));
  EXPECT_TRUE(near(in_cell(0, 2, 0.75f), 255, 161, 0));
  EXPECT_TRUE(near(in_cell(0, 1, 0.75f), 39, 174, 96));
  // A selected cell: half selection blue over its colour.
  EXPECT_TRUE(near(in_cell(1, 3, 0.5f), (51 + 35) / 2, (102 + 157) / 2, (255 + 87) / 2));

  // Dragged one column right: the selected cells lose the highlight, the cells they would land on gain it.
  container_->drag_offset[0] = 1;
  draw_grid();
  EXPECT_TRUE(near(in_cell(0, 2, 0.5f), 115, 115, 115));
  EXPECT_TRUE(near(in_cell(1, 3, 0.5f), 35, 157, 87));
  const float grey_col1 = 0.45f * 0.95f * 0.95f * 255.0f;
  EXPECT_TRUE(near(in_cell(1, 2, 0.5f), static_cast<int>((51 + grey_col1) / 2), static_cast<int>((102 + grey_col1) / 2),
                   static_cast<int>((255 + grey_col1) / 2)));
}

TEST_F(CellDrawing, LabelsComeFromTextTypeAndPreloadClip) {
  load_place(0, 250).comment_button.text = "Opening";
  load_place(1, 100);
  struct {
    int type;
    const char* cell_text;
    int preload_index;
    const char* text_or_media;
    const char* title;
    const char* label;
  } const cases[] = {
      {playlistitem_fade, "Intro", -33, "media", "", "Intro"},
      {playlistitem_fade, "", -33, "media", "", "Fade Clip"},
      {playlistitem_send_dmx, "", -33, "media", "", "Send DMX"},
      {playlistitem_stop_timeline, "", -33, "media", "", "Stop Timeline"},
      {playlistitem_trigger, "", 1, "media", "", "Opening"},
      {playlistitem_trigger, "", 2, "media", "", "place1.mov"},
      {playlistitem_trigger, "", 3, "media", "", "Trigger Clip"},  // a place without medium or comment
      {playlistitem_trigger, "", 9, "media", "", "Trigger Clip"},  // beyond the bank
      {playlistitem_trigger, "", 1, "text", "Hello", "Hello"},
      {playlistitem_trigger, "", 1, "text", "", "Trigger Text"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.label);
    zvr_playlistitem& c = cell(0, 0);
    c.set_type(k.type);
    c.CellText = k.cell_text;
    c.PreloadIndex = k.preload_index;
    c.PreloadTriggerTextOrMedia = k.text_or_media;
    c.PreloadTitleTextString = k.title;
    draw_grid();
    EXPECT_EQ(c.text, k.label);
  }
}

TEST_F(CellDrawing, AMediaTriggerGetsTheClipsRangeOnceAndHiddenRowsKeepTheirLabel) {
  load_place(0, 250);  // 10000 ms
  zvr_playlistitem& media = trigger_cell(0, 0, 0);
  zvr_playlistitem& empty_place = trigger_cell(1, 0, 2);
  media.RehearsalInTime = media.RehearsalOutTime = playlistitem_unset;
  empty_place.RehearsalInTime = empty_place.RehearsalOutTime = playlistitem_unset;
  zvr_playlistitem& set_before = trigger_cell(0, 1, 0);
  set_before.RehearsalInTime = 500;
  set_before.RehearsalOutTime = playlistitem_unset;
  draw_grid();
  EXPECT_EQ(media.RehearsalInTime, 0);
  EXPECT_EQ(media.RehearsalOutTime, 10000);
  EXPECT_EQ(empty_place.RehearsalInTime, 0);
  EXPECT_EQ(empty_place.RehearsalOutTime, 0);
  EXPECT_EQ(set_before.RehearsalInTime, 500);
  EXPECT_EQ(set_before.RehearsalOutTime, playlistitem_unset);

  // A container three rows high: row 4 is still drawn, but below its rectangle.
  container_->set_box(0.0f, 0.0f, 16.5f, 3.0f);
  playlist_->vertical_scroll.zvr_widget::setValue(1.0f);
  for (int q : {2, 4}) {
    cell(0, q).set_type(playlistitem_fade);
    cell(0, q).text = "old";
  }
  draw_grid();
  EXPECT_EQ(cell(0, 4).text, "old");
  EXPECT_EQ(cell(0, 2).text, "Fade Clip");
}

TEST_F(CellDrawing, TheProgressBarShowsTheShareOfTheRunningAction) {
  struct {
    const char* name;
    int type;
    int duration;  // FadeTargetTime or TimelineDuration
    bool loop;
    int started, stopped;  // timer_start (0: not running), stop_start (-1: none)
    double warp;           // 0: no warp
    int now;
    float share;
  } const cases[] = {
      {"fade half way", playlistitem_fade, 1000, false, 10000, -1, 0, 10500, 0.5f},
      {"fade over", playlistitem_fade, 1000, false, 10000, -1, 0, 11500, 1.0f},
      {"fade with warp 2", playlistitem_fade, 1000, false, 10000, -1, 2.0, 10500, 1.0f},
      {"fade of no length", playlistitem_fade, 0, false, 10000, -1, 0, 10001, 1.0f},
      {"auto step", playlistitem_auto_step, 4000, false, 10000, -1, 0, 11000, 0.25f},
      {"looping timeline", playlistitem_timeline, 10000, true, 10000, -1, 0, 22500, 0.25f},
      {"timeline going fast to its end", playlistitem_timeline, 10000, false, 10000, 14000, 0, 14300, 0.7f},
      {"timeline not started", playlistitem_timeline, 10000, false, 0, -1, 0, 15000, 0.0f},
      {"clear clip", playlistitem_clear, 1000, false, 10000, -1, 0, 10500, 0.0f},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    zvr_playlistitem& c = cell(0, 0);
    c.set_type(k.type);
    c.FadeTargetTime = c.TimelineDuration = k.duration;
    c.TimelineLoop = k.loop;
    c.timer_start = c.timer_base = k.started;
    c.stop_start = k.stopped;
    zvr_iotimer::warp_count = k.warp > 0.0 ? 1 : 0;
    zvr_iotimer::warp_speed = k.warp;
    set_frame_time(k.now);
    draw_grid();
    // Along the lower edge, a tenth of the cell high.
    EXPECT_NEAR(run_of(0, 0, 0.05f, yellow), k.share * 7.0f * unit, 3.0f);
    EXPECT_EQ(run_of(0, 0, 0.2f, yellow), 0);
  }
}

TEST_F(CellDrawing, APendingStartDelayPulsesAndShowsATenth) {
  zvr_playlistitem& c = trigger_cell(0, 0, 0);
  load_place(0, 100);
  c.StartDelay = 5000;
  c.run_kind(10000);
  ASSERT_EQ(conditions_of(c, zvr_playlistitem::cue_start_delay).size(), 1u);
  set_frame_time(10000.0);
  draw_grid();
  EXPECT_NEAR(run_of(0, 0, 0.05f, yellow), 0.1f * 7.0f * unit, 3.0f);
  const auto early = in_cell(0, 0, 0.5f);
  set_frame_time(10750.0);
  draw_grid();
  const auto late = in_cell(0, 0, 0.5f);
  // ((now mod 1000) - 500) x 0.0003: -0.15 then +0.075 on every channel.
  EXPECT_NEAR(late[1] - early[1], 0.225 * 255.0, 4.0);
}

TEST_F(CellDrawing, ARunningTriggerShowsItsClipsPosition) {
  load_place(0, 100);
  zvr_playlistitem& c = trigger_cell(0, 0, 0, "manual");
  c.trigger();
  ASSERT_TRUE(c.running_clip());
  c.running_clip()->position = 0.75;
  draw_grid();
  EXPECT_NEAR(run_of(0, 0, 0.05f, yellow), 0.75f * 7.0f * unit, 3.0f);
}

TEST_F(CellDrawing, TheDecoderMarkTellsWhetherDecodersWaitReady) {
  for (int place : {0, 1}) {
    media_.push_back(std::make_unique<pooled_medium>(place == 0 ? 2 : 0));
    bank_->get_clip(place)->set_media(media_.back().get(), true);
  }
  trigger_cell(0, 0, 0);
  trigger_cell(1, 0, 1);
  trigger_cell(0, 1, 2);  // no medium: no mark
  draw_grid();
  const auto left_strip = [&](int c, int q) { return target_->pixel(static_cast<int>(cell_x1(c) * unit) + 1,
                                                                   static_cast<int>((row_y1(q) + 0.5f) * unit)); };
  EXPECT_TRUE(near(left_strip(0, 0), 0, 255, 0));
  EXPECT_TRUE(near(left_strip(1, 0), 153, 0, 0));
  EXPECT_FALSE(near(left_strip(0, 1), 0, 255, 0));
  EXPECT_FALSE(near(left_strip(0, 1), 153, 0, 0));
  // Two pixels wide.
  EXPECT_FALSE(near(target_->pixel(static_cast<int>(cell_x1(0) * unit) + 3, static_cast<int>(7.5f * unit)), 0, 255, 0));
}

TEST_F(CellDrawing, RehearsalMarkersSitAtTheirShareOfTheClipAndCutTimesToIt) {
  load_place(0, 250);  // 10000 ms
  playlist_->rehearsal_switch.value = 1.0;
  zvr_playlistitem& a = trigger_cell(0, 0, 0);
  a.RehearsalInTime = 2000;
  a.RehearsalOutTime = 8000;
  zvr_playlistitem& b = trigger_cell(0, 1, 0);
  b.RehearsalInTime = 2000;
  b.RehearsalOutTime = 12000;
  zvr_playlistitem& no_medium = trigger_cell(1, 0, 1);
  no_medium.RehearsalInTime = 2000;
  no_medium.RehearsalOutTime = 8000;
  // A stack that was never pushed holds no entry until its first push.
  matrix_mode(GL_MODELVIEW);
  matrix_push();
  matrix_pop();
  const int depth = matrix_stack_depth(GL_MODELVIEW);
  draw_grid();
  EXPECT_EQ(matrix_stack_depth(GL_MODELVIEW), depth);

  // Markers 0.2 of the row high wide, centred at 0.2 and 0.8 of the cell.
  for (const float share : {0.2f, 0.8f}) {
    const float x = cell_x1(0) + share * 7.0f;
    EXPECT_TRUE(orange(at(x, row_y1(0) + 0.5f))) << share;
    EXPECT_FALSE(orange(at(x + 0.2f, row_y1(0) + 0.5f))) << share;
  }
  EXPECT_EQ(run_of(0, 0, 0.5f, orange), static_cast<int>(2 * 0.2f * unit));
  EXPECT_EQ(b.RehearsalOutTime, 10000);
  EXPECT_EQ(b.RehearsalInTime, 2000);
  // Without a medium the clip has no length: the times stay and no marker shows.
  EXPECT_EQ(no_medium.RehearsalInTime, 2000);
  EXPECT_EQ(no_medium.RehearsalOutTime, 8000);
  EXPECT_EQ(run_of(1, 0, 0.5f, orange), 0);

  // Rehearsal mode off: nothing is cut and nothing drawn.
  playlist_->rehearsal_switch.value = 0.0;
  b.RehearsalOutTime = 12000;
  draw_grid();
  EXPECT_EQ(b.RehearsalOutTime, 12000);
  EXPECT_EQ(run_of(0, 0, 0.5f, orange), 0);
}

TEST_F(CellDrawing, TheHoverOutlineGoesOnceThePointerHasLeft) {
  zvr_playlistitem& c = cell(0, 5);
  c.hover_outline = true;
  draw_grid();
  EXPECT_FALSE(c.hover_outline);
  // The outline runs along the cell's left edge, in light grey.
  const int x = static_cast<int>(cell_x1(0) * unit);
  const int y = static_cast<int>((row_y1(5) + 0.5f) * unit);
  EXPECT_TRUE(near(target_->pixel(x, y), 191, 191, 191) || near(target_->pixel(x - 1, y), 191, 191, 191));
  draw_grid();
  EXPECT_FALSE(near(target_->pixel(x, y), 191, 191, 191) || near(target_->pixel(x - 1, y), 191, 191, 191));
}

}  // namespace
