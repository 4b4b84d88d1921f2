// The playlist's undo: what a snapshot keeps and brings back, the history
// after undo and new checkpoints, a grid change undone and redone, and the
// setting and lock that gate the checkpoints.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controls/spline_control.h"
#include "controls/text_buttons.h"
#include "core/undoable.h"
#include "widgets/undo_group.h"
#include "playlist_file_test_support.h"

using namespace zvr_pftest;

namespace {

class PlaylistUndo : public playlist_test {
 protected:
  void checkpoint() { pl().store_undo_checkpoint_if_enabled(respect_lock); }
  // The marker a snapshot keeps in its first row comment.
  static std::string marker(const foreach_vector<zvr_playlistcontainer_state>& s) {
    return std::string(s.at(0).row_comments.at(0).utf8_str());
  }
};

TEST_F(PlaylistUndo, FiveCheckpointsThreeUndosAndOneCheckpointLeaveThree) {
  for (int i = 1; i <= 5; ++i) {
    box().row_comments[0]->text = wxString::Format("s%d", i);
    checkpoint();
  }
  for (int i = 0; i < 3; ++i) pl().undo();
  EXPECT_EQ(comments()[0], "s2");
  box().row_comments[0]->text = "s6";
  checkpoint();
  ASSERT_EQ(pl().history.size(), 3u);
  EXPECT_EQ(marker(pl().history[0]), "s6");
  EXPECT_EQ(marker(pl().history[1]), "s2");
  EXPECT_EQ(marker(pl().history[2]), "s1");
  EXPECT_EQ(pl().position, 0);
}

TEST_F(PlaylistUndo, AGridChangeThroughTheContainerIsUndoneAndRedone) {
  box().resize(3, 6);
  for (int q = 0; q < 6; ++q) at(0, q).IOCommand = wxString::Format("cue %d", q);
  checkpoint();
  const std::string before = grid_text();
  // A cue inserted at 4: a new cell in every column, the cues below renumbered.
  zvr_playlistcontainer& c = box();
  for (int j = 0; j < 3; ++j) {
    zvr_playlistcolumn& column = c.columns[static_cast<std::size_t>(j)];
    column.insert(column.begin() + 4, zvr_wptr<zvr_playlistitem>(new zvr_playlistitem(&c, j, 4)));
    for (std::size_t q = 5; q < column.size(); ++q) column[q]->cue = static_cast<int32_t>(q);
  }
  c.row_comments.insert(c.row_comments.begin() + 4, c.create_row_comment(4));
  c.renumber_row_comments();
  checkpoint();
  const std::string after = grid_text();
  ASSERT_NE(after, before);

  pl().undo();
  EXPECT_EQ(shape(), (std::vector<std::size_t>{6, 6, 6}));
  EXPECT_EQ(grid_text(), before);
  EXPECT_EQ(at(0, 4).IOCommand, "cue 4");
  pl().redo();
  EXPECT_EQ(grid_text(), after);
  EXPECT_EQ(at(0, 5).IOCommand, "cue 4");
  EXPECT_EQ(at(0, 5).cue, 5);
}

TEST_F(PlaylistUndo, ARestoreBringsBackSizesCurvesSelectionAndScroll) {
  box().resize(2, 3);
  at(1, 2).set_type(playlistitem_timeline);
  at(1, 2).timeline_spline_control->set_points({{0.0, 0.2}, {0.4, 0.9}, {1.0, 0.3}}, 0);
  at(0, 1).text = "label";
  box().sync_column_widths(0, 13.0);
  box().select_item_at(0, 1);
  box().toggle_selection(box().get_item(1, 2));
  pl().add_container();
  box(1).resize(5, 1);
  pl().add_container();
  box(2).clear();  // no columns, no comments
  pl().active_container = 1;
  checkpoint();
  const double curve_at_0_4 = at(1, 2).timeline_spline_control->get_value(0.4).y;
  ASSERT_GT(curve_at_0_4, 0.5);  // far from the 0.1 of a new curve
  pl().vertical_scroll.zvr_widget::setValue(0.25f);
  set_grid_setting("cols", 7);  // the default size must not matter
  pl().history.push_front(pl().history.front());  // something to undo to
  const std::size_t steps = pl().history.size();
  pl().undo();

  ASSERT_EQ(pl().containers.size(), 3u);
  EXPECT_EQ(shape(0), (std::vector<std::size_t>{3, 3}));
  EXPECT_EQ(shape(1), (std::vector<std::size_t>{1, 1, 1, 1, 1}));
  EXPECT_TRUE(box(2).columns.empty());
  EXPECT_TRUE(box(2).row_comments.empty());
  EXPECT_EQ(at(0, 1).text, "label");
  EXPECT_DOUBLE_EQ(box().column_width(1), 13.0);
  ASSERT_TRUE(at(1, 2).timeline_spline_control);
  EXPECT_EQ(at(1, 2).timeline_spline_control->parent.get(), &at(1, 2));
  EXPECT_NEAR(at(1, 2).timeline_spline_control->get_value(0.4).y, curve_at_0_4, 1e-5);
  EXPECT_EQ(box().edited_cell.get(), &at(0, 1));
  EXPECT_EQ(zvr_pctest::selected_positions(box()), (std::vector<std::pair<int, int>>{{0, 1}, {1, 2}}));
  // The playlist's position is no part of an edit.
  EXPECT_EQ(pl().active_container, 1);
  EXPECT_FLOAT_EQ(pl().vertical_scroll.getValue(), 0.25f);
  // The restore's own selection changes stored nothing.
  EXPECT_EQ(pl().history.size(), steps);
}

TEST_F(PlaylistUndo, UndoAndRedoKeepTheCellsThatStayWithWhatTheyAreDoingAndTheCue) {
  box().resize(2, 4);
  at(0, 1).FadeInTime = 2500;
  checkpoint();
  zvr_playlistitem* const running = &at(0, 0);
  zvr_playlistitem* const next = &at(0, 1);
  running->timer_start = 1234;  // a wait in progress
  box().current_cue = 1;
  box().last_played_cue = 0;
  next->FadeInTime = 5000;
  checkpoint();

  pl().undo();
  EXPECT_EQ(&at(0, 0), running);
  EXPECT_EQ(&at(0, 1), next);
  EXPECT_EQ(next->FadeInTime, 2500);
  EXPECT_EQ(running->timer_start, 1234);
  EXPECT_EQ(box().current_cue, 1);
  EXPECT_EQ(box().last_played_cue, 0);
  pl().redo();
  EXPECT_EQ(&at(0, 1), next);
  EXPECT_EQ(next->FadeInTime, 5000);
  EXPECT_EQ(box().current_cue, 1);

  // A cue inserted above the running one: undone, the new cells go and the
  // others come back to their places as the same cells; redone, the cue
  // comes again as new cells.
  box().insert_or_remove(0, 0, true, true, false);
  ASSERT_EQ(shape(), (std::vector<std::size_t>{5, 5}));
  ASSERT_EQ(&at(0, 1), running);
  const int64_t alive = zvr_playlistitem::alive_count();
  pl().undo();
  EXPECT_EQ(shape(), (std::vector<std::size_t>{4, 4}));
  EXPECT_EQ(&at(0, 0), running);
  EXPECT_EQ(at(0, 0).cue, 0);
  EXPECT_EQ(&at(0, 1), next);
  EXPECT_EQ(zvr_playlistitem::alive_count(), alive - 2);
  EXPECT_EQ(comments().size(), 4u);
  pl().redo();
  EXPECT_EQ(shape(), (std::vector<std::size_t>{5, 5}));
  EXPECT_EQ(&at(0, 1), running);
  EXPECT_EQ(at(0, 1).cue, 1);
  EXPECT_EQ(zvr_playlistitem::alive_count(), alive);
  EXPECT_EQ(running->timer_start, 1234);
}

TEST_F(PlaylistUndo, AnUndoElsewhereLeavesATimelinesCurveAndTheUndoGroupsAlone) {
  box().resize(2, 3);
  at(1, 2).set_type(playlistitem_timeline);
  checkpoint();
  at(0, 0).FadeInTime = 4000;
  checkpoint();
  const zvr_splinecontrol* curve = at(1, 2).timeline_spline_control.get();
  ASSERT_NE(curve, nullptr);
  close_undo_group();
  const uint64_t groups = closed_undo_group_count();

  pl().undo();
  EXPECT_EQ(at(0, 0).FadeInTime, 1000);
  EXPECT_EQ(at(1, 2).timeline_spline_control.get(), curve);
  // A curve loaded again would have joined its new points to the group.
  EXPECT_TRUE(current_undo_group().empty());
  close_undo_group();
  EXPECT_EQ(closed_undo_group_count(), groups);
}

TEST_F(PlaylistUndo, TwoStepsWithACurveEditAreUndoneAndRedoneThroughTheGroups) {
  clear_undo_groups();
  box().resize(2, 3);
  at(1, 2).set_type(playlistitem_timeline);
  zvr_splinecontrol& curve = *at(1, 2).timeline_spline_control;
  checkpoint();
  close_undo_group();
  at(0, 0).FadeInTime = 4000;  // step 1
  checkpoint();
  close_undo_group();
  curve.set_points({{0.0, 0.2}, {0.4, 0.9}, {1.0, 0.3}}, 0);  // step 2
  checkpoint();
  close_undo_group();
  const double bent = curve.get_value(0.4).y;

  undo_last_group();
  EXPECT_NEAR(at(1, 2).timeline_spline_control->get_value(0.4).y, 0.1, 1e-5);
  undo_last_group();
  EXPECT_EQ(at(0, 0).FadeInTime, 1000);
  // The curve loaded back stored nothing that would have dropped a step.
  ASSERT_EQ(redo_groups().size(), 2u);
  EXPECT_TRUE(current_undo_group().empty());
  redo_last_group();
  EXPECT_EQ(at(0, 0).FadeInTime, 4000);
  redo_last_group();
  EXPECT_NEAR(at(1, 2).timeline_spline_control->get_value(0.4).y, bent, 1e-5);
  EXPECT_TRUE(redo_groups().empty());
  clear_undo_groups();
}

TEST_F(PlaylistUndo, TheSettingAndTheLockGateCheckpoints) {
  set_grid_setting("checkbox_playlist_undo", 0);
  checkpoint();
  box().select_item_at(0, 1);
  EXPECT_TRUE(pl().history.empty());
  set_grid_setting("checkbox_playlist_undo", 1);
  {
    const zvr_undo_detail::restore_guard restoring;
    checkpoint();
    EXPECT_TRUE(pl().history.empty());
    pl().store_undo_checkpoint_if_enabled(ignore_lock);
    EXPECT_EQ(pl().history.size(), 1u);
  }
  // Nothing older to go back to: undo changes nothing.
  const std::string now = grid_text();
  pl().undo();
  EXPECT_EQ(grid_text(), now);
  EXPECT_EQ(pl().position, 0);
}

}  // namespace
