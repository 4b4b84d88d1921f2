// The playlist cell: what a new and a reset cell hold, the type colours and
// the update set, the preload index with its play mode and rehearsal range,
// and the shared property editor that lives as long as some cell does.
#include <gtest/gtest.h>

#include <cmath>

#include "preload/preload_bank.h"
#include "preload/preload_clip.h"
#include "controls/dropdown_choice.h"
#include "controls/integer_control.h"
#include "controls/spline_control.h"
#include "media/media_kinds.h"
#include "playlist/cell_property_editor.h"
#include "playlist/playlist.h"
#include "playlist/playlist_container.h"
#include "playlist/playlist_item.h"
#include "playlist_item_test_support.h"

namespace zvr_pitest {
namespace {

using PlaylistItemTest = cell_test;

// Pins the defaults field by field, since saved files and the reset test build on them. The value
// -33 marks an index or time as unset; 0 could not do so, as it is a real start of a rehearsal
// range.
TEST_F(PlaylistItemTest, ANewCellIsAnEmptyGreyManualOneshotCell) {
  const auto cell = make_cell(1, 4);
  EXPECT_EQ(cell->get_type_id(), 26);
  EXPECT_EQ(cell->Type, playlistitem_empty);
  EXPECT_FLOAT_EQ(cell->CellColor.r, 0.45f);
  EXPECT_FLOAT_EQ(cell->CellColor.g, 0.45f);
  EXPECT_FLOAT_EQ(cell->CellColor.b, 0.45f);
  EXPECT_FLOAT_EQ(cell->CellColor.a, 1.0f);
  EXPECT_EQ(cell->ClipTriggerMode, "manual");
  EXPECT_EQ(cell->ClipPlayMode, "oneshot");
  EXPECT_EQ(cell->PreloadTriggerTextOrMedia, "media");
  EXPECT_EQ(cell->FadeInTime, 1000);
  EXPECT_EQ(cell->FadeOutTime, 1000);
  EXPECT_EQ(cell->FadeTargetTime, 1000);
  EXPECT_TRUE(cell->ClearOnEnd);
  EXPECT_FALSE(cell->ClearAfterFade);
  EXPECT_EQ(cell->PreloadIndex, -33);
  EXPECT_EQ(cell->RehearsalInTime, -33);
  EXPECT_EQ(cell->RehearsalOutTime, -33);
  EXPECT_EQ(cell->TimelineReceiver, "(Drop Receiver Here)");
  EXPECT_EQ(cell->TimelineStopBehavior, 1);
  EXPECT_EQ(cell->TimelineDuration, 10000);
  EXPECT_DOUBLE_EQ(cell->timeline_range_end, 10000.0);
  EXPECT_DOUBLE_EQ(cell->TimelineReceiverMaximum, 1.0);
  EXPECT_EQ(cell->CondJumpAmount, 1);
  EXPECT_EQ(cell->CondSwitchToken, "Before");
  EXPECT_EQ(cell->CondBackforthToken, "Go forward");
  EXPECT_EQ(cell->CondTimeToken, 86399000);
  EXPECT_TRUE(cell->CondDateToken.IsValid());
  EXPECT_EQ(cell->stop_start, -1);
  EXPECT_FLOAT_EQ(cell->saved_key_in, -33.0f);
  EXPECT_FLOAT_EQ(cell->saved_key_out, -33.0f);
  EXPECT_EQ(cell->column, 1);
  EXPECT_EQ(cell->cue, 4);
  EXPECT_EQ(cell->marker_sides, 8);
  EXPECT_TRUE(cell->resize_flags & 2);
  EXPECT_TRUE(cell->highlight_enabled);
  // Empty cells stay out of the per-frame pass.
  EXPECT_FALSE(g_widgetregistry->in_update_set(cell.get()));
  // The names the cue triggering uses are the same fields.
  cell->start_ms = 77;
  cell->step_paused = true;
  EXPECT_EQ(cell->timer_start, 77);
  EXPECT_TRUE(cell->timer_paused);
}

// The bare record starts with other values than a cell, for example a fade-in of 0 instead of 1000
// and a stop behaviour of 2 instead of 1. Code that makes a record without a cell must not expect
// the cell's defaults.
TEST_F(PlaylistItemTest, TheStateRecordsOwnConstructorDiffersFromANewCell) {
  const zvr_playlistitem_state s;
  EXPECT_EQ(s.FadeInTime, 0);
  EXPECT_EQ(s.TimelineStopBehavior, 2);
  EXPECT_EQ(s.RehearsalInTime, -33);
  EXPECT_FALSE(s.CondDateToken.IsValid());
  EXPECT_STREQ(s.timeline_spline_xml.Value(), "timeline_spline_xml");
  // Copies carry the spline XML along.
  zvr_playlistitem_state a;
  a.timeline_spline_xml.SetAttribute("k", "v");
  a.CellText = "copied";
  zvr_playlistitem_state b;
  // Assigns to a record that already exists, so this goes through the assignment operator and not
  // the copy constructor.
  b = a;
  EXPECT_STREQ(b.timeline_spline_xml.Attribute("k"), "v");
  EXPECT_EQ(b.CellText, "copied");
}

// Goes through the whole colour table, then types beyond it, then the way back to empty.
// Membership in the update set is checked along with the colour because set_type is responsible
// for both.
TEST_F(PlaylistItemTest, SetTypeGivesEachTypeItsColourAndJoinsTheUpdateSet) {
  struct {
    int32_t type;
    float r, g, b;  // byte values; the grey of 0 as a fraction times 255
  } const cases[] = {
      {0, 0.45f * 255, 0.45f * 255, 0.45f * 255},
      {1, 46, 204, 113},
      {2, 39, 174, 96},
      {3, 26, 188, 156},
      {4, 22, 160, 133},
      {5, 52, 152, 219},
      {6, 41, 128, 185},
      {7, 155, 89, 182},
      {8, 142, 68, 173},
      {9, 52, 73, 94},
      {10, 44, 62, 80},
      {11, 0, 64, 128},
      {12, 0, 64, 168},
  };
  for (const auto& c : cases) {
    const auto cell = make_cell(0, 2);
    // Starts from a colour that no type has, with an alpha of 0.4, so a component that set_type
    // left alone would be noticed.
    cell->CellColor = t_color4f{0.1f, 0.2f, 0.3f, 0.4f};
    cell->set_type(c.type);
    EXPECT_EQ(cell->Type, c.type);
    // Scaled back to the byte range for comparison: 46 is held as about 0.1804. The tolerance
    // allows for the rounding of that fraction in a float.
    EXPECT_NEAR(cell->CellColor.r * 255.0f, c.r, 1e-3) << c.type;
    EXPECT_NEAR(cell->CellColor.g * 255.0f, c.g, 1e-3) << c.type;
    EXPECT_NEAR(cell->CellColor.b * 255.0f, c.b, 1e-3) << c.type;
    EXPECT_FLOAT_EQ(cell->CellColor.a, 1.0f) << c.type;
    EXPECT_EQ(g_widgetregistry->in_update_set(cell.get()), c.type != 0) << c.type;
  }
  // Beyond the table: the type is taken, the colour kept, the pass joined.
  for (const int32_t type : {13, 42}) {
    // 13 is the first value past the table and 42 lies well beyond it. Neither has a colour to
    // look up, so the one set here must stay, including its alpha.
    const auto cell = make_cell();
    cell->CellColor = t_color4f{0.1f, 0.2f, 0.3f, 0.4f};
    cell->set_type(type);
    EXPECT_EQ(cell->Type, type);
    EXPECT_FLOAT_EQ(cell->CellColor.r, 0.1f);
    EXPECT_FLOAT_EQ(cell->CellColor.a, 0.4f);
    EXPECT_TRUE(g_widgetregistry->in_update_set(cell.get()));
  }
  // Back to empty does not leave the pass.
  const auto cell = make_cell();
  cell->set_type(3);
  cell->set_type(0);
  EXPECT_TRUE(g_widgetregistry->in_update_set(cell.get()));
}

// Follows a timeline curve from its creation by set_type, through its replacement, to its end with
// the cell.
TEST_F(PlaylistItemTest, ATimelineCellGetsAFlatCurveItOwns) {
  auto cell = make_cell();
  // Set before the type, because the curve takes its repeat mode from this field when set_type
  // creates it.
  cell->TimelineCurveType = 2;
  cell->set_type(playlistitem_timeline);
  ASSERT_TRUE(cell->timeline_spline_control);
  zvr_splinecontrol* first = cell->timeline_spline_control.get();
  EXPECT_EQ(first->pivots.size(), 3u);
  EXPECT_EQ(first->repeat_mode, 2);
  // Samples both ends and a point between the pivots, so a curve that is flat at its pivots alone
  // would fail.
  for (const double x : {0.0, 0.3, 1.0}) EXPECT_NEAR(first->get_value(x).y, 0.1, 1e-6);
  EXPECT_EQ(first->parent.get(), cell.get());
  EXPECT_EQ(first->child_index, zvr_cellpropertyeditor::id_timeline_spline);

  // A new curve replaces (deletes) the old one; the cell deletes the last.
  const zvr_wptr<zvr_splinecontrol> old(first);
  // The weak pointer taken above turns null when its control is destroyed, which shows the
  // deletion without touching freed memory. The raw pointer first must not be used after this
  // call.
  cell->create_timeline_spline(0.7);
  EXPECT_FALSE(old);
  const zvr_wptr<zvr_splinecontrol> second = cell->timeline_spline_control;
  EXPECT_NEAR(second->get_value(0.5).y, 0.7, 1e-6);
  // Destroying the cell has to take the second curve with it, again seen through a weak pointer.
  cell.reset();
  EXPECT_FALSE(second);
}

// Gives fields of both kinds values unlike a new cell's, resets, and checks each group. Cue
// settings, shown texts and running timers go back; device values and the index and jump strings
// stay.
TEST_F(PlaylistItemTest, ResetClearsTheCueButKeepsDeviceValuesAndPools) {
  const auto cell = make_cell(0, 3);
  // A type other than empty, so that both the type and its colour have something to return from.
  cell->set_type(9);
  cell->DMXChannel = 12;
  cell->DMXValue = 255;
  cell->MIDIValue = 127;
  cell->TimelineStopDuration = 400;
  cell->PreloadIndexString = "1-3";
  cell->CondJumpAmountString = "2,4";
  cell->CondActionToken = "act";
  cell->FadeInTime = 5;
  cell->ClipTriggerMode = "auto";
  cell->CellText = "label";
  cell->text = "shown";
  cell->timer_start = 500;
  cell->stop_start = 20;
  cell->hover_outline = true;
  cell->reset();
  EXPECT_EQ(cell->Type, 0);
  EXPECT_FLOAT_EQ(cell->CellColor.r, 0.45f);
  EXPECT_EQ(cell->FadeInTime, 1000);
  EXPECT_EQ(cell->ClipTriggerMode, "manual");
  EXPECT_TRUE(cell->CellText.empty());
  EXPECT_TRUE(cell->text.empty());
  EXPECT_EQ(cell->timer_start, 0);
  EXPECT_EQ(cell->stop_start, -1);
  EXPECT_FALSE(cell->hover_outline);
  // From here on come the values that survive. Adding one of these fields to the reset would lose
  // what the operator entered for it.
  EXPECT_EQ(cell->DMXChannel, 12);
  EXPECT_EQ(cell->DMXValue, 255);
  EXPECT_EQ(cell->MIDIValue, 127);
  EXPECT_EQ(cell->TimelineStopDuration, 400);
  EXPECT_EQ(cell->PreloadIndexString, "1-3");
  EXPECT_EQ(cell->CondJumpAmountString, "2,4");
  EXPECT_EQ(cell->CondActionToken, "act");
}

// Places count from 1 in a cell and clips from 0 in the bank: a cell at cue 4 gets preload index
// 5, which is clip 4. The clips filled below are chosen to match the cues.
TEST_F(PlaylistItemTest, ATriggerCellTakesThePlaceOfItsCueAndThePlayModeOfItsMedium) {
  // The first two arguments are the frame count and the milliseconds per frame, so the movie below
  // lasts 250 * 40 = 10000 ms.
  fixed_medium live(1, 40.0f, media_kind::live_capture);
  fixed_medium movie(250, 40.0f, media_kind::movie);
  bank_->get_clip(4)->set_media(&live, true);
  bank_->get_clip(2)->set_media(&movie, true);

  const auto on_live = make_cell(0, 4);
  on_live->set_type(playlistitem_trigger);
  EXPECT_EQ(on_live->PreloadIndex, 5);
  EXPECT_EQ(on_live->ClipPlayMode, "loop");
  // The index was already the cue's: the rehearsal range stays unset.
  EXPECT_EQ(on_live->RehearsalOutTime, -33);

  const auto on_movie = make_cell(0, 2);
  // Set to the opposite of what a movie gives, since "oneshot" is also a new cell's default and
  // would prove nothing.
  on_movie->ClipPlayMode = "loop";
  on_movie->set_type(playlistitem_trigger);
  EXPECT_EQ(on_movie->ClipPlayMode, "oneshot");

  // An empty place changes nothing but the index.
  const auto on_empty = make_cell(0, 0);
  // Here "loop" differs from the default, so finding it afterwards shows that an empty place left
  // the mode alone.
  on_empty->ClipPlayMode = "loop";
  on_empty->set_type(playlistitem_trigger);
  EXPECT_EQ(on_empty->PreloadIndex, 1);
  EXPECT_EQ(on_empty->ClipPlayMode, "loop");
  // The media are local to this test, while the bank belongs to the fixture. The clips must let go
  // of them before they go out of scope.
  bank_->get_clip(4)->set_media(nullptr, true);
  bank_->get_clip(2)->set_media(nullptr, true);
}

// Checks the range on the cell and on the shared controls: 15000 frames of 40 ms make 600000 ms,
// which becomes the out time, the control's maximum and its value.
TEST_F(PlaylistItemTest, ANewPreloadIndexSetsTheRehearsalRangeOfItsClip) {
  // Ten minutes: the rehearsal controls step by 5000.
  fixed_medium movie(15000, 40.0f, media_kind::movie);
  bank_->get_clip(1)->set_media(&movie, true);
  const auto cell = make_cell(0, 0);
  // Index 2 is clip 1, the one that holds the movie.
  cell->set_preload_index(2);
  EXPECT_EQ(cell->PreloadIndex, 2);
  EXPECT_EQ(cell->RehearsalInTime, 0);
  EXPECT_EQ(cell->RehearsalOutTime, 600000);
  zvr_intcontrol* out = zvr_cellpropertyeditor::rehearsal_out_control.get();
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(out->step, 5000);
  EXPECT_EQ(out->max_value, 600000);
  EXPECT_EQ(out->value, 600000);

  // The same index again keeps the times.
  cell->RehearsalInTime = 1000;
  cell->set_preload_index(2);
  EXPECT_EQ(cell->RehearsalInTime, 1000);
  // A place past the bank's last one is kept, as the editor offers it; its
  // rehearsal range comes from the place once there is one.
  cell->set_preload_index(99);
  EXPECT_EQ(cell->PreloadIndex, 99);
  // The range of the former clip, 1000 to 600000, must not be carried over to a place that has no
  // clip.
  EXPECT_EQ(cell->RehearsalInTime, playlistitem_unset);
  EXPECT_EQ(cell->RehearsalOutTime, playlistitem_unset);
  bank_->get_clip(1)->set_media(nullptr, true);
}

// All cells share one set of editor controls. Setting the index on the edited cell updates them,
// while the same call on another cell may change nothing but that cell's own fields.
TEST_F(PlaylistItemTest, OnlyTheCellsTheEditorShowsSetItsSharedControls) {
  fixed_medium live(1, 40.0f, media_kind::live_capture);
  fixed_medium movie(250, 40.0f, media_kind::movie);  // 10000 ms
  bank_->get_clip(0)->set_media(&live, true);
  bank_->get_clip(1)->set_media(&movie, true);
  zvr_playlist playlist;
  zvr_playlistcontainer* owner = playlist.active();
  ASSERT_NE(owner, nullptr);
  // Fetched after the playlist is built, because the controls exist only while there are cells.
  zvr_choice2* play_mode = zvr_cellpropertyeditor::play_mode_choice.get();
  zvr_intcontrol* out = zvr_cellpropertyeditor::rehearsal_out_control.get();
  ASSERT_TRUE(play_mode && out);

  // Made directly with the container as owner and not put into its grid, so this test owns the
  // cell and the container knows it just as the edited one.
  const auto shown = std::make_unique<zvr_playlistitem>(owner, 0, 7);
  // This link decides whether the cell may write to the shared controls, so it has to be set
  // before the index.
  owner->edited_cell = zvr_wptr<zvr_playlistitem>(shown.get());
  shown->set_preload_index(2);
  EXPECT_EQ(out->max_value, 10000);
  EXPECT_EQ(play_mode->shown_text.text, "oneshot");

  // A cell being loaded or retyped elsewhere keeps its own values only:
  // the controls still show the edited cell (and tell no selected cell).
  const auto other = std::make_unique<zvr_playlistitem>(owner, 1, 7);
  // Index 1 is the live clip, whose single frame gives a range of 40 ms. The cell takes that and
  // "loop", while the controls keep the movie's 10000 and "oneshot".
  other->set_preload_index(1);
  EXPECT_EQ(other->ClipPlayMode, "loop");
  EXPECT_EQ(other->RehearsalOutTime, 40);
  EXPECT_EQ(out->max_value, 10000);
  EXPECT_EQ(play_mode->shown_text.text, "oneshot");
  // Unlinked while the cell still exists: both cells are declared after the playlist and so are
  // destroyed before it.
  owner->edited_cell.release();
  bank_->get_clip(0)->set_media(nullptr, true);
  bank_->get_clip(1)->set_media(nullptr, true);
}

// Makes and destroys cells in turn and watches whether the editor exists. The first assertion is
// the precondition: a cell left over from elsewhere would keep the editor alive and spoil the
// later checks.
TEST_F(PlaylistItemTest, ThePropertyEditorLivesAsLongAsSomeCellDoes) {
  ASSERT_FALSE(zvr_cellpropertyeditor::built());
  auto first = make_cell();
  EXPECT_TRUE(zvr_cellpropertyeditor::built());
  // Refers to the control itself, so it turns null when the editor is taken down, even if the
  // static member is filled again later.
  const zvr_wptr<zvr_intcontrol> control = zvr_cellpropertyeditor::preload_index_control;
  EXPECT_TRUE(control);
  auto second = make_cell();
  // The cell that caused the editor to be built goes first. The editor must stay, as it depends on
  // some cell remaining and not on that one.
  first.reset();
  EXPECT_TRUE(zvr_cellpropertyeditor::built());
  EXPECT_TRUE(control);
  second.reset();
  EXPECT_FALSE(zvr_cellpropertyeditor::built());
  EXPECT_FALSE(control);
  // After a teardown the next cell builds the editor anew, and the static member must refer to the
  // new control rather than stay null.
  const auto again = make_cell();
  EXPECT_TRUE(zvr_cellpropertyeditor::built());
  EXPECT_TRUE(zvr_cellpropertyeditor::preload_index_control);
}

}  // namespace
}  // namespace zvr_pitest
