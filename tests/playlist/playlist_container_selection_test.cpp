#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "controls/dropdown_choice.h"
#include "controls/integer_control.h"
#include "controls/skinned_buttons.h"
#include "controls/text_buttons.h"
#include "playlist_container_test_support.h"

using namespace zvr_pctest;
using ed = zvr_cellpropertyeditor;

namespace {

using ContainerSelection = container_test;
using positions = std::vector<std::pair<int, int>>;

t_widget_mouse_event release_event() { return t_widget_mouse_event{340, 200, 5, 5, 0, 0, 100, 20, 1, 0}; }

TEST_F(ContainerSelection, ClicksTogglesAndReleasesFollowTheRules) {
  zvr_playlistcontainer& c = make_container();
  // Each step acts on (column, cue) and leaves an edited cell and a selection.
  enum t_action { click, toggle, release };
  struct {
    t_action action;
    int column, cue;
    std::pair<int, int> edited;  // (-1, -1): none
    positions selected;
  } const steps[] = {
      {toggle, 0, 0, {0, 0}, {{0, 0}}},                    // with no edited cell a toggle is a click
      {toggle, 1, 2, {0, 0}, {{0, 0}, {1, 2}}},            // added, edited cell kept
      {click, 1, 2, {1, 2}, {{0, 0}, {1, 2}}},             // a selected cell: selection kept
      {toggle, 1, 2, {1, 2}, {{0, 0}}},                    // the edited cell itself can leave
      {toggle, 2, 5, {1, 2}, {{0, 0}, {2, 5}}},
      {release, 0, 0, {1, 2}, {}},                         // the background empties the selection
      {toggle, 2, 6, {1, 2}, {{2, 6}}},
      {click, 0, 3, {0, 3}, {{0, 3}}},                     // another cell replaces the selection
      {toggle, 7, 0, {0, 3}, {{0, 3}}},                    // an empty pointer does nothing
      {click, 5, 40, {-1, -1}, {}},                        // outside the grid: nothing edited
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(testing::Message() << "step at " << s.column << ", " << s.cue);
    switch (s.action) {
      case click: c.select_item_at(s.column, s.cue); break;
      case toggle: c.toggle_selection(c.get_item(s.column, s.cue)); break;
      case release: c.on_mouse(release_event()); break;
    }
    if (s.edited.first < 0) {
      EXPECT_FALSE(c.edited_cell);
    } else {
      ASSERT_TRUE(c.edited_cell);
      EXPECT_EQ(std::make_pair(c.edited_cell->column, c.edited_cell->cue), s.edited);
    }
    EXPECT_EQ(selected_positions(c), s.selected);
  }
}

TEST_F(ContainerSelection, CommonTypeOfTheSelection) {
  zvr_playlistcontainer& c = make_container();
  struct {
    std::vector<int> types;
    int common;
  } const cases[] = {
      {{}, 0},        {{7}, 7},        {{7, 7}, 13},   {{1, 2}, 13}, {{1, 1, 1}, 1},
      {{6}, 6},       {{8, 8}, 13},    {{6, 6}, 13},   {{0, 0}, 0},  {{11, 11, 12}, 13},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(testing::Message() << k.types.size() << " cells");
    c.selection.clear();
    for (std::size_t i = 0; i < k.types.size(); ++i) {
      zvr_playlistitem* item = cell(static_cast<int>(i), 1);
      item->Type = k.types[i];
      c.selection.insert(wcell(static_cast<int>(i), 1));
    }
    EXPECT_EQ(c.selection_common_type(), k.common);
  }
  // A selected cell that has gone is "Null pointer" wherever the walk meets it.
  c.selection.clear();
  for (int column : {0, 1}) {
    cell(column, 1)->Type = 1;
    c.selection.insert(wcell(column, 1));
  }
  delete cell(0, 1);
  EXPECT_THROW(c.selection_common_type(), std::runtime_error);
}

// A container that counts what its children report.
class counting_container : public zvr_playlistcontainer {
 public:
  counting_container() : zvr_playlistcontainer(nullptr) {}
  void child_changed(float index, float value, float extra, float kind) override {
    ++notices;
    zvr_playlistcontainer::child_changed(index, value, extra, kind);
  }
  int notices = 0;
};

TEST_F(ContainerSelection, LoadingACellFillsTheSharedControlsSilently) {
  container = std::make_unique<counting_container>();
  auto& c = static_cast<counting_container&>(*container);
  if (!ed::built()) ed::build();
  zvr_playlistitem& item = *cell(1, 4);
  item.StartDelay = 5000;
  item.FadeInTime = 250000;  // above the default 100000 of the time controls
  item.FadeOutTime = -20;
  item.DMXValue = 300;
  item.MIDIValue = 127;
  item.ClipPlayMode = "loop";
  item.ClipTriggerMode = "manual, end clip";
  item.PreloadTriggerTextOrMedia = "text";
  item.TimelineCurveType = 5;  // no such entry: the choice stays
  item.TimelineStopBehavior = 3;
  item.PreloadIndex = 0;
  item.RehearsalInTime = -33;
  item.RehearsalOutTime = -33;
  item.IOCommand = "cmd";
  item.CondJumpName = "Intro";
  item.TimelineLoop = true;
  item.ClearOnEnd = false;
  item.ClearAfterFade = true;
  item.CondTimeToken = 3723000;
  item.CondDateToken = wxDateTime();  // unset

  c.select_item_at(1, 4);
  EXPECT_EQ(c.notices, 0);
  EXPECT_EQ(undo_in_progress, 0);
  EXPECT_EQ(c.edited_cell.get(), &item);

  EXPECT_EQ(ed::start_delay_control->value, 5000);
  EXPECT_EQ(ed::fade_in_control->value, 100000);
  EXPECT_EQ(ed::fade_out_control->value, 0);
  EXPECT_EQ(ed::dmx_value_control->value, 255);
  EXPECT_EQ(ed::midi_value_control->value, 127);
  EXPECT_EQ(ed::play_mode_choice->selected, 0);
  EXPECT_EQ(ed::trigger_mode_choice->selected, 3);
  EXPECT_EQ(ed::text_or_media_choice->selected, 1);
  EXPECT_EQ(ed::timeline_loop_behaviour_choice->selected, 0);
  EXPECT_EQ(ed::timeline_stop_behaviour_choice->selected, 3);
  EXPECT_DOUBLE_EQ(ed::timeline_loop_toggle->getValue(), 1.0);
  EXPECT_DOUBLE_EQ(ed::clear_on_end_toggle->getValue(), 0.0);
  EXPECT_DOUBLE_EQ(ed::clear_after_fade_toggle->getValue(), 1.0);
  EXPECT_EQ(ed::io_command_button->text, "cmd");
  EXPECT_EQ(ed::jump_name_button->text, "Intro");
  EXPECT_EQ(ed::time_button->text, "01:02:03");
  EXPECT_EQ(ed::date_button->text, "");
  // Never 0, and never a maximum below 500 however small the bank.
  EXPECT_EQ(ed::preload_index_control->value, 1);
  EXPECT_EQ(ed::preload_index_control->max_value, 500);
  // No preload clip: the rehearsal range is 0..0.
  for (const zvr_wptr<zvr_intcontrol>* r : {&ed::rehearsal_in_control, &ed::rehearsal_out_control}) {
    EXPECT_EQ((*r)->min_value, 0);
    EXPECT_EQ((*r)->max_value, 0);
    EXPECT_EQ((*r)->value, 0);
  }

  // Reattached afterwards: the controls report to the container with their ids.
  const zvr_widget* self = static_cast<zvr_widget*>(&c);
  EXPECT_EQ(ed::fade_in_control->parent.get(), self);
  EXPECT_EQ(ed::fade_in_control->child_index, 6);
  EXPECT_EQ(ed::text_or_media_choice->parent.get(), self);
  EXPECT_EQ(ed::text_or_media_choice->child_index, 1);
  ed::fade_in_control->update_text(19);
  EXPECT_EQ(c.notices, 1);
}

TEST_F(ContainerSelection, AMissingControlIsNullPointerAndReleasesTheUndoLock) {
  zvr_playlistcontainer& c = make_container();
  delete ed::dmx_channel_control.get();
  try {
    c.select_item_at(0, 0);
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Null pointer");
  }
  EXPECT_EQ(undo_in_progress, 0);
}

}  // namespace
