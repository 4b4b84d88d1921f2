// Edits of the shared property controls reach every selected cell through
// the container, change the cell's field the control stands for, and store
// one undo checkpoint per edit of a number or a text.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include <wx/datectrl.h>
#include <wx/textctrl.h>

#include "controls/dropdown_choice.h"
#include "controls/extended_slider.h"
#include "controls/integer_control.h"
#include "controls/skinned_buttons.h"
#include "controls/text_buttons.h"
#include "core/modal_answers.h"
#include "cue_trigger_fixture.h"
#include "io/timer_dialogs.h"
#include "media/media_kinds.h"
#include "playlist/cell_property_editor.h"

namespace {

using ed = zvr_cellpropertyeditor;

// An edit takes two steps here: the test puts the new value into the shared control, then has the
// container told. The report carries only the control's id and the kind of event, so the value has
// to be in the control before notify is called; the other way round the cells would take over the
// old one.
class CellPropertyNotifications : public zvr_cuetest::cue_fixture {
 protected:
  // The hook is global and the date test's hook refers to a local variable of that test, so it
  // must be gone before another test opens the dialog.
  void TearDown() override {
    zvr_getdateortimefromuser::form_hook() = nullptr;
    cue_fixture::TearDown();
  }
  // What the control reports to its parent, the edited cell's container.
  void notify(int32_t id, int32_t kind) { container_->child_changed(static_cast<float>(id), 0.0f, 0.0f, kind); }
  // Changing the selection can store a step as well, so tests take this count after selecting and
  // compare differences, not totals.
  std::size_t checkpoints() const { return playlist_->history.size(); }
  // Selects the cell as the edited one, alone.
  zvr_playlistitem& edit(int column, int cue) {
    container_->select_item_at(column, cue);
    return cell(column, cue);
  }
};

// toggle_selection adds the second and third cell without dropping the first, and they lie in
// different columns, so the edit has to follow the selection and not a column or a run of cues.
TEST_F(CellPropertyNotifications, AnEditReachesEverySelectedCellWithOneCheckpoint) {
  for (const auto& [c, q] : {std::pair{0, 1}, {0, 2}, {1, 3}}) cell(c, q).set_type(playlistitem_send_dmx);
  container_->select_item_at(0, 1);
  container_->toggle_selection(container_->get_item(0, 2));
  container_->toggle_selection(container_->get_item(1, 3));
  ASSERT_EQ(container_->selection.size(), 3u);

  // The control's own report, as the operator's edit makes it.
  const std::size_t before = checkpoints();
  ed::dmx_value_control->value = 200;
  // Here the control sends its report by itself, which also tests its link to the container;
  // notify() goes round that link.
  ed::dmx_value_control->update_text(19);
  for (const auto& [c, q] : {std::pair{0, 1}, {0, 2}, {1, 3}}) EXPECT_EQ(cell(c, q).DMXValue, 200);
  // An unselected cell in the same column as two selected ones stays as it was.
  EXPECT_EQ(cell(0, 0).DMXValue, 0);
  EXPECT_EQ(checkpoints(), before + 1);

  // A choice (kind 1) changes all three and stores nothing.
  ed::trigger_mode_choice->select_string("auto");
  notify(ed::id_trigger_mode, 1);
  for (const auto& [c, q] : {std::pair{0, 1}, {0, 2}, {1, 3}}) EXPECT_EQ(cell(c, q).ClipTriggerMode, "auto");
  EXPECT_EQ(checkpoints(), before + 1);
}

// Runs every row on the same cell. The row's own kind is what the control sends for a finished
// edit: 1 for choices, toggles and the fade target slider, 13 for texts and 19 for numbers.
TEST_F(CellPropertyNotifications, EachControlChangesItsFieldOnlyOnItsKind) {
  // The field is read as text whatever its type, so that numbers, flags and strings fit one table
  // and one comparison.
  struct t_case {
    const char* name;
    int32_t id, kind;
    std::function<void()> set_control;
    std::function<wxString(const zvr_playlistitem&)> field;
    const char* expected;
  };
  const auto num = [](int32_t v) { return wxString::Format("%d", v); };
  const t_case cases[] = {
      {"text or media", ed::id_text_or_media, 1, [] { ed::text_or_media_choice->select_string("text"); },
       [](const zvr_playlistitem& c) { return c.PreloadTriggerTextOrMedia; }, "text"},
      {"title", ed::id_title_text, 13, [] { ed::title_text_button->text = "Welcome"; },
       [](const zvr_playlistitem& c) { return c.PreloadTitleTextString; }, "Welcome"},
      {"play mode", ed::id_play_mode, 1, [] { ed::play_mode_choice->select_string("loop"); },
       [](const zvr_playlistitem& c) { return c.ClipPlayMode; }, "loop"},
      {"start delay", ed::id_start_delay, 19, [] { ed::start_delay_control->value = 750; },
       [num](const zvr_playlistitem& c) { return num(c.StartDelay); }, "750"},
      {"fade in", ed::id_fade_in, 19, [] { ed::fade_in_control->value = 2500; },
       [num](const zvr_playlistitem& c) { return num(c.FadeInTime); }, "2500"},
      {"fade out", ed::id_fade_out, 19, [] { ed::fade_out_control->value = 3500; },
       [num](const zvr_playlistitem& c) { return num(c.FadeOutTime); }, "3500"},
      {"clear on end", ed::id_clear_on_end, 1, [] { ed::clear_on_end_toggle->zvr_widget::value = 0.0; },
       [](const zvr_playlistitem& c) { return wxString(c.ClearOnEnd ? "on" : "off"); }, "off"},
      {"clear after fade", ed::id_clear_after_fade, 1, [] { ed::clear_after_fade_toggle->zvr_widget::value = 1.0; },
       [](const zvr_playlistitem& c) { return wxString(c.ClearAfterFade ? "on" : "off"); }, "on"},
      {"io command", ed::id_io_command, 13, [] { ed::io_command_button->text = "Keyboard a"; },
       [](const zvr_playlistitem& c) { return c.IOCommand; }, "Keyboard a"},
      {"dmx channel", ed::id_dmx_channel, 19, [] { ed::dmx_channel_control->value = 12; },
       [num](const zvr_playlistitem& c) { return num(c.DMXChannel); }, "12"},
      {"midi device", ed::id_midi_device, 19, [] { ed::midi_device_control->value = 3; },
       [num](const zvr_playlistitem& c) { return num(c.MIDIDevice); }, "3"},
      {"midi channel", ed::id_midi_channel, 19, [] { ed::midi_channel_control->value = 9; },
       [num](const zvr_playlistitem& c) { return num(c.MIDIChannel); }, "9"},
      {"midi value", ed::id_midi_value, 19, [] { ed::midi_value_control->value = 127; },
       [num](const zvr_playlistitem& c) { return num(c.MIDIValue); }, "127"},
      {"keystone file", ed::id_keystone_file, 13, [] { ed::keystone_file_button->text = "/shows/a.zvrkeystone2"; },
       [](const zvr_playlistitem& c) { return c.KeystoneFilename; }, "/shows/a.zvrkeystone2"},
      {"fade duration", ed::id_fade_duration, 19, [] { ed::fade_duration_control->value = 4000; },
       [num](const zvr_playlistitem& c) { return num(c.FadeTargetTime); }, "4000"},
      {"fade target", ed::id_fade_target, 1, [] { ed::fade_target_slider->zvr_widget::value = 0.25; },
       [](const zvr_playlistitem& c) { return wxString::Format("%.2f", c.FadeTargetValue); }, "0.25"},
      {"condition", ed::id_condition_switch, 1, [] { ed::condition_switch_choice->select_string("After"); },
       [](const zvr_playlistitem& c) { return c.CondSwitchToken; }, "After"},
      {"jump mode", ed::id_jump_mode, 1, [] { ed::jump_mode_choice->select_string("Go back"); },
       [](const zvr_playlistitem& c) { return c.CondBackforthToken; }, "Go back"},
      {"jump amount", ed::id_jump_amount, 19,
       [] {
         // The jump amount is the one control here that fills two fields, a number and its pool
         // text. The row joins them with a space, so "4 2,4" is expected only if both arrived.
         ed::jump_amount_control->value = 4;
         ed::jump_amount_control->pool_text = "2,4";
       },
       [num](const zvr_playlistitem& c) { return num(c.CondJumpAmount) + " " + c.CondJumpAmountString; }, "4 2,4"},
  };
  for (const t_case& k : cases) {
    SCOPED_TRACE(k.name);
    zvr_playlistitem& c = edit(0, 1);
    const wxString before = k.field(c);
    // If the field already held the expected value, the row would pass without the edit doing
    // anything. A new default in the cell can therefore stop the test here, and the row then needs
    // another value.
    ASSERT_NE(before, k.expected);
    k.set_control();
    // Another kind (a press, a drag, a double click) changes nothing.
    for (const int32_t other : {0, 2, 12, 18}) {
      if (other == k.kind) continue;
      notify(k.id, other);
      EXPECT_EQ(k.field(c), before) << other;
    }
    // The field was still at its old value after the other kinds, so the change can only come from
    // this report.
    notify(k.id, k.kind);
    EXPECT_EQ(k.field(c), k.expected);
  }
}

// The coupling works one way: a count of 3 turns oneshot into loop, but going back to 0 leaves the
// clip looping, so the operator has to choose oneshot again.
TEST_F(CellPropertyNotifications, ARepeatCountAboveZeroLoopsTheClip) {
  zvr_playlistitem& c = trigger_cell(0, 0, 0, "default");
  load_place(0);
  edit(0, 0);
  ASSERT_EQ(c.ClipPlayMode, "oneshot");
  ed::repeat_count_control->value = 3;
  notify(ed::id_repeat_count, 19);
  EXPECT_EQ(c.RepeatPlayback, 3);
  EXPECT_EQ(c.ClipPlayMode, "loop");
  // The choice shown follows the cell; entry 0 of the play modes is "loop".
  EXPECT_EQ(ed::play_mode_choice->selected, 0);
  ed::repeat_count_control->value = 0;
  notify(ed::id_repeat_count, 19);
  EXPECT_EQ(c.RepeatPlayback, 0);
  EXPECT_EQ(c.ClipPlayMode, "loop");
}

// In every outcome the in time is at most the out time, but the two edits get there differently.
// An in time of 3500 against an out time of 3000 is held at 3000, while an out time of 500 against
// an in time of 1000 wins and moves both to 500.
TEST_F(CellPropertyNotifications, TheRehearsalRangeStaysInOrder) {
  load_place(0, 100);  // 4000 ms
  zvr_playlistitem& c = trigger_cell(0, 0, 0);
  edit(0, 0);
  struct {
    int32_t id, value;
    int in_before, out_before, in_after, out_after;
  } const cases[] = {
      {ed::id_rehearsal_in, 1500, 1000, 3000, 1500, 3000},
      {ed::id_rehearsal_in, 3500, 1000, 3000, 3000, 3000},  // beyond the out time: the out time
      {ed::id_rehearsal_out, 2000, 1000, 3000, 1000, 2000},
      {ed::id_rehearsal_out, 500, 1000, 3000, 500, 500},  // before the in time: pulls it along
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(testing::Message() << k.id << " " << k.value);
    // Written straight to the cell, because the row before has changed both times and a report
    // would apply the very rule under test.
    c.RehearsalInTime = k.in_before;
    c.RehearsalOutTime = k.out_before;
    (k.id == ed::id_rehearsal_in ? ed::rehearsal_in_control : ed::rehearsal_out_control)->value = k.value;
    notify(k.id, 19);
    EXPECT_EQ(c.RehearsalInTime, k.in_after);
    EXPECT_EQ(c.RehearsalOutTime, k.out_after);
  }
  // An empty preload place: nothing.
  c.PreloadIndex = 9;
  // The out time is still 500 from the last row, so even an edit cut down to the range would
  // change the in time. That it stays at 1000 shows that nothing was written.
  c.RehearsalInTime = 1000;
  ed::rehearsal_in_control->value = 2000;
  notify(ed::id_rehearsal_in, 19);
  EXPECT_EQ(c.RehearsalInTime, 1000);
}

// Places count from 0 and PreloadIndex from 1, so index 1 means the clip loaded into place 0. A
// frame lasts 40 ms here: 15000 frames make 600000 ms.
TEST_F(CellPropertyNotifications, ANewPreloadIndexChoosesThePlayModeAndTheClipsRange) {
  load_place(0, 15000);                   // 600000 ms: ten minutes
  load_place(1, 100, media_kind::live_capture);
  zvr_playlistitem& c = trigger_cell(0, 3, 3);  // an empty place first
  edit(0, 3);
  ed::preload_index_control->value = 1;
  notify(ed::id_preload_index, 19);
  EXPECT_EQ(c.PreloadIndex, 1);
  EXPECT_EQ(c.ClipPlayMode, "oneshot");
  EXPECT_EQ(c.RehearsalInTime, 0);
  EXPECT_EQ(c.RehearsalOutTime, 600000);
  // The limits of both controls follow the clip. With a maximum of 100000, as the set may be built
  // with, the end of a ten minute clip could not be entered.
  for (const zvr_wptr<zvr_intcontrol>* r : {&ed::rehearsal_in_control, &ed::rehearsal_out_control}) {
    EXPECT_EQ((*r)->step, 5000);
    EXPECT_EQ((*r)->max_value, 600000);
  }
  EXPECT_EQ(ed::rehearsal_out_control->value, 600000);

  // A live input loops; the same index again keeps the operator's times.
  ed::preload_index_control->value = 2;
  notify(ed::id_preload_index, 19);
  EXPECT_EQ(c.ClipPlayMode, "loop");
  // Times narrower than the whole clip, so a reset to its full range by the repeated index would
  // show.
  c.RehearsalInTime = 1000;
  c.RehearsalOutTime = 2000;
  notify(ed::id_preload_index, 19);
  EXPECT_EQ(c.ClipPlayMode, "loop");
  EXPECT_EQ(c.RehearsalInTime, 1000);
  EXPECT_EQ(c.RehearsalOutTime, 2000);
}

TEST_F(CellPropertyNotifications, TheKeystoneFileIsClearedOnlyOnYes) {
  zvr_playlistitem& c = edit(0, 4);
  c.set_type(playlistitem_load_keystone);
  c.KeystoneFilename = "/shows/a.zvrkeystone2";
  ed::keystone_file_button->text = c.KeystoneFilename;
  zvr_modal_answers::queue_result(wxID_NO);
  notify(ed::id_keystone_clear, 1);
  EXPECT_EQ(c.KeystoneFilename, "/shows/a.zvrkeystone2");
  notify(ed::id_keystone_clear, 0);  // a press asks nothing
  // The dialog uses up the queued answer, so nothing pending means that the question was asked and
  // the file stayed because of the No.
  EXPECT_EQ(zvr_modal_answers::pending_results(), 0u);
  zvr_modal_answers::queue_result(wxID_YES);
  notify(ed::id_keystone_clear, 1);
  EXPECT_EQ(c.KeystoneFilename, "");
  // The button is emptied along with the cell, or the editor would go on showing a file the cell
  // no longer has.
  EXPECT_EQ(ed::keystone_file_button->text, "");
}

// Kind 2 opens the dialog. The hook fills in the form in place of the operator and the queued
// result closes it.
TEST_F(CellPropertyNotifications, DateAndTimeComeFromTheirDialogOnOk) {
  zvr_playlistitem& c = edit(1, 2);
  c.set_type(playlistitem_time_condition);
  const int64_t time_before = c.CondTimeToken;
  wxString typed = "01:02:03";
  // Captured by reference: a later assignment to typed changes what the next dialog is given,
  // without setting the hook again.
  zvr_getdateortimefromuser::form_hook() = [&typed](zvr_getdateortimefromuser& d) {
    d.time_field->SetValue(typed);
    d.date_picker->SetValue(wxDateTime(24, wxDateTime::Dec, 2030));
  };
  zvr_modal_answers::queue_result(wxID_CANCEL);
  notify(ed::id_time, 2);
  // The form was filled in this time too, but Cancel discards it.
  EXPECT_EQ(c.CondTimeToken, time_before);
  zvr_modal_answers::queue_result(wxID_OK);
  notify(ed::id_time, 2);
  // Milliseconds since midnight: 1 * 3600000 + 2 * 60000 + 3 * 1000.
  EXPECT_EQ(c.CondTimeToken, 3723000);
  EXPECT_EQ(ed::time_button->text, "01:02:03");
  typed = "7";  // missing fields count 0
  zvr_modal_answers::queue_result(wxID_OK);
  notify(ed::id_time, 2);
  EXPECT_EQ(c.CondTimeToken, 7 * 3600000);

  c.set_type(playlistitem_date_condition);
  zvr_modal_answers::queue_result(wxID_OK);
  notify(ed::id_date, 1);  // a release: no dialog
  // The queued OK is still there, so no dialog took it; the next report uses it.
  EXPECT_EQ(zvr_modal_answers::pending_results(), 1u);
  notify(ed::id_date, 2);
  // IsSameDate ignores the time of day. The text below is built with FormatDate as well, since its
  // form depends on the locale.
  EXPECT_TRUE(c.CondDateToken.IsSameDate(wxDateTime(24, wxDateTime::Dec, 2030)));
  EXPECT_EQ(ed::date_button->text, wxDateTime(24, wxDateTime::Dec, 2030).FormatDate());
}

// The list has one entry for each of the eight cues and an entry's position is its row, which is
// why empty comments keep their place.
TEST_F(CellPropertyNotifications, TheJumpNameIsChosenFromTheRowComments) {
  zvr_playlistitem& c = edit(0, 5);
  c.set_type(playlistitem_auto_step);
  set_row_comment(1, "Finale");
  set_row_comment(2, "");
  const wxArrayString listed = c.row_comment_choices();
  // Fatal, because the lines below index into the list.
  ASSERT_EQ(listed.GetCount(), 8u);
  EXPECT_EQ(listed[1], "Finale");
  EXPECT_EQ(listed[2], "");  // empty comments are listed too

  zvr_modal_answers::queue_result(wxID_OK);
  // The queued file answer supplies the dialog's text, here the chosen comment, and goes with the
  // OK queued before it.
  zvr_modal_answers::queue_file("Finale");
  notify(ed::id_jump_name, 2);
  EXPECT_EQ(c.CondJumpName, "Finale");
  EXPECT_EQ(ed::jump_name_button->text, "Finale");
  zvr_modal_answers::queue_result(wxID_CANCEL);
  notify(ed::id_jump_name, 2);
  EXPECT_EQ(c.CondJumpName, "Finale");
  // Confirmed with the box emptied.
  zvr_modal_answers::queue_result(wxID_OK);
  // An empty text with OK clears the name, whereas Cancel kept it, so the result has to be looked
  // at and not just the text.
  zvr_modal_answers::queue_file("");
  notify(ed::id_jump_name, 2);
  EXPECT_EQ(c.CondJumpName, "");
}

}  // namespace
